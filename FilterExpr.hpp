#pragma once
// Selection expressions: comparisons of read metrics with thresholds, combined with And, Or
// and Not; their parser, evaluation and text forms.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Metrics.hpp"

namespace quellan {

// A comparison of one metric with a threshold in the metric's domain (int64_t or double).
template <class T> struct Comparison {
    T (*metric)(const Ch&) = nullptr;
    T threshold{};
    friend bool operator==(const Comparison&, const Comparison&) = default;
};

struct FilterFunction {
    enum class Kind { LT, GT };
    Kind kind = Kind::LT;
    std::variant<Comparison<std::int64_t>, Comparison<double>> comparison;
    friend bool operator==(const FilterFunction&, const FilterFunction&) = default;
};

// The comparisons "metric < threshold" and "metric > threshold".
FilterFunction LT(std::int64_t (*metric)(const Ch&), std::int64_t threshold);
FilterFunction LT(double (*metric)(const Ch&), double threshold);
FilterFunction GT(std::int64_t (*metric)(const Ch&), std::int64_t threshold);
FilterFunction GT(double (*metric)(const Ch&), double threshold);

namespace detail {
struct FilterExprAccess;
}

// An immutable expression tree; each node owns its children. Trees of any depth are built,
// compared, printed, evaluated and destroyed without recursion.
class FilterExpr {
public:
    enum class Kind { Func, And, Or, Not };

    FilterExpr(FilterExpr&&) noexcept = default;
    FilterExpr& operator=(FilterExpr&&) noexcept = default;
    ~FilterExpr();

    Kind kind() const { return kind_; }
    // The comparison of a Func node.
    const FilterFunction& function() const { return function_; }
    // The left operand of And and Or, the operand of Not.
    const FilterExpr& left() const { return *left_; }
    // The right operand of And and Or.
    const FilterExpr& right() const { return *right_; }

    // Structural equality, comparisons included.
    friend bool operator==(const FilterExpr& a, const FilterExpr& b);

private:
    friend struct detail::FilterExprAccess;
    FilterExpr(Kind kind, FilterFunction function, std::unique_ptr<FilterExpr> left,
               std::unique_ptr<FilterExpr> right);

    Kind kind_;
    FilterFunction function_;
    std::unique_ptr<FilterExpr> left_;
    std::unique_ptr<FilterExpr> right_;
};

// The tree nodes.
FilterExpr Func(FilterFunction function);
FilterExpr And(FilterExpr left, FilterExpr right);
FilterExpr Or(FilterExpr left, FilterExpr right);
FilterExpr Not(FilterExpr operand);

// The words of `text`: maximal runs of bytes other than 0x09-0x0D, 0x20 and 0xA0.
std::vector<std::string> splitWords(std::string_view text);

// `text` read as a double by the threshold number rules (sign, balanced parentheses, NaN,
// Infinity, hex and octal); white space may surround it, nothing else. nullopt otherwise.
std::optional<double> readDoubleWord(std::string_view text);

// The comparison kind that the operator word names; throws
// "FilterFunction must be either LT or GT, was " + its first 100 characters otherwise.
FilterFunction::Kind lookupO(std::string_view word);

// The whole expression text parsed into a tree; throws a FatalError for any malformed text.
FilterExpr parseFilterExpr(std::string_view text);

// Readers: one value from the start of `text` and the text after it (a view into `text`, its
// white space as given), or nullopt when none can be read. The precedence is ignored. Throws
// "Couldn't parse FilterFunction: ..." for a comparison with fewer than two words or a bad
// metric word, and lookupO's error for a bad operator word once the value has been read.
template <class T>
std::optional<std::pair<T, std::string_view>> readsPrec(int precedence, std::string_view text);
template <>
std::optional<std::pair<FilterExpr, std::string_view>> readsPrec<FilterExpr>(int precedence,
                                                                             std::string_view text);
template <>
std::optional<std::pair<FilterFunction, std::string_view>>
readsPrec<FilterFunction>(int precedence, std::string_view text);

// The list form "[a,b,...]" (white space allowed around "[", "," and "]"), read as above.
template <class T>
std::optional<std::pair<std::vector<T>, std::string_view>> readList(std::string_view text);
template <>
std::optional<std::pair<std::vector<FilterExpr>, std::string_view>>
readList<FilterExpr>(std::string_view text);
template <>
std::optional<std::pair<std::vector<FilterFunction>, std::string_view>>
readList<FilterFunction>(std::string_view text);

// Whether the read's metric compares strictly with the threshold; false with a NaN. Throws
// what computing the metric throws.
bool eval(const FilterFunction& function, const Ch& ch);

// The value of the tree on the read. And and Or evaluate their left operand first and the
// right one only when it decides the result, so unneeded metrics are never computed.
bool apply(const FilterExpr& expr, const Ch& ch);

// Text forms. A comparison always prints as "<filterfunction>"; a tree prints as
// "Func <filterfunction>", "And A B", "Or A B", "Not A" with operands at precedence 11, in
// parentheses at precedence 11 or more. Each returns the form followed by `rest`.
std::string showsPrec(int precedence, const FilterFunction& function, std::string_view rest);
std::string show(const FilterFunction& function);
std::string showList(const std::vector<FilterFunction>& functions, std::string_view rest);
std::string showsPrec(int precedence, const FilterExpr& expr, std::string_view rest);
std::string show(const FilterExpr& expr);
std::string showList(const std::vector<FilterExpr>& exprs, std::string_view rest);

} // namespace quellan
