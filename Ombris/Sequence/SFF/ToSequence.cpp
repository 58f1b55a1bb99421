/*
 * Turns an SFF value into a lazy stream of sequence records. The stream owns the common header and
 * the read blocks, and each pull takes one block through the whole path: build the header text,
 * recase the bases by the quality clip, compare the leading bases with the key, then drop them.
 * Recasing works piece by piece over the chunked bases. A key mismatch therefore surfaces at the
 * pull of the read concerned, not when the stream is made.
 */
#include "Ombris/Sequence/SFF/ToSequence.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Ombris/Sequence/Fatal.hpp"

namespace ombris::sff {

namespace {

using seq::Nuc;
using seq::Seq;

// Latin-1 simple case mappings, keeping the low 8 bits of the mapped character.
std::uint8_t lowerByte(std::uint8_t b) {
    // 0xD7, the multiplication sign, lies between the two accented ranges and has no case, so it
    // is left out; upperByte leaves out 0xF7, the division sign, in the same way.
    if ((b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xD6) || (b >= 0xD8 && b <= 0xDE))
        return static_cast<std::uint8_t>(b + 0x20);
    return b;
}

std::uint8_t upperByte(std::uint8_t b) {
    if ((b >= 0x61 && b <= 0x7A) || (b >= 0xE0 && b <= 0xF6) || (b >= 0xF8 && b <= 0xFE))
        return static_cast<std::uint8_t>(b - 0x20);
    if (b == 0xB5) // micro sign -> Greek capital mu (U+039C)
        return 0x9C;
    if (b == 0xFF) // y with diaeresis -> U+0178
        return 0x78;
    return b;
}

// The bytes mapped by `map`; a piece that the mapping leaves as it is is kept, not copied.
template <class Map> Chunks mapBytes(const Chunks& bytes, Map map) {
    Chunks out;
    bytes.forEachPiece([&](const Bytes& piece) {
        // A single byte that would change is enough to make the whole piece a fresh copy.
        if (std::all_of(piece.begin(), piece.end(), [&](std::uint8_t b) { return map(b) == b; })) {
            out.append(piece);
            return;
        }
        std::vector<std::uint8_t> mapped(piece.begin(), piece.end());
        std::transform(mapped.begin(), mapped.end(), mapped.begin(), map);
        out.append(Bytes::adopt(std::move(mapped)));
    });
    return out;
}

// Bases at 1-based positions left..right in upper case, all others in lower case.
Chunks maskBases(const Chunks& bases, std::int64_t left, std::int64_t right) {
    // The clip end is 1-based and inclusive, so it is also the number of bases up to that end.
    // With left 5 and right 10, first holds bases 1-10 and before is 4: bases 1-4 are lowered,
    // 5-10 raised, and 11 onward lowered.
    Chunks first = bases.take(std::max<std::int64_t>(right, 0));
    Chunks second = bases.drop(std::max<std::int64_t>(right, 0));
    std::int64_t before = std::max<std::int64_t>(left - 1, 0);
    Chunks masked = mapBytes(first.take(before), lowerByte);
    masked.append(mapBytes(first.drop(before), upperByte));
    masked.append(mapBytes(second, lowerByte));
    return masked;
}

bool equalIgnoringCase(const Bytes& a, const Bytes& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return lowerByte(x) == lowerByte(y);
           });
}

Seq<Nuc> readToSequence(const CommonHeader& common, const ReadBlock& block) {
    const ReadHeader& h = block.read_header;
    Chunks header(h.read_name);
    header.append(Bytes::fromString(" qclip: " + std::to_string(h.clip_qual_left) + ".." +
                                    std::to_string(h.clip_qual_right)));

    Chunks masked = maskBases(block.bases, h.clip_qual_left, h.clip_qual_right);
    std::int64_t k = std::max<std::int64_t>(common.key_length, 0);
    // Key bases that lie before the clip have been lowered by the masking at this point, which is
    // why the comparison below has to ignore case.
    Bytes prefix = masked.take(k).flatten();
    if (!equalIgnoringCase(prefix, common.key))
        fatal("Couldn't match key in sequence " + header.str() + " (" + prefix.str() + " vs. " +
              common.key.str() + ")!");
    return {std::move(header), masked.drop(k), block.quality.drop(k)};
}

} // namespace

Stream<Seq<Nuc>> sffToSequence(SFF sff) {
    return Stream<Seq<Nuc>>(
        [common = std::move(sff.common_header),
         reads = std::move(sff.read_blocks)]() mutable -> std::optional<Seq<Nuc>> {
            std::optional<ReadBlock> block = reads.next();
            if (!block)
                return std::nullopt;
            return readToSequence(common, *block);
        });
}

} // namespace ombris::sff
