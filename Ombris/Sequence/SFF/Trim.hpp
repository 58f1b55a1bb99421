#pragma once
// Base and flow positions of a read, and cutting a read down to a range of its bases.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "Ombris/Sequence/SFF/Records.hpp"

namespace ombris::sff {

// A position carried by any integer type; bool is not a position.
template <class T>
concept Position = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

namespace detail {
std::int64_t baseToFlowPos64(const ReadBlock& block, std::int64_t n);
ReadBlock trimFromTo64(std::int64_t x, std::int64_t r, const ReadBlock& block);
} // namespace detail

// The flow of base n (sum of the first min(n, L) flow-index bytes); 0 when n <= 0.
// n is taken as the low 64 bits of its value.
template <Position N> std::int64_t baseToFlowPos(const ReadBlock& block, N n) {
    return detail::baseToFlowPos64(block, static_cast<std::int64_t>(n));
}

// How many running sums s0 = 0, s1, ..., sL of the flow-index bytes are below f before
// the first one that is not (0 to L + 1). Sums and comparisons are done in T and wrap
// at its width, so a narrow T can give a different answer than a wide one.
template <Position T> std::int64_t flowToBasePos(const ReadBlock& block, T f) {
    using U = std::make_unsigned_t<T>;
    const auto add = [](T a, T b) {
        return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
    };
    T sum = static_cast<T>(0);
    std::int64_t count = 0;
    for (std::uint8_t step : block.flow_index) {
        if (!(sum < f))
            return count;
        ++count;
        sum = add(sum, static_cast<T>(step));
    }
    return sum < f ? count + 1 : count;
}

// A block holding bases x + 1 to r, their flow-index bytes and qualities, and the flows
// after the flow of base x up to the flow of base r; out-of-range positions are clamped
// and an empty or reversed range gives empty fields. The read header is kept unchanged
// (it still describes the untrimmed read). Every field is a slice of the input's, no copy.
template <Position I> ReadBlock trimFromTo(I x, I r, const ReadBlock& block) {
    return detail::trimFromTo64(static_cast<std::int64_t>(x), static_cast<std::int64_t>(r), block);
}

// The block cut to its quality clip: trimFromTo(clip_qual_left - 1, clip_qual_right),
// with the start computed and passed as a wrapping signed 16-bit value.
ReadBlock trim(const ReadBlock& block);

} // namespace ombris::sff
