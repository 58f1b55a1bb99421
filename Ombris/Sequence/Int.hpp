#pragma once
// Integer helpers: arithmetic that wraps at 16 bits on purpose, and floored division.

#include <cstdint>

namespace ombris {

// The low 16 bits of x, as a signed value.
constexpr std::int16_t wrap16(std::int64_t x) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(x)));
}
constexpr std::int16_t add16(std::int16_t a, std::int16_t b) {
    return wrap16(std::int64_t{a} + std::int64_t{b});
}
constexpr std::int16_t sub16(std::int16_t a, std::int16_t b) {
    return wrap16(std::int64_t{a} - std::int64_t{b});
}
// The low 32 bits of x, as a signed value.
constexpr std::int32_t wrap32(std::int64_t x) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x)));
}

// Floored remainder: 0 or of the sign of m. m must not be 0; INT64_MIN mod -1 is 0.
constexpr std::int64_t floorMod(std::int64_t x, std::int64_t m) {
    if (m == -1)
        return 0;
    std::int64_t r = x % m;
    return (r != 0 && ((r < 0) != (m < 0))) ? r + m : r;
}
// Floored quotient, the partner of floorMod; INT64_MIN div -1 wraps to INT64_MIN.
constexpr std::int64_t floorDiv(std::int64_t x, std::int64_t m) {
    if (m == -1)
        return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(x));
    std::int64_t q = x / m;
    std::int64_t r = x % m;
    return (r != 0 && ((r < 0) != (m < 0))) ? q - 1 : q;
}

} // namespace ombris
