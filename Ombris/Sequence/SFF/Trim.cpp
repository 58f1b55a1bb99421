/*
 * Cuts a read block to a range of its bases while keeping its parallel fields in step. Base
 * positions become flow positions by summing flow-index bytes; index, bases and qualities are then
 * cut by base, and the flow data by flow at two bytes each.
 */
#include "Ombris/Sequence/SFF/Trim.hpp"

#include <algorithm>

#include "Ombris/Sequence/Int.hpp"

namespace ombris::sff {

namespace {

// Positions p with max(d, 0) <= p < min(t, length): the first t bytes, less the first d.
struct Cut {
    std::int64_t from;
    std::int64_t count;
};

Cut cutRange(std::int64_t t, std::int64_t d, std::int64_t length) {
    std::int64_t from = std::max<std::int64_t>(d, 0);
    // For t = 10, d = 4 and length 8 this gives from 4, count 4; for t = 3 and d = 5 the range is
    // reversed and the count is 0.
    std::int64_t to = std::min(t, length);
    return {from, to > from ? to - from : 0};
}

Bytes cutBytes(const Bytes& field, std::int64_t t, std::int64_t d) {
    Cut c = cutRange(t, d, field.size());
    return c.count == 0 ? Bytes{} : field.slice(c.from, c.count);
}

Chunks cutChunks(const Chunks& field, std::int64_t t, std::int64_t d) {
    Cut c = cutRange(t, d, field.length());
    return c.count == 0 ? Chunks{} : field.slice(c.from, c.count);
}

// Doubling in signed 64 bits, wrapping rather than overflowing.
std::int64_t twice(std::int64_t v) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) * 2u);
}

} // namespace

namespace detail {

std::int64_t baseToFlowPos64(const ReadBlock& block, std::int64_t n) {
    if (n <= 0)
        return 0;
    std::int64_t count = std::min(n, block.flow_index.size());
    std::int64_t flow = 0;
    for (std::int64_t i = 0; i < count; ++i)
        flow += block.flow_index[i];
    return flow;
}

ReadBlock trimFromTo64(std::int64_t x, std::int64_t r, const ReadBlock& block) {
    // With flow-index bytes 1, 2, 0, 1, x = 1 and r = 3 give flows 1 and 3, so flow data bytes 2
    // to 5 are kept.
    std::int64_t fx = baseToFlowPos64(block, x);
    std::int64_t fr = baseToFlowPos64(block, r);
    ReadBlock out;
    out.read_header = block.read_header;
    out.flow_data = cutBytes(block.flow_data, twice(fr), twice(fx));
    out.flow_index = cutBytes(block.flow_index, r, x);
    out.bases = cutChunks(block.bases, r, x);
    out.quality = cutChunks(block.quality, r, x);
    return out;
}

} // namespace detail

ReadBlock trim(const ReadBlock& block) {
    // The clip start is 1-based and trimFromTo wants the number of bases to skip. A start of 0
    // gives -1, which the cuts treat as 0.
    std::int16_t x = sub16(block.read_header.clip_qual_left, 1);
    std::int16_t r = block.read_header.clip_qual_right;
    return trimFromTo(x, r, block);
}

} // namespace ombris::sff
