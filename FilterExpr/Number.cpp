/*
 * Finds a number literal in a text and turns it into a 64-bit integer or a double. Lexing comes
 * first and computes no value: it cuts the literal into views of its digit runs, and both
 * conversions work from those views without checking the characters again. The views point into
 * the caller's text, which must outlive the literal. A sign is not part of a literal, so negation
 * is left to the caller.
 */
#include "FilterExpr/Number.hpp"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>

namespace quellan::detail {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isOctal(char c) {
    return c >= '0' && c <= '7';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// A character that would continue a word literal such as "NaN" into another identifier.
bool continuesIdentifier(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '\'';
}
// Returns the position after the run, or p itself when the run is empty.
template <class Pred> std::size_t runEnd(std::string_view t, std::size_t p, Pred pred) {
    while (p < t.size() && pred(t[p]))
        ++p;
    return p;
}

// The value of a digit string, saturated at `cap`.
std::int64_t saturatedValue(std::string_view digits, std::int64_t cap) {
    // An empty string gives 0. Stopping at the cap keeps v small, so the multiplication cannot
    // overflow for the caps used here: with cap 64, "100" goes 1, 10, then 64.
    std::int64_t v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        if (v >= cap)
            return cap;
    }
    return v;
}

int digitValue(char c) {
    if (isDigit(c))
        return c - '0';
    // Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15. The character must
    // be a hex digit.
    return (c | 0x20) - 'a' + 10;
}

// The hexadecimal digits of the same number as the octal digits.
std::string octalToHex(std::string_view octal) {
    std::string hex;
    unsigned acc = 0;
    // Padding on the left makes the bit count a multiple of 4, so the last group is complete and
    // no bits are lost. Octal "17" has 6 bits and gets 2 zeros: 0000 1111, which is "0f".
    std::size_t bits = (4 - (3 * octal.size()) % 4) % 4; // leading zero bits
    for (char c : octal) {
        unsigned d = static_cast<unsigned>(c - '0');
        for (int b = 2; b >= 0; --b) {
            acc = acc << 1 | ((d >> b) & 1U);
            if (++bits == 4) {
                hex += "0123456789abcdef"[acc];
                acc = 0;
                bits = 0;
            }
        }
    }
    return hex;
}

} // namespace

std::optional<Literal> lexLiteral(std::string_view t, std::size_t p, bool withWords) {
    Literal lit;
    const std::size_t start = p;
    // The word must end where it stands: "NaN)" matches but "NaN1" does not. substr throws for a
    // start past the end, so p may be at most t.size().
    auto wordAt = [&](std::string_view w) {
        return t.substr(p).starts_with(w) &&
               (p + w.size() == t.size() || !continuesIdentifier(t[p + w.size()]));
    };
    if (withWords && wordAt("NaN")) {
        lit.form = Literal::Form::NaN;
        lit.text = t.substr(p, 3);
        return lit;
    }
    if (withWords && wordAt("Infinity")) {
        lit.form = Literal::Form::Infinity;
        lit.text = t.substr(p, 8);
        return lit;
    }
    if (p >= t.size() || !isDigit(t[p]))
        return std::nullopt;
    // A prefix counts only with a digit of its base behind it. Otherwise "0x" falls through to the
    // decimal case and yields "0", leaving the "x" unread.
    if (t[p] == '0' && p + 2 < t.size()) {
        char base = t[p + 1];
        bool hex = (base == 'x' || base == 'X') && isHex(t[p + 2]);
        bool octal = (base == 'o' || base == 'O') && isOctal(t[p + 2]);
        if (hex || octal) {
            std::size_t end = hex ? runEnd(t, p + 2, isHex) : runEnd(t, p + 2, isOctal);
            lit.form = hex ? Literal::Form::Hex : Literal::Form::Octal;
            lit.whole = t.substr(p + 2, end - p - 2);
            lit.text = t.substr(start, end - start);
            return lit;
        }
    }
    std::size_t end = runEnd(t, p, isDigit);
    lit.whole = t.substr(p, end - p);
    p = end;
    // A point is taken only when a digit follows, so "5." yields "5" and stops before the point.
    if (p + 1 < t.size() && t[p] == '.' && isDigit(t[p + 1])) {
        end = runEnd(t, p + 1, isDigit);
        lit.fraction = t.substr(p + 1, end - p - 1);
        p = end;
    }
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        // q looks ahead while p stays put, so an "e" without digits, as in "5e+", is left outside
        // the literal.
        std::size_t q = p + 1;
        bool negative = false;
        if (q < t.size() && (t[q] == '+' || t[q] == '-')) {
            negative = t[q] == '-';
            ++q;
        }
        if (q < t.size() && isDigit(t[q])) {
            end = runEnd(t, q, isDigit);
            lit.exponent = t.substr(q, end - q);
            lit.negativeExponent = negative;
            p = end;
        }
    }
    lit.text = t.substr(start, p - start);
    return lit;
}

std::optional<std::int64_t> integerValue(const Literal& lit) {
    // Unsigned arithmetic wraps without undefined behaviour, and the final cast reads the bits as
    // two's complement: sixteen hex digits "f" give -1.
    std::uint64_t v = 0;
    switch (lit.form) {
    case Literal::Form::Hex:
    case Literal::Form::Octal: {
        std::uint64_t base = lit.form == Literal::Form::Hex ? 16 : 8;
        for (char c : lit.whole)
            v = v * base + static_cast<std::uint64_t>(digitValue(c));
        break;
    }
    case Literal::Form::Decimal: {
        // The form decides, not the value: "1.0" and "10e-1" are refused, while "5e-0" is accepted
        // as 5.
        if (!lit.fraction.empty())
            return std::nullopt;
        std::int64_t exponent = saturatedValue(lit.exponent, 64);
        if (lit.negativeExponent && exponent != 0)
            return std::nullopt;
        for (char c : lit.whole)
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // 10^64 is a multiple of 2^64, so larger exponents give 0 as well.
        for (std::int64_t i = 0; i < exponent; ++i)
            v *= 10;
        break;
    }
    case Literal::Form::NaN:
    case Literal::Form::Infinity:
        return std::nullopt;
    }
    return static_cast<std::int64_t>(v);
}

double doubleValue(const Literal& lit) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double v = 0.0;
    switch (lit.form) {
    case Literal::Form::NaN:
        return std::numeric_limits<double>::quiet_NaN();
    case Literal::Form::Infinity:
        return infinity;
    case Literal::Form::Hex:
    case Literal::Form::Octal: {
        std::string octalDigits;
        std::string_view digits = lit.whole;
        if (lit.form == Literal::Form::Octal) {
            // Regrouping the bits is exact, so the only rounding happens in from_chars. It takes
            // no "0x" prefix, which `whole` already leaves out.
            octalDigits = octalToHex(digits);
            digits = octalDigits;
        }
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v,
                                 std::chars_format::hex);
        // Out of range here can only be too large.
        return r.ec == std::errc() ? v : infinity;
    }
    case Literal::Form::Decimal: {
        auto r = std::from_chars(lit.text.data(), lit.text.data() + lit.text.size(), v,
                                 std::chars_format::general);
        if (r.ec == std::errc())
            return v;
        // Out of range: overflow or underflow, told apart by the decimal magnitude.
        std::int64_t magnitude = 0;
        std::size_t firstNonZero = lit.whole.find_first_not_of('0');
        if (firstNonZero != std::string_view::npos) {
            magnitude = static_cast<std::int64_t>(lit.whole.size() - firstNonZero);
        } else {
            std::size_t f = lit.fraction.find_first_not_of('0');
            // All digits are zero, so the value is zero whatever the exponent.
            if (f == std::string_view::npos)
                return 0.0;
            magnitude = -static_cast<std::int64_t>(f);
        }
        // The cap keeps the sum below from overflowing. Only its sign matters, since the limits of
        // double lie far from 1: "1e400" gives 401 and infinity, "1e-400" gives -399 and 0.
        std::int64_t exponent = saturatedValue(lit.exponent, std::int64_t{1} << 40);
        magnitude += lit.negativeExponent ? -exponent : exponent;
        return magnitude > 0 ? infinity : 0.0;
    }
    }
    return v;
}

} // namespace quellan::detail
