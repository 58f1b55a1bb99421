#pragma once
// Threshold literals: decimal, hex and octal digits, NaN and Infinity, and their values in the
// two metric domains.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace quellan::detail {

struct Literal {
    enum class Form { Decimal, Hex, Octal, NaN, Infinity };
    Form form = Form::Decimal;
    std::string_view text;  // the whole literal
    std::string_view whole; // decimal: integer digits; hex, octal: the digits
    std::string_view fraction;
    std::string_view exponent; // digits only
    bool negativeExponent = false;
};

// The literal that starts at t[p], if any; NaN and Infinity are literals only `withWords`.
std::optional<Literal> lexLiteral(std::string_view t, std::size_t p, bool withWords);

// The exact integer reduced to 64 bits by wrapping; no integer when it has a fraction or a
// negative exponent.
std::optional<std::int64_t> integerValue(const Literal& lit);

// The nearest double.
double doubleValue(const Literal& lit);

template <class T> std::optional<T> literalValue(const Literal& lit) {
    if constexpr (std::is_same_v<T, double>)
        return doubleValue(lit);
    else
        return integerValue(lit);
}

} // namespace quellan::detail
