#pragma once
// 454 read names: the timestamp, region and plate location that a read's name encodes,
// and the base-36 and date arithmetic they are written in.
//
// A name, by 0-based character position: 0-5 the timestamp in base 36, 6 unused,
// 7-8 the region in decimal, 9 to the end the well location in base 36.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Ombris/Sequence/Bytes.hpp"

namespace ombris::sff_name {

struct ReadName {
    std::array<std::int64_t, 3> date{}; // year, month, day
    std::array<std::int64_t, 3> time{}; // hour, minute, second
    std::int64_t region = 0;
    std::int64_t x_loc = 0; // location div 4096
    std::int64_t y_loc = 0; // location mod 4096
    friend bool operator==(const ReadName&, const ReadName&) = default;
};

// Moduli that split a timestamp into seconds, minutes, hours, days and months.
inline constexpr std::array<std::int64_t, 5> dateModuli = {60, 60, 24, 32, 13};

// The name's date, time, region and location, or nullopt when the name is malformed.
std::optional<ReadName> decodeReadName(std::string_view name);
// decodeReadName of the name's bytes.
inline std::optional<ReadName> decodeReadName(const Bytes& name) {
    return decodeReadName(name.view());
}

// Year, month, day, hour, minute, second of a base-36 timestamp, or nullopt when it is
// not base 36. No range check: a month or day of 0 is returned as 0.
std::optional<std::array<std::int64_t, 6>> decodeDate(std::string_view text);

// (v div 4096, v mod 4096) of the base-36 value v of the text, or nullopt when it is not
// base 36.
std::optional<std::pair<std::int64_t, std::int64_t>> decodeLocation(std::string_view text);

// The base-36 value of the text, first digit most significant, wrapping in 64 bits; nullopt
// when a character is not a digit, and for the empty text.
std::optional<std::int64_t> decode36(std::string_view text);

// The base-36 digits of n >= 0, most significant first ("" for 0); throws for n < 0.
std::string encode36(std::int64_t n);

// The digit value (0-35) of a base-36 character, or nullopt for any other character.
std::optional<std::int64_t> decCh(char c);

// The digit character of value i; throws "Error in array index" outside 0-35.
char b36(std::int64_t i);

// n mod m for each modulus m in turn, continuing with n div m (both floored), then the
// final quotient; throws for a modulus of 0.
std::vector<std::int64_t> divMods(std::int64_t n, std::span<const std::int64_t> moduli);

// The encoders are not implemented: each throws a FatalError.
std::string encodeReadName(const ReadName& name);
std::string encodeDate(const std::array<std::int64_t, 3>& date,
                       const std::array<std::int64_t, 3>& time);
std::string encodeRegion(std::int64_t region);
std::string encodeLocation(std::int64_t x_loc, std::int64_t y_loc);

// "ReadName {date = (Y,M,D), time = (h,m,s), region = R, x_loc = X, y_loc = Y}".
std::string show(const ReadName& name);
// show(name) followed by rest, in parentheses when precedence >= 11.
std::string showsPrec(int precedence, const ReadName& name, std::string rest);
// "[", the show texts separated by ",", "]", then rest.
std::string showList(std::span<const ReadName> names, std::string rest);

} // namespace ombris::sff_name
