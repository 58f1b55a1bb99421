// Read names and base 36 on any text: the decoders give a value or nothing, never fail.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/SFF_name.hpp"
#include "fuzz/Checks.hpp"

using namespace ombris;
using namespace ombris::sff_name;
using fuzzsupport::require;

// The decoders are held to rules worked out here by other means: a digit-by-digit scan, the
// encoder as inverse, and the second overload of the name decoder. Only a broken rule ends the
// run, through the abort in require.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes = Bytes::copyOf({data, size});
    const std::string_view text = bytes.view();

    std::optional<std::int64_t> value = decode36(text);
    bool digits = !text.empty();
    for (char c : text)
        digits = digits && decCh(c).has_value();
    require(value.has_value() == digits, "decode36 gives a value exactly for base-36 digits");
    // Zero and negative results are left out of this round trip.
    if (value && *value > 0)
        require(decode36(encode36(*value)) == value, "decode36 undoes encode36");
    // Twelve digits stay below 36^12, about 4.7e18, which fits a signed 64-bit value; thirteen may
    // not. 'A' is the zero digit, so "AAC" must come back as "C". Text of 'A's alone is skipped,
    // since substr would throw on npos.
    if (value && text.size() <= 12 && text.find_first_not_of('A') != std::string_view::npos)
        require(encode36(*value) == text.substr(text.find_first_not_of('A')),
                "encode36 gives the digits without leading zeros");

    std::optional<ReadName> name = decodeReadName(bytes);
    require(name == decodeReadName(text), "both overloads agree");
    if (name) {
        require(text.size() > 7, "a decoded name has more than 7 characters");
        require(!show(*name).empty(), "a decoded name has a text form");
    }
    return 0;
}
