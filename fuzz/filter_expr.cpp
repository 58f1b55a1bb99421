// Selection expressions on any text: parsed, printed, compared and evaluated on fixed reads,
// with the number and word readers they are built on.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FilterExpr.hpp"
#include "Metrics.hpp"
#include "Ombris/Sequence/Fatal.hpp"
#include "fuzz/Checks.hpp"

using namespace quellan;
using fuzzsupport::require;

namespace {

bool isWhite(char c) {
    auto b = static_cast<unsigned char>(c);
    return b == 0x20 || (b >= 0x09 && b <= 0x0D) || b == 0xA0;
}

bool sameDouble(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

void checkWords(std::string_view text) {
    std::string joined;
    for (const std::string& word : splitWords(text)) {
        require(!word.empty(), "a word is never empty");
        for (char c : word)
            require(!isWhite(c), "a word holds no white space");
        joined += word;
    }
    std::string expected;
    for (char c : text)
        if (!isWhite(c))
            expected += c;
    require(joined == expected, "the words are the text without its white space");
}

void checkNumber(std::string_view text, const std::vector<Ch>& reads) {
    std::optional<double> value = readDoubleWord(text);
    std::optional<double> padded = readDoubleWord(" " + std::string(text) + "\t");
    require(value.has_value() == padded.has_value() && (!value || sameDouble(*value, *padded)),
            "white space around a number changes nothing");
    if (!value)
        return;
    // A number the reader accepts is a threshold the parser accepts.
    FilterExpr e = parseFilterExpr("Func GT k2 " + std::string(text));
    for (const Ch& ch : reads)
        require(apply(e, ch) == (ch.k2() > *value), "a comparison compares with its threshold");
}

void checkTree(std::string_view text, const std::vector<Ch>& reads) {
    std::optional<FilterExpr> tree;
    try {
        tree = parseFilterExpr(text);
    } catch (const ombris::FatalError&) {
        return;
    }
    auto again = readsPrec<FilterExpr>(0, text);
    // A NaN threshold is unequal to itself, so the trees are compared by text and value.
    require(again.has_value() && show(again->first) == show(*tree),
            "readsPrec reads what the parser reads");
    static_cast<void>(again->first == *tree); // the comparison walks trees of any depth
    for (char c : again->second)
        require(isWhite(c), "only white space follows a parsed expression");

    const std::string shown = show(*tree);
    require(!shown.empty(), "a tree has a text form");
    require(showsPrec(11, *tree, "!") == "(" + shown + ")!", "precedence 11 adds parentheses");
    std::int64_t depth = 0;
    for (char c : shown) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        require(depth >= 0, "parentheses close only what is open");
    }
    require(depth == 0, "parentheses are balanced");

    for (const Ch& ch : reads) {
        // Values held by a Ch from values never throw.
        bool value = apply(*tree, ch);
        require(value == apply(again->first, ch), "both readers give the same value");
        if (tree->kind() == FilterExpr::Kind::Not)
            require(value == !apply(tree->left(), ch), "Not negates");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<Ch> reads{Ch(0.5, 0.0, 3, 250, 200), Ch(NAN, -1.0, 0, 0, -5),
                                Ch(INFINITY, 1e300, INT64_MAX, INT64_MIN, 1)};
    checkWords(text);
    checkNumber(text, reads);
    checkTree(text, reads);
    return 0;
}
