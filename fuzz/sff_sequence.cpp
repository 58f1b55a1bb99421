// Decoded files as text dumps and as sequence records, and the record operations on those
// records: reverse complement, translation and the sectioned text with a highlight.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ombris/Sequence/SFF.hpp"
#include "Ombris/Sequence/SFF/Show.hpp"
#include "Ombris/Sequence/SFF/ToSequence.hpp"
#include "Ombris/Sequence/SeqData.hpp"
#include "fuzz/Checks.hpp"

using namespace ombris;
using namespace ombris::sff;
namespace sd = ombris::seq;
using fuzzsupport::require;

namespace {

// Decoding errors are expected on arbitrary input and end the pass quietly. A broken rule still
// gets out, because require aborts instead of throwing.
void checkDumps(const Bytes& input) {
    try {
        SFF sff = getSFF(Input(input));
        require(!showCommonHeader(sff.common_header).empty(), "a header has a dump");
        while (std::optional<ReadBlock> block = sff.read_blocks.next()) {
            require(!showReadHeader(block->read_header).empty(), "a read header has a dump");
            // A block whose dump fails must not stop the loop, so the failure is caught here and
            // the next block is still pulled.
            try {
                require(!showReadBlock(*block).empty(), "a read block has a dump");
            } catch (const FatalError&) {
            }
        }
    } catch (const FatalError&) {
    }
    // The loop above has drained its stream, so the whole-file dump decodes the input afresh.
    try {
        require(!showSFF(getSFF(Input(input))).empty(), "a file has a dump");
    } catch (const FatalError&) {
    }
}

// The salt varies offsets, highlights and layout from record to record, yet the same input repeats
// the same checks.
void checkRecord(const sd::Seq<sd::Nuc>& s, std::uint8_t salt) {
    const std::int64_t n = sd::seqlength(s);
    require(sd::hasqual(s) && sd::seqqual(s).length() == n, "one score per base");

    const sd::Seq<sd::Nuc> back = sd::revcompl(sd::revcompl(s));
    require(back == s, "reverse complement twice gives the record back");

    for (std::int64_t offset :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{salt % 7}, n, n + 1}) {
        std::int64_t codes = 0;
        Stream<sd::Amino> amino = sd::translate(s, offset);
        while (amino.next())
            ++codes;
        // With n = 10 and offset 2, eight bases remain and give 2 codons. The test for offset >= n
        // is needed because n = 1 with offset 6 would otherwise give -5 / 3 = -1.
        const std::int64_t expected = offset >= n ? 0 : (n - offset) / 3;
        require(codes == expected, "one code per complete codon");
    }

    // An empty record has no position to pick, and salt % 0 would be undefined. With n = 50 and
    // salt = 23, first is 23 and the ranges are {23, 33}, {47, 52}, {26, 23}, {-3, 3} and {11,
    // INT64_MAX}.
    const std::int64_t first = n == 0 ? 0 : salt % n;
    // Ranges inside, across the end, reversed, before the start and open to the top.
    const std::vector<sd::Highlight> highlights{{first, first + salt % 13},
                                                {n - salt % 5, n + 2},
                                                {first + 3, first},
                                                {-1 - salt % 3, salt % 4},
                                                {first / 2, INT64_MAX}};
    // Both sizes stay at least 1: one to three blocks per line, of one to five bases.
    const std::int64_t blocksPerLine = 1 + salt % 3;
    const std::int64_t blockLength = 1 + (salt >> 2) % 5;
    try {
        const std::string text = sd::seqToStr(s, blocksPerLine, blockLength, highlights);
        require(!text.empty(), "a record has a text form");
        const std::string plain = sd::seqToStr(s, 6, 10, {});
        require(plain == sd::show(s), "show is the text of 6 blocks of 10");
    } catch (const FatalError&) {
    }
}

void checkRecords(const Bytes& input, std::uint8_t salt) {
    try {
        Stream<sd::Seq<sd::Nuc>> records = sffToSequence(getSFF(Input(input)));
        // The salt is eight bits wide, so it wraps from 255 to 0 on long files.
        while (std::optional<sd::Seq<sd::Nuc>> s = records.next())
            checkRecord(*s, salt++);
    } catch (const FatalError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input = Bytes::copyOf({data, size});
    checkDumps(input);
    // The last input byte seeds the salt; an empty input has no such byte to read.
    checkRecords(input, size == 0 ? 0 : data[size - 1]);
    return 0;
}
