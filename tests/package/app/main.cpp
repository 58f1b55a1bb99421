// Counts the reads of an SFF file and the bases of its sequence records, through the
// installed ombris package.

#include <cstdint>
#include <iostream>

#include "Ombris/Sequence/SFF.hpp"
#include "Ombris/Sequence/SeqData.hpp"

using namespace ombris;
using namespace ombris::seq;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: count_reads FILE.sff\n";
        return 2;
    }
    try {
        std::int64_t reads = 0;
        for ([[maybe_unused]] const sff::ReadBlock& block : sff::readSFF(argv[1]).read_blocks)
            ++reads;
        std::int64_t bases = 0;
        for (const Seq<Nuc>& record : sff::sffToSequence(sff::readSFF(argv[1])))
            bases += seqdata(record).length();
        std::cout << reads << " reads, " << bases << " bases\n";
    } catch (const FatalError& e) {
        std::cerr << "count_reads: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
