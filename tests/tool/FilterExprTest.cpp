/*
 * Feeds fixed texts to the filter expression parser and compares what comes out with trees built
 * by hand, expected truth values or exact error messages. Text goes through parseFilterExpr into a
 * FilterExpr, which apply then evaluates on metrics that are either given directly or taken from a
 * ReadBlock by getChars. Failures come as FatalError, and errorOf turns them into strings, so a
 * missing error shows up as an ordinary mismatch. The readers, list forms and printers are tested
 * on their own, and the last tests repeat the main paths on very deep nesting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FilterExpr.hpp"
#include "Ombris/Sequence/Fatal.hpp"
#include "tests/support/Errors.hpp"

using namespace quellan;
using ombris::Bytes;
using ombris::Chunks;
using ombris::sff::ReadBlock;

using testsupport::errorOf;

namespace {

// Gives "(no error)" when the text parses, so a text that is wrongly accepted fails the comparison
// in the calling test.
std::string parseError(std::string_view text) {
    return errorOf([&] { parseFilterExpr(text); });
}

// The comparison of a one-comparison expression.
FilterFunction functionOf(std::string_view text) {
    FilterExpr e = parseFilterExpr(text);
    // ASSERT_EQ cannot be used in a function that returns a value, so a wrong kind is recorded
    // here and the helper goes on.
    EXPECT_EQ(e.kind(), FilterExpr::Kind::Func) << text;
    return e.function();
}

// n goes in the fourth place, where len comparisons find it. The other four values are constant,
// so the result of a len expression depends on n alone.
Ch withLen(std::int64_t n) {
    return Ch(0.5, 0.0, 0, n, 0);
}

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// One stack frame per level would need about 30 MB at 100 bytes a frame, more than the usual
// thread stack. Code that recurses once per level is therefore likely to crash in the tests that
// use this depth.
constexpr std::size_t deep = 300000;

} // namespace

TEST(FilterExpr, SpacingAndParenthesesGiveTheSameTree) {
    const FilterExpr expected = Func(GT(len, 100));
    // The last text starts with the bytes A0 and 0B and has carriage return, form feed, line feed
    // and tab around its words, so all of these must count as space. Its literal is split after
    // \x0b because a hex escape swallows every hex digit that follows, and the F of Func is one.
    for (std::string_view text :
         {"Func GT len 100", "(Func GT len 100)", "( Func GT len 100 )", "((Func GT len 100))",
          "Func  GT\tlen   100", "Func GT len 100   ",
          "\xA0\x0b"
          "Func\rGT\x0clen\n100\x09"})
        EXPECT_EQ(parseFilterExpr(text), expected) << text;

    // A parenthesis also ends the number or expression before it, so no space is needed between
    // 100 and ( or between ) and Func.
    const FilterExpr both = And(Func(GT(len, 100)), Func(LT(ns, 3)));
    for (std::string_view text :
         {"And Func GT len 100 Func LT ncount 3", "And (Func GT len 100) (Func LT ncount 3)",
          "And Func GT len 100(Func LT ncount 3)", "(And (Func GT len 100)Func LT ncount 3)"})
        EXPECT_EQ(parseFilterExpr(text), both) << text;

    // Operators stand before their operands, so the grouping is clear without parentheses. In the
    // second text Not takes only the tlen comparison, which completes the left side of Or, and And
    // takes the two comparisons that remain.
    EXPECT_EQ(parseFilterExpr("Not Not Func GT k2 0.5"), Not(Not(Func(GT(k2, 0.5)))));
    EXPECT_EQ(parseFilterExpr("Or Not Func LT tlen 5 And Func GT ee 0 Func LT k2 1"),
              Or(Not(Func(LT(tlen, 5))), And(Func(GT(ee, 0.0)), Func(LT(k2, 1.0)))));
}

TEST(FilterExpr, Thresholds) {
    struct Case {
        const char* text;
        FilterFunction expected;
    };
    // Thresholds for k2 and ee are doubles rounded to the nearest value. 0x1fffffffffffffff is
    // 2^61 - 1 and becomes 2^61. 2.5e-324 lies just above half of the smallest subnormal, about
    // 4.94e-324, and so becomes that subnormal, while 1e-400 gives 0 and 1e400 gives infinity.
    const double infinity = std::numeric_limits<double>::infinity();
    // A len threshold is an integer reduced modulo 2^64 into the signed 64-bit range.
    // 18446744073709551616 is 2^64 and becomes 0, 0x1ffffffffffffffff is 2^65 - 1 and becomes -1,
    // and 1e20 less five times 2^64 leaves 7766279631452241920. 10^64 contains the factor 2^64, so
    // 3e64 gives 0, and so does the exponent of twenty nines. A leading zero does not mean octal:
    // 007 is decimal, and 0o17 is 15.
    const Case cases[] = {
        {"Func GT len 100", GT(len, 100)},
        {"Func GT len 1e3", GT(len, 1000)},
        {"Func GT len 1E+3", GT(len, 1000)},
        {"Func GT len 0x10", GT(len, 16)},
        {"Func GT len 0X1f", GT(len, 31)},
        {"Func GT len 0o17", GT(len, 15)},
        {"Func GT len 0O7", GT(len, 7)},
        {"Func GT len 007", GT(len, 7)},
        {"Func GT len -5", GT(len, -5)},
        {"Func GT len - 5", GT(len, -5)},
        {"Func GT len (5)", GT(len, 5)},
        {"Func GT len ( - 5 )", GT(len, -5)},
        {"Func GT len ((-5))", GT(len, -5)},
        {"Func LT ncount 7", LT(ns, 7)},
        {"Func LT tlen -3", LT(tlen, -3)},
        {"Func GT len 123456789012345678901234567890", GT(len, -4362896299872285998)},
        {"Func GT len 18446744073709551616", GT(len, 0)},
        {"Func GT len 9223372036854775808", GT(len, INT64_MIN)},
        {"Func GT len -9223372036854775808", GT(len, INT64_MIN)},
        {"Func GT len 0x1ffffffffffffffff", GT(len, -1)},
        {"Func GT len 1e20", GT(len, 7766279631452241920)},
        {"Func GT len 3e64", GT(len, 0)},
        {"Func GT len 1e99999999999999999999", GT(len, 0)},
        {"Func GT len 1e-0", GT(len, 1)},
        {"Func LT k2 5", LT(k2, 5.0)},
        {"Func GT k2 0.5", GT(k2, 0.5)},
        {"Func GT k2 0.1", GT(k2, 0.1)},
        {"Func GT k2 1.5e2", GT(k2, 150.0)},
        {"Func GT k2 2E-1", GT(k2, 0.2)},
        {"Func GT k2 -0.25", GT(k2, -0.25)},
        {"Func GT k2 0x10", GT(k2, 16.0)},
        {"Func GT k2 0o777", GT(k2, 511.0)},
        {"Func GT k2 0x1fffffffffffffff", GT(k2, 2305843009213693952.0)},
        {"Func GT k2 123456789012345678901234567890", GT(k2, 123456789012345678901234567890.0)},
        {"Func GT k2 Infinity", GT(k2, infinity)},
        {"Func GT k2 -Infinity", GT(k2, -infinity)},
        {"Func GT ee 1e400", GT(ee, infinity)},
        {"Func GT ee -1e99999999999999999999", GT(ee, -infinity)},
        {"Func GT ee 1e-400", GT(ee, 0.0)},
        {"Func GT ee 2.5e-324", GT(ee, std::numeric_limits<double>::denorm_min())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(functionOf(c.text), c.expected) << c.text;

    // NaN is unequal to itself, so these texts cannot go in the table above. The threshold is
    // taken out of the variant and tested with isnan instead; std::get throws if the comparison is
    // not one on doubles.
    for (const char* text : {"Func GT k2 NaN", "Func LT ee -NaN", "Func GT k2 (NaN)"}) {
        const auto c = std::get<Comparison<double>>(functionOf(text).comparison);
        EXPECT_TRUE(std::isnan(c.threshold)) << text;
    }
}

TEST(FilterExpr, UnparsableTextsFailPlainly) {
    // The message quotes the words of the text joined by single spaces, so the leading blanks and
    // the tab do not appear in it. An empty text leaves nothing after the colon.
    EXPECT_EQ(parseError("  Func\tGT len   5 x"), "Couldn't parse FilterExpr: Func GT len 5 x");
    EXPECT_EQ(parseError(""), "Couldn't parse FilterExpr: ");
    // At most 100 characters are quoted: fifty times "Not " is 200 characters, and the first 100
    // hold 25 of them, including the last space.
    EXPECT_EQ(parseError(repeat("Not ", 50)), "Couldn't parse FilterExpr: " + repeat("Not ", 25));
    // Many of these differ only slightly from accepted texts. Parentheses may enclose a signed
    // number, as in (-5), but may not come between the sign and the digits. A len threshold takes
    // no fraction and no exponent below zero, and a decimal point needs digits on both sides.
    // rfind with position 0 can match only at the start, so just the prefix of the message is
    // compared.
    for (const char* text : {
             "   ",
             "and Func GT len 1",
             "Func(GT len 1)",
             "Func( GT len 1)",
             "(Func GT len 1",
             "Func GT len 1)",
             "(Func GT len 1))",
             "Func GT len 5 x",
             "Func GT len 5.0",
             "Func GT len 5.",
             "Func GT len 1e-3",
             "Func GT len +5",
             "Func GT len",
             "Func GT len x",
             "Func GT len (5",
             "Func GT len -(5)",
             "Func GT len --5",
             "Func GT k2 (-(0.25))",
             "And(Func GT len 1)(Func LT len 2)",
             "Func GT len 0x",
             "Func GT len NaN",
             "Func GT k2 .5",
             "Func GT k2 5.",
             "Func GT k2 NaNx",
             "Func GT k2 nan",
             "And Func GT len 5",
             "Or (Func GT len 5)",
             "Not",
             "Not Not",
             "Func GT len 5 Func GT len 6",
             "Rand 0.5",
             "Pick 5",
         })
        EXPECT_EQ(parseError(text).rfind("Couldn't parse FilterExpr: ", 0), 0U) << text;
}

TEST(FilterExpr, ComparisonMessages) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string longOperator(150, 'Q');
    // The FilterFunction message quotes everything from the operator to the end of the input, even
    // past the comparison at fault, and is cut at 100 characters: "GT foo " takes 7, which leaves
    // room for 93 of the 200 x's. A len with nothing after it gives the FilterExpr message in the
    // test above, whereas a len directly followed by a closing parenthesis gives this one.
    const Case cases[] = {
        {"Func GT foo 1", "Couldn't parse FilterFunction: GT foo 1"},
        {"Func  GT\t foo   1  ", "Couldn't parse FilterFunction: GT foo 1"},
        {"Func GT", "Couldn't parse FilterFunction: GT"},
        {"Func", "Couldn't parse FilterFunction: "},
        {"Func GT Len 1", "Couldn't parse FilterFunction: GT Len 1"},
        {"And (Func GT len) (Func LT len 5)",
         "Couldn't parse FilterFunction: GT len) (Func LT len 5)"},
        {"Func GT foo " + std::string(200, 'x'),
         "Couldn't parse FilterFunction: GT foo " + std::string(93, 'x')},
        {"Func EQ len 5", "FilterFunction must be either LT or GT, was EQ"},
        {"Func gt len 5", "FilterFunction must be either LT or GT, was gt"},
        {"Func " + longOperator + " len 5",
         "FilterFunction must be either LT or GT, was " + longOperator.substr(0, 100)},
        // Operator words are checked after the whole text has been read, in text order.
        {"And Func XX len 5 Func YY len 5", "FilterFunction must be either LT or GT, was XX"},
        {"And Func GT len 5 Func YY len 5", "FilterFunction must be either LT or GT, was YY"},
        {"And Func XX len 5 Func GT foo 5", "Couldn't parse FilterFunction: GT foo 5"},
        {"Func XX len 5 x", "Couldn't parse FilterExpr: Func XX len 5 x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.text), c.message) << c.text;
}

TEST(FilterExpr, EvalIsStrictInTheMetricsDomain) {
    struct Case {
        const char* text;
        Ch ch;
        bool result;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A metric equal to its threshold fails both GT and LT, and so does NaN on either side, which
    // means that LT is not the negation of GT. Lengths are compared as signed numbers, so
    // -2147483648 is not above -1.
    const Case cases[] = {
        {"Func GT len 100", withLen(100), false},
        {"Func LT len 100", withLen(100), false},
        {"Func GT len 100", withLen(101), true},
        {"Func LT len 100", withLen(99), true},
        {"Func GT len -1", withLen(-2147483648LL), false},
        {"Func GT k2 0.5", Ch(0.5, 0, 0, 0, 0), false},
        {"Func GT k2 0.49", Ch(0.5, 0, 0, 0, 0), true},
        {"Func LT k2 Infinity", Ch(0.5, 0, 0, 0, 0), true},
        {"Func GT k2 NaN", Ch(0.5, 0, 0, 0, 0), false},
        {"Func LT k2 NaN", Ch(0.5, 0, 0, 0, 0), false},
        {"Func LT k2 1", Ch(nan, 0, 0, 0, 0), false},
        {"Func GT k2 0", Ch(nan, 0, 0, 0, 0), false},
        {"Func GT ncount 2", Ch(0, 0, 3, 0, 0), true},
        {"Func LT tlen 0", Ch(0, 0, 0, 0, -4), true},
        {"Func GT ee -0.5", Ch(0, 0, 0, 0, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply(parseFilterExpr(c.text), c.ch), c.result) << c.text;
}

TEST(FilterExpr, EeComparesZeroForEveryRead) {
    ReadBlock block;
    block.read_header.num_bases = 3;
    block.bases = Chunks::fromString("NNN");
    block.flow_data = Bytes::fromString("\x01"); // ee needs nothing of the read
    // This check alone would also pass if the value were NaN. The next one rules that out, because
    // a comparison with NaN is false.
    EXPECT_FALSE(apply(parseFilterExpr("Func GT ee 0"), getChars(block)));
    EXPECT_TRUE(apply(parseFilterExpr("Func LT ee 0.5"), getChars(block)));
}

TEST(FilterExpr, ApplyCombinesOperands) {
    struct Case {
        const char* text;
        bool result;
    };
    // On a read of length 10.
    const Case cases[] = {
        {"And Func GT len 5 Func LT len 20", true},
        {"And Func GT len 5 Func LT len 8", false},
        {"And Func GT len 50 Func LT len 20", false},
        {"Or Func GT len 50 Func LT len 20", true},
        {"Or Func GT len 50 Func LT len 8", false},
        {"Or Func GT len 5 Func LT len 8", true},
        {"Not Func GT len 5", false},
        {"Not Not Func GT len 5", true},
        {"Not And Func GT len 5 Func LT len 8", true},
    };
    // The third from last case, for example, starts from 10 > 5, which is true, and Not makes it
    // false. In the last one 10 < 8 is false, so And is false and Not gives true.
    for (const Case& c : cases)
        EXPECT_EQ(apply(parseFilterExpr(c.text), withLen(10)), c.result) << c.text;
}

// A read whose flowgram cannot be decoded: any computation of k2 fails, so a result shows
// that k2 was not computed.
class LazyEvaluation : public testing::Test {
protected:
    // Three bytes hold one 16-bit flow value and a stray byte, which is what raises the odd length
    // error. n must not be negative, since the cast to size_t would turn it into a huge string
    // length.
    static ReadBlock readOfLength(std::int32_t n) {
        ReadBlock block;
        block.read_header.num_bases = n;
        block.bases = Chunks::fromString(std::string(static_cast<std::size_t>(n), 'A'));
        block.flow_data = Bytes::fromString("\x01\x02\x03");
        return block;
    }
    static std::string outcome(std::string_view text, const ReadBlock& block) {
        // Parsing stays outside the lambda, so that a parse error cannot be taken for the outcome
        // of the evaluation.
        FilterExpr e = parseFilterExpr(text);
        // The truth value is itself thrown as a FatalError, so errorOf returns "true", "false" or
        // the message of a real failure. The operand of throw is evaluated first, so a failure
        // inside apply gets out with its own message.
        return errorOf(
            [&] { throw ombris::FatalError(apply(e, getChars(block)) ? "true" : "false"); });
    }
};

TEST_F(LazyEvaluation, UnneededRightOperandsAreNotEvaluated) {
    const ReadBlock withBases = readOfLength(4);
    const ReadBlock empty = readOfLength(0);
    // Four bases make len > 0 true, which settles Or without its right side. With no bases the
    // left side is false, k2 is needed and the flowgram error appears. And works the other way
    // round: 4 > 5 is false and settles it, while 4 > 0 is true and leads on to k2.
    EXPECT_EQ(outcome("Or (Func GT len 0) (Func GT k2 0.9)", withBases), "true");
    EXPECT_EQ(outcome("Or (Func GT len 0) (Func GT k2 0.9)", empty), "odd flowgram length?!");
    EXPECT_EQ(outcome("And (Func GT len 5) (Func GT k2 0.9)", withBases), "false");
    EXPECT_EQ(outcome("And (Func GT len 0) (Func GT k2 0.9)", withBases), "odd flowgram length?!");
    // The left operand is evaluated first.
    EXPECT_EQ(outcome("Or (Func GT k2 0.9) (Func GT len 0)", withBases), "odd flowgram length?!");
    // Not must evaluate its operand in the same lazy way: Or is settled by its left side, and only
    // the result is inverted.
    EXPECT_EQ(outcome("Not Or (Func GT len 0) (Func GT k2 0.9)", withBases), "false");
}

TEST(FilterExpr, TextForms) {
    EXPECT_EQ(show(parseFilterExpr("Or (Func GT len 1) (Not (Func LT k2 0.5))")),
              "Or (Func <filterfunction>) (Not (Func <filterfunction>))");
    // The printer puts its own parentheses around every operand, whether or not the source text
    // had them. The operator, metric and threshold are not shown, so different comparisons print
    // alike.
    EXPECT_EQ(show(parseFilterExpr("And Func GT len 1 Not Func LT k2 0.5")),
              "And (Func <filterfunction>) (Not (Func <filterfunction>))");
    EXPECT_EQ(show(Func(GT(len, 1))), "Func <filterfunction>");
    // The number is the precedence of the surroundings: at 10 an expression stands bare, and at
    // 11, the level of an operand, it gets parentheses. A comparison prints as a single word and
    // stays bare at 11 too. The last argument is text appended after the result.
    EXPECT_EQ(showsPrec(10, Not(Func(GT(len, 1))), "!"), "Not (Func <filterfunction>)!");
    EXPECT_EQ(showsPrec(11, Func(GT(len, 1)), "!"), "(Func <filterfunction>)!");
    EXPECT_EQ(show(GT(k2, 0.5)), "<filterfunction>");
    EXPECT_EQ(showsPrec(11, LT(len, 3), "x"), "<filterfunction>x");
    EXPECT_EQ(showList(std::vector<FilterFunction>{GT(len, 1), LT(k2, 0.5)}, ""),
              "[<filterfunction>,<filterfunction>]");

    std::vector<FilterExpr> trees;
    EXPECT_EQ(showList(trees, "x"), "[]x");
    trees.push_back(Func(GT(len, 1)));
    trees.push_back(Or(Func(GT(len, 1)), Func(LT(len, 1))));
    EXPECT_EQ(showList(trees, ";"),
              "[Func <filterfunction>,Or (Func <filterfunction>) (Func <filterfunction>)];");
}

TEST(FilterExpr, ReadersGiveTheRemainingText) {
    // The reader takes one balanced expression and hands back what follows, here the surplus
    // parenthesis. Text that does not fit gives an empty result, unlike parseFilterExpr, which
    // throws.
    auto tree = readsPrec<FilterExpr>(0, " (Func GT len 5)) rest");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->first, Func(GT(len, 5)));
    EXPECT_EQ(tree->second, ") rest");
    EXPECT_FALSE(readsPrec<FilterExpr>(0, "x Func GT len 5"));
    EXPECT_FALSE(readsPrec<FilterExpr>(0, "Func GT len"));

    // A comparison needs no parentheses of its own even at level 11, so the closing one is left
    // unread.
    auto function = readsPrec<FilterFunction>(11, "LT k2 0.5) x");
    ASSERT_TRUE(function);
    EXPECT_EQ(function->first, LT(k2, 0.5));
    EXPECT_EQ(function->second, ") x");
    // A literal ends where it cannot go on.
    for (auto [text, rest] : {std::pair{"GT k2 5.", "."},
                              {"GT k2 5.e3", ".e3"},
                              {"GT len 5e", "e"},
                              {"GT len 5e+", "e+"},
                              {"GT len 0x", "x"},
                              {"GT len 0o8", "o8"},
                              {"GT k2 0x1.8", ".8"},
                              {"GT len 7Func", "Func"}}) {
        // The longest valid literal is taken and the rest is returned. In 0o8 the 8 is not an
        // octal digit, so only the 0 is read and o8 remains; a hex number has no fraction, so
        // 0x1.8 stops before the point. parseFilterExpr rejects a text with such leftovers.
        auto read = readsPrec<FilterFunction>(0, text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->second, rest) << text;
    }
    // An unknown metric or operator word throws even from a reader, where other mismatches just
    // give an empty result.
    EXPECT_EQ(errorOf([] { readsPrec<FilterFunction>(0, "LT foo 1"); }),
              "Couldn't parse FilterFunction: LT foo 1");
    EXPECT_EQ(errorOf([] { readsPrec<FilterFunction>(0, "EQ len 1"); }),
              "FilterFunction must be either LT or GT, was EQ");
}

TEST(FilterExpr, ListReaders) {
    // Blanks are allowed around the brackets, commas and items, but those after the closing
    // bracket belong to the remaining text.
    auto trees = readList<FilterExpr>(" [ Func GT len 5 , Not Func LT k2 0.5 ] tail");
    ASSERT_TRUE(trees);
    ASSERT_EQ(trees->first.size(), 2U);
    EXPECT_EQ(trees->first[0], Func(GT(len, 5)));
    EXPECT_EQ(trees->first[1], Not(Func(LT(k2, 0.5))));
    EXPECT_EQ(trees->second, " tail");

    for (const char* empty : {"[]", " [ ] "}) {
        auto none = readList<FilterExpr>(empty);
        ASSERT_TRUE(none) << empty;
        EXPECT_TRUE(none->first.empty());
    }
    // A missing bracket, an empty item next to a comma or a wrong separator gives an empty result
    // without throwing.
    for (const char* bad : {"", "Func GT len 5", "[Func GT len 5", "[Func GT len 5,]",
                            "[,Func GT len 5]", "[Func GT len 5;Func GT len 6]"})
        EXPECT_FALSE(readList<FilterExpr>(bad)) << bad;

    auto functions = readList<FilterFunction>("[GT len 5,LT k2 (0.5)]");
    ASSERT_TRUE(functions);
    EXPECT_EQ(functions->first, (std::vector<FilterFunction>{GT(len, 5), LT(k2, 0.5)}));
    EXPECT_EQ(functions->second, "");

    EXPECT_EQ(errorOf([] { readList<FilterExpr>("[Func XX len 5,Func YY len 5]"); }),
              "FilterFunction must be either LT or GT, was XX");
    // The unknown metric in the second item is reported before the bad operator in the first,
    // because operators are checked only once the list has been read. The quoted text runs to the
    // end of the input and so includes the bracket.
    EXPECT_EQ(errorOf([] { readList<FilterFunction>("[XX len 5,GT foo 5]"); }),
              "Couldn't parse FilterFunction: GT foo 5]");
}

TEST(FilterExpr, SplitWords) {
    // The literal begins with a space and the escape \t, followed by the word ab. Runs of blanks
    // count as one separator, and blanks at either end produce no empty words.
    EXPECT_EQ(splitWords(" \tab\xA0"
                         "c\x0b\x0c"
                         "d\re\nf  g "),
              (std::vector<std::string>{"ab", "c", "d", "e", "f", "g"}));
    // Only those bytes are white space.
    EXPECT_EQ(splitWords("a\x85"
                         "b\x1c"
                         "c\x08"
                         "d\xa1 e"),
              (std::vector<std::string>{"a\x85"
                                        "b\x1c"
                                        "c\x08"
                                        "d\xa1",
                                        "e"}));
    EXPECT_TRUE(splitWords("").empty());
    EXPECT_TRUE(splitWords(" \n\xA0").empty());
}

TEST(FilterExpr, ReadDoubleWord) {
    struct Case {
        const char* word;
        std::optional<double> value;
    };
    // The whole word has to be one number, optionally in parentheses. 0.5x and 5. therefore give
    // no value, although a reader would accept their beginning and return the rest.
    const Case cases[] = {
        {"0.5", 0.5},      {"(0.5)", 0.5},  {"((-0.5))", -0.5}, {"-1", -1.0},
        {"2", 2.0},        {"1e-3", 0.001}, {"0x10", 16.0},     {"Infinity", HUGE_VAL},
        {"abc", {}},       {"0.5x", {}},    {".5", {}},         {"5.", {}},
        {"+1", {}},        {"", {}},        {"(0.5", {}},       {"0.5)", {}},
        {"Infinityx", {}}, {"-", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readDoubleWord(c.word), c.value) << c.word;
    // An optional holding NaN never equals another one, so this word is checked apart from the
    // table.
    std::optional<double> nan = readDoubleWord("NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(FilterExpr, DeepNotChains) {
    const std::string text = repeat("Not ", deep) + "Func GT len 5";
    FilterExpr e = parseFilterExpr(text);
    // The number of Nots is even, so they cancel out and the result is that of len > 5 itself:
    // true for 10, false for 1.
    EXPECT_TRUE(apply(e, withLen(10)));
    EXPECT_FALSE(apply(e, withLen(1)));
    EXPECT_EQ(show(e), repeat("Not (", deep - 1) + "Not (Func <filterfunction>)" +
                           std::string(deep - 1, ')'));
    EXPECT_EQ(e, parseFilterExpr(text));

    FilterExpr built = Func(GT(len, 5));
    // Building the chain from the inside out gives the same tree as parsing it. Comparing the two
    // goes through every level, and leaving the test destroys trees of this depth.
    for (std::size_t i = 0; i < deep; ++i)
        built = Not(std::move(built));
    EXPECT_EQ(built, e);
}

TEST(FilterExpr, DeepParenthesesAndOperands) {
    // Parentheses only group and add no node, so the tree equals that of the bare comparison. The
    // next check does the same around a threshold.
    EXPECT_EQ(parseFilterExpr(std::string(deep, '(') + "Func GT len 5" + std::string(deep, ')')),
              Func(GT(len, 5)));
    EXPECT_EQ(functionOf("Func GT len " + std::string(deep, '(') + "5" + std::string(deep, ')')),
              GT(len, 5));

    // And nested through its right operand, then through its left one.
    FilterExpr right = parseFilterExpr(repeat("And Func GT len 1 ", deep) + "Func LT len 20");
    // For 10 every operand is true. For 30 each len > 1 still holds and only the innermost len <
    // 20 fails, so the evaluation has to reach the very end of the chain.
    EXPECT_TRUE(apply(right, withLen(10)));
    EXPECT_FALSE(apply(right, withLen(30)));
    FilterExpr left = parseFilterExpr(repeat("Or ", deep) + "Func GT len 20" +
                                      repeat(" Func GT len 20", deep - 1) + " Func LT len 1");
    // The last comparison is the right operand of the outermost Or. For length 0 it is the only
    // true one, so the whole left side is worked through before it is reached.
    EXPECT_FALSE(apply(left, withLen(10)));
    EXPECT_TRUE(apply(left, withLen(0)));
    EXPECT_EQ(show(left), repeat("Or (", deep - 1) +
                              "Or (Func <filterfunction>) (Func <filterfunction>)" +
                              repeat(") (Func <filterfunction>)", deep - 1));
}

TEST(FilterExpr, DeepMalformedTextsFailCleanly) {
    // Each fault comes to light only at the far end of the text, after all levels are open: an
    // operand or the closing parentheses are missing, or one parenthesis or word is left over.
    for (const std::string& text :
         {repeat("Not ", deep), std::string(deep, '(') + "Func GT len 5",
          std::string(deep, '(') + "Func GT len 5" + std::string(deep + 1, ')'),
          repeat("And Func GT len 1 ", deep), repeat("Not ", deep) + "Func GT len 5 x"})
        EXPECT_EQ(parseError(text).rfind("Couldn't parse FilterExpr: ", 0), 0U);
}
