/*
 * Decodes read names of a fixed layout into timestamp, region and plate location, and renders the
 * result as text. decodeReadName cuts the name by position; the timestamp and location go through
 * decode36 and are then split by division, while the region is read as decimal. Malformed text
 * yields nullopt, which is passed up through the decoders, whereas bad arguments to the arithmetic
 * helpers end in fatal.
 */
#include "Ombris/Sequence/SFF_name.hpp"

#include <algorithm>

#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/Int.hpp"

namespace ombris::sff_name {

namespace {

// A character's index is its digit value, so A is 0 and the character 0 is 26. decCh computes the
// inverse without this table, so the two must change together.
constexpr std::string_view digitTable = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Decimal with an optional sign, stopping at the first non-digit; nullopt without a digit.
std::optional<std::int64_t> readDecimal(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    // A sign alone is rejected here, while a digit followed by other text is accepted: "5x" reads
    // as 5.
    if (at == text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    // The region text is at most two characters, so this cannot overflow.
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

std::string showTriple(const std::array<std::int64_t, 3>& t) {
    return "(" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) +
           ")";
}

[[noreturn]] void notImplemented(const std::string& operation) {
    fatal(operation + ": not implemented");
}

} // namespace

std::optional<std::int64_t> decCh(char c) {
    auto code = static_cast<unsigned char>(c);
    if (code >= 'A' && code <= 'Z')
        return std::int64_t{code} - 'A';
    if (code >= '0' && code <= '9')
        return std::int64_t{code} - '0' + 26;
    return std::nullopt;
}

char b36(std::int64_t i) {
    if (i < 0 || i >= static_cast<std::int64_t>(digitTable.size()))
        fatal("Error in array index");
    return digitTable[static_cast<std::size_t>(i)];
}

// An empty text has no digits and so no value: a name field with nothing in it is
// malformed. Hence decode36("") is nullopt, though encode36(0) is "".
std::optional<std::int64_t> decode36(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    // Unsigned arithmetic wraps without undefined behaviour; the conversion back is modular.
    std::uint64_t value = 0;
    for (char c : text) {
        std::optional<std::int64_t> digit = decCh(c);
        if (!digit)
            return std::nullopt;
        // "BC" gives 1 * 36 + 2 = 38. Leading A characters are zeros and do not change the value.
        value = value * 36 + static_cast<std::uint64_t>(*digit);
    }
    return static_cast<std::int64_t>(value);
}

std::string encode36(std::int64_t n) {
    if (n < 0)
        fatal("encode36: negative number " + std::to_string(n));
    std::string digits;
    // Digits come out least significant first, hence the reversal: 38 yields C, then B, and
    // becomes "BC". For 0 the loop does not run and the text stays empty.
    for (; n != 0; n /= 36)
        digits.push_back(b36(n % 36));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::vector<std::int64_t> divMods(std::int64_t n, std::span<const std::int64_t> moduli) {
    std::vector<std::int64_t> out;
    out.reserve(moduli.size() + 1);
    for (std::int64_t m : moduli) {
        if (m == 0)
            fatal("divMods: divide by zero");
        // The remainder must be taken before n is replaced by the quotient. For 3725 with moduli
        // 60 and 60 the result is 5, 2, 1: seconds, minutes, hours.
        out.push_back(floorMod(n, m));
        n = floorDiv(n, m);
    }
    out.push_back(n);
    return out;
}

std::optional<std::array<std::int64_t, 6>> decodeDate(std::string_view text) {
    std::optional<std::int64_t> v = decode36(text);
    if (!v)
        return std::nullopt;
    // Day and month count from 1, so their moduli are 32 and 13, one above the largest day and
    // month. The six characters of a read name reach at most 36^6 - 1 = 2176782335, which gives 60
    // years and so 2060 at the latest.
    std::vector<std::int64_t> parts = divMods(*v, dateModuli);
    // parts: second, minute, hour, day, month, then the years since 2000.
    return std::array<std::int64_t, 6>{parts[5] + 2000, parts[4], parts[3],
                                       parts[2],        parts[1], parts[0]};
}

std::optional<std::pair<std::int64_t, std::int64_t>> decodeLocation(std::string_view text) {
    std::optional<std::int64_t> v = decode36(text);
    if (!v)
        return std::nullopt;
    // The value 20487 is 5 * 4096 + 7 and gives the pair (5, 7).
    return std::pair{floorDiv(*v, 4096), floorMod(*v, 4096)};
}

std::optional<ReadName> decodeReadName(std::string_view name) {
    std::optional<std::array<std::int64_t, 6>> stamp = decodeDate(name.substr(0, 6));
    // A short name can still decode as a timestamp, because substr clips its length. The size test
    // must come before substr(7, 2), which throws std::out_of_range when the name has fewer than 7
    // characters.
    if (!stamp || name.size() <= 7)
        return std::nullopt;
    std::optional<std::int64_t> region = readDecimal(name.substr(7, 2));
    if (!region)
        return std::nullopt;
    // A name of 8 or 9 characters has no location text; the empty view makes decodeLocation fail,
    // so a name needs at least 10 characters to be accepted.
    std::optional<std::pair<std::int64_t, std::int64_t>> location =
        decodeLocation(name.size() > 9 ? name.substr(9) : std::string_view{});
    if (!location)
        return std::nullopt;
    const auto& s = *stamp;
    return ReadName{
        {s[0], s[1], s[2]}, {s[3], s[4], s[5]}, *region, location->first, location->second};
}

std::string encodeReadName(const ReadName&) {
    notImplemented("encodeReadName");
}

std::string encodeDate(const std::array<std::int64_t, 3>&, const std::array<std::int64_t, 3>&) {
    notImplemented("encodeDate");
}

std::string encodeRegion(std::int64_t) {
    notImplemented("encodeRegion");
}

std::string encodeLocation(std::int64_t, std::int64_t) {
    notImplemented("encodeLocation");
}

std::string show(const ReadName& name) {
    return "ReadName {date = " + showTriple(name.date) + ", time = " + showTriple(name.time) +
           ", region = " + std::to_string(name.region) + ", x_loc = " + std::to_string(name.x_loc) +
           ", y_loc = " + std::to_string(name.y_loc) + "}";
}

std::string showsPrec(int precedence, const ReadName& name, std::string rest) {
    // This follows the Haskell showsPrec convention, where a constructor argument is shown at
    // precedence 11 and needs parentheses.
    if (precedence >= 11)
        return "(" + show(name) + ")" + rest;
    return show(name) + rest;
}

std::string showList(std::span<const ReadName> names, std::string rest) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0)
            out += ",";
        out += show(names[i]);
    }
    return out + "]" + rest;
}

} // namespace ombris::sff_name
