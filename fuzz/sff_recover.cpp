// The error-tolerant reader on bytes in memory: every block pulled, each holding what its
// length fields give, with the memory that reading takes bounded by the input's size. Its
// first block is the plain reader's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Ombris/Sequence/SFF.hpp"
#include "fuzz/AllocationMeter.hpp"
#include "fuzz/Checks.hpp"

using namespace ombris;
using namespace ombris::sff;
using fuzzsupport::require;

namespace {

// The first block of `sff`, or the message of its failure.
struct First {
    std::optional<ReadBlock> block;
    std::string failure;
};

First firstBlock(SFF& sff) {
    First first;
    try {
        first.block = sff.read_blocks.next();
    } catch (const FatalError& e) {
        first.failure = e.message();
    }
    return first;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input = Bytes::copyOf({data, size});

    std::optional<First> tolerant;
    {
        fuzzsupport::AllocationMeter meter;
        try {
            SFF sff = getRSFF(Input(input)).unRecovered;
            fuzzsupport::requireDecodedHeader(sff.common_header);
            tolerant = firstBlock(sff);
            if (tolerant->block) {
                fuzzsupport::requireDecodedBlock(*tolerant->block, sff.common_header.flow_length);
                while (std::optional<ReadBlock> block = sff.read_blocks.next())
                    fuzzsupport::requireDecodedBlock(*block, sff.common_header.flow_length);
            }
        } catch (const FatalError&) {
        }
        fuzzsupport::requireBoundedMemory(meter.peak(), size);
    }

    std::optional<First> plain;
    try {
        SFF sff = getSFF(Input(input));
        plain = firstBlock(sff);
    } catch (const FatalError&) {
    }
    require(plain.has_value() == tolerant.has_value(), "both readers accept the same header");
    if (plain) {
        require(plain->block == tolerant->block, "both readers give the same first block");
        require(plain->failure == tolerant->failure, "both readers fail the first block alike");
    }
    return 0;
}
