/*
 * Joins pairs of values or bytes, high half first, into signed 16-bit flow values, testing for an
 * odd length before the loop so that reading the second of a pair stays in range.
 */
#include "Ombris/Sequence/SFF/Records.hpp"

#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/Int.hpp"

namespace ombris::sff {

std::vector<std::int16_t> dec(std::span<const std::int16_t> values) {
    if (values.size() % 2 != 0)
        fatal("odd flowgram length?!");
    std::vector<std::int16_t> out;
    out.reserve(values.size() / 2);
    for (std::size_t i = 0; i < values.size(); i += 2)
        out.push_back(add16(wrap16(std::int64_t{values[i]} * 256), values[i + 1]));
    return out;
}

std::vector<std::int16_t> flowgram(const ReadBlock& block) {
    const Bytes& data = block.flow_data;
    if (data.size() % 2 != 0)
        fatal("odd flowgram length?!");
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(data.size() / 2));
    // The bytes 01 2C give 300; FF FE give 65534, which wraps to -2.
    for (std::int64_t i = 0; i < data.size(); i += 2)
        out.push_back(wrap16(std::int64_t{data[i]} << 8 | data[i + 1]));
    return out;
}

} // namespace ombris::sff
