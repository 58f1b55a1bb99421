// Grammar (white space: bytes 0x09-0x0D, 0x20, 0xA0; a word: a maximal run of other bytes):
//
//   expr     := "(" expr ")" | "And" expr expr | "Or" expr expr | "Not" expr | "Func" function
//   function := operator-word metric-word number
//   number   := "(" number ")" | ["-"] literal
//   literal  := digits ["." digits] [("e" | "E") ["+" | "-"] digits]
//             | "0x" hex-digits | "0o" octal-digits | "NaN" | "Infinity"
//
// One function reads each production: readTree an expr, readFunction a function, readNumber a
// number and lexLiteral (FilterExpr/Number.cpp) a literal.
//
// "(" is a token of its own; a keyword is a whole word. White space may stand between any two
// tokens, and inside a number between "-" and the literal and around its parentheses. Operator
// words are looked up only after the whole text has been read, in text order.
//
// Input may nest to any depth, so the parser keeps its open constructs on an explicit stack.

#include "FilterExpr.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

#include "FilterExpr/Number.hpp"
#include "FilterExpr/Tree.hpp"
#include "Ombris/Sequence/Fatal.hpp"

namespace quellan {

using Access = detail::FilterExprAccess;
using Kind = FilterExpr::Kind;
using detail::lexLiteral;
using detail::Literal;
using detail::literalValue;

namespace {

constexpr std::size_t messageLimit = 100;

bool isWhite(char c) {
    auto b = static_cast<unsigned char>(c);
    return b == 0x20 || (b >= 0x09 && b <= 0x0D) || b == 0xA0;
}
std::size_t skipWhite(std::string_view t, std::size_t p) {
    while (p < t.size() && isWhite(t[p]))
        ++p;
    return p;
}
std::size_t wordEnd(std::string_view t, std::size_t p) {
    while (p < t.size() && !isWhite(t[p]))
        ++p;
    return p;
}

// The first `limit` characters of the words of t[p..] joined by single blanks.
std::string joinedWords(std::string_view t, std::size_t p, std::size_t limit = messageLimit) {
    std::string out;
    p = skipWhite(t, p);
    while (p < t.size() && out.size() < limit) {
        if (!out.empty())
            out += ' ';
        std::size_t end = wordEnd(t, p);
        out.append(t.substr(p, std::min(end - p, limit - std::min(limit, out.size()))));
        p = skipWhite(t, end);
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

[[noreturn]] void cannotParseFunction(std::string_view t, std::size_t p) {
    ombris::fatal("Couldn't parse FilterFunction: " + joinedWords(t, p));
}
[[noreturn]] void cannotParseExpression(std::string_view t) {
    ombris::fatal("Couldn't parse FilterExpr: " + joinedWords(t, 0));
}

// ---- Numbers ----

// A number of domain T at t[p..]: balanced parentheses around an optionally negated literal,
// with white space between the tokens; the value and the position after it.
template <class T>
std::optional<std::pair<T, std::size_t>> readNumber(std::string_view t, std::size_t p) {
    p = skipWhite(t, p);
    std::size_t open = 0;
    while (p < t.size() && t[p] == '(') {
        ++open;
        p = skipWhite(t, p + 1);
    }
    bool negative = false;
    if (p < t.size() && t[p] == '-') {
        negative = true;
        p = skipWhite(t, p + 1);
    }
    std::optional<Literal> lit = lexLiteral(t, p, std::is_same_v<T, double>);
    if (!lit)
        return std::nullopt;
    std::optional<T> value = literalValue<T>(*lit);
    if (!value)
        return std::nullopt;
    p += lit->text.size();
    for (; open > 0; --open) {
        p = skipWhite(t, p);
        if (p >= t.size() || t[p] != ')')
            return std::nullopt;
        ++p;
    }
    T v = *value;
    if (negative) {
        if constexpr (std::is_same_v<T, double>)
            v = -v;
        else
            v = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v));
    }
    return std::pair{v, p};
}

// ---- Comparisons ----

struct FunctionRead {
    FilterFunction function;
    std::string_view operatorWord;
    std::size_t end = 0;
};

// A comparison at t[p..] with its operator word not yet looked up. Throws for fewer than two
// words or an unknown metric word; nullopt when no number follows.
std::optional<FunctionRead> readFunction(std::string_view t, std::size_t p) {
    std::size_t op = skipWhite(t, p);
    std::size_t opEnd = wordEnd(t, op);
    std::size_t metric = skipWhite(t, opEnd);
    if (metric >= t.size())
        cannotParseFunction(t, p);
    std::size_t metricEnd = wordEnd(t, metric);
    std::string_view metricWord = t.substr(metric, metricEnd - metric);

    FunctionRead read;
    read.operatorWord = t.substr(op, opEnd - op);
    auto withDouble = [&](double (*accessor)(const Ch&)) {
        auto number = readNumber<double>(t, metricEnd);
        if (!number)
            return false;
        read.function.comparison = Comparison<double>{accessor, number->first};
        read.end = number->second;
        return true;
    };
    auto withInteger = [&](std::int64_t (*accessor)(const Ch&)) {
        auto number = readNumber<std::int64_t>(t, metricEnd);
        if (!number)
            return false;
        read.function.comparison = Comparison<std::int64_t>{accessor, number->first};
        read.end = number->second;
        return true;
    };
    bool ok = false;
    if (metricWord == "ee")
        ok = withDouble(ee);
    else if (metricWord == "k2")
        ok = withDouble(k2);
    else if (metricWord == "len")
        ok = withInteger(len);
    else if (metricWord == "ncount")
        ok = withInteger(ns);
    else if (metricWord == "tlen")
        ok = withInteger(tlen);
    else
        cannotParseFunction(t, p);
    if (!ok)
        return std::nullopt;
    return read;
}

// ---- Trees ----

// A comparison whose operator word is looked up once the whole text has been read.
struct PendingOperator {
    std::string_view word;
    FilterExpr* leaf;
};

void resolveOperators(const std::vector<PendingOperator>& pending) {
    for (const PendingOperator& p : pending)
        Access::setKind(*p.leaf, lookupO(p.word));
}

struct TreeRead {
    std::unique_ptr<FilterExpr> tree;
    std::size_t end = 0;
};

// A tree at t[p..]; the comparisons' operator words are appended to `pending` in text order.
std::optional<TreeRead> readTree(std::string_view t, std::size_t p,
                                 std::vector<PendingOperator>& pending) {
    enum class Open : std::uint8_t { Paren, AndLeft, AndRight, OrLeft, OrRight, Not };
    struct Frame {
        Open open;
        std::unique_ptr<FilterExpr> left;
    };
    std::vector<Frame> frames;
    for (;;) {
        // An expression begins here.
        p = skipWhite(t, p);
        if (p >= t.size())
            return std::nullopt;
        if (t[p] == '(') {
            frames.push_back({Open::Paren, nullptr});
            ++p;
            continue;
        }
        std::size_t end = wordEnd(t, p);
        std::string_view word = t.substr(p, end - p);
        p = end;
        if (word == "And") {
            frames.push_back({Open::AndLeft, nullptr});
            continue;
        }
        if (word == "Not") {
            frames.push_back({Open::Not, nullptr});
            continue;
        }
        if (word == "Or") {
            frames.push_back({Open::OrLeft, nullptr});
            continue;
        }
        if (word != "Func")
            return std::nullopt;
        std::optional<FunctionRead> read = readFunction(t, p);
        if (!read)
            return std::nullopt;
        std::unique_ptr<FilterExpr> done = Access::node(Kind::Func, read->function);
        pending.push_back({read->operatorWord, done.get()});
        p = read->end;

        // Close every construct that this expression completes.
        bool needOperand = false;
        while (!needOperand) {
            if (frames.empty())
                return TreeRead{std::move(done), p};
            Frame& top = frames.back();
            switch (top.open) {
            case Open::Paren:
                p = skipWhite(t, p);
                if (p >= t.size() || t[p] != ')')
                    return std::nullopt;
                ++p;
                frames.pop_back();
                break;
            case Open::AndLeft:
            case Open::OrLeft:
                top.open = top.open == Open::AndLeft ? Open::AndRight : Open::OrRight;
                top.left = std::move(done);
                needOperand = true;
                break;
            case Open::AndRight:
            case Open::OrRight:
                done = Access::node(top.open == Open::AndRight ? Kind::And : Kind::Or, {},
                                    std::move(top.left), std::move(done));
                frames.pop_back();
                break;
            case Open::Not:
                done = Access::node(Kind::Not, {}, std::move(done));
                frames.pop_back();
                break;
            }
        }
    }
}

template <class T, class ReadOne>
std::optional<std::pair<std::vector<T>, std::string_view>> readListOf(std::string_view t,
                                                                      ReadOne readOne) {
    std::size_t p = skipWhite(t, 0);
    if (p >= t.size() || t[p] != '[')
        return std::nullopt;
    std::vector<T> items;
    p = skipWhite(t, p + 1);
    if (p < t.size() && t[p] == ']')
        return std::pair{std::move(items), t.substr(p + 1)};
    for (;;) {
        std::optional<std::size_t> end = readOne(t, p, items);
        if (!end)
            return std::nullopt;
        p = skipWhite(t, *end);
        if (p < t.size() && t[p] == ',') {
            ++p;
            continue;
        }
        if (p < t.size() && t[p] == ']')
            return std::pair{std::move(items), t.substr(p + 1)};
        return std::nullopt;
    }
}

} // namespace

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t p = skipWhite(text, 0); p < text.size();) {
        std::size_t end = wordEnd(text, p);
        words.emplace_back(text.substr(p, end - p));
        p = skipWhite(text, end);
    }
    return words;
}

std::optional<double> readDoubleWord(std::string_view text) {
    auto number = readNumber<double>(text, 0);
    if (!number || skipWhite(text, number->second) != text.size())
        return std::nullopt;
    return number->first;
}

FilterFunction::Kind lookupO(std::string_view word) {
    if (word == "GT")
        return FilterFunction::Kind::GT;
    if (word == "LT")
        return FilterFunction::Kind::LT;
    ombris::fatal("FilterFunction must be either LT or GT, was " +
                  std::string(word.substr(0, messageLimit)));
}

FilterExpr parseFilterExpr(std::string_view text) {
    std::vector<PendingOperator> pending;
    std::optional<TreeRead> read = readTree(text, 0, pending);
    if (!read || skipWhite(text, read->end) != text.size())
        cannotParseExpression(text);
    resolveOperators(pending);
    return std::move(*read->tree);
}

template <>
std::optional<std::pair<FilterExpr, std::string_view>>
readsPrec<FilterExpr>(int, std::string_view text) {
    std::vector<PendingOperator> pending;
    std::optional<TreeRead> read = readTree(text, 0, pending);
    if (!read)
        return std::nullopt;
    resolveOperators(pending);
    return std::pair{std::move(*read->tree), text.substr(read->end)};
}

template <>
std::optional<std::pair<FilterFunction, std::string_view>>
readsPrec<FilterFunction>(int, std::string_view text) {
    std::optional<FunctionRead> read = readFunction(text, 0);
    if (!read)
        return std::nullopt;
    read->function.kind = lookupO(read->operatorWord);
    return std::pair{read->function, text.substr(read->end)};
}

template <>
std::optional<std::pair<std::vector<FilterExpr>, std::string_view>>
readList<FilterExpr>(std::string_view text) {
    std::vector<PendingOperator> pending;
    auto roots = readListOf<std::unique_ptr<FilterExpr>>(
        text,
        [&](std::string_view t, std::size_t p,
            std::vector<std::unique_ptr<FilterExpr>>& items) -> std::optional<std::size_t> {
            std::optional<TreeRead> read = readTree(t, p, pending);
            if (!read)
                return std::nullopt;
            items.push_back(std::move(read->tree));
            return read->end;
        });
    if (!roots)
        return std::nullopt;
    resolveOperators(pending);
    std::vector<FilterExpr> items;
    items.reserve(roots->first.size());
    for (std::unique_ptr<FilterExpr>& root : roots->first)
        items.push_back(std::move(*root));
    return std::pair{std::move(items), roots->second};
}

template <>
std::optional<std::pair<std::vector<FilterFunction>, std::string_view>>
readList<FilterFunction>(std::string_view text) {
    std::vector<std::string_view> words;
    auto result = readListOf<FilterFunction>(
        text,
        [&](std::string_view t, std::size_t p,
            std::vector<FilterFunction>& items) -> std::optional<std::size_t> {
            std::optional<FunctionRead> read = readFunction(t, p);
            if (!read)
                return std::nullopt;
            items.push_back(read->function);
            words.push_back(read->operatorWord);
            return read->end;
        });
    if (!result)
        return std::nullopt;
    for (std::size_t i = 0; i < words.size(); ++i)
        result->first[i].kind = lookupO(words[i]);
    return result;
}

} // namespace quellan
