// Grammar (white space: bytes 0x09-0x0D, 0x20, 0xA0; a word: a maximal run of other bytes):
//
//   expr     := "(" expr ")" | "And" expr expr | "Or" expr expr | "Not" expr | "Func" function
//   function := operator-word metric-word number
//   number   := "(" number ")" | ["-"] literal
//   literal  := digits ["." digits] [("e" | "E") ["+" | "-"] digits]
//             | "0x" hex-digits | "0o" octal-digits | "NaN" | "Infinity"
//
// "(" is a token of its own; a keyword is a whole word. White space may stand between any two
// tokens, and inside a number between "-" and the literal and around its parentheses. Operator
// words are looked up only after the whole text has been read, in text order.
//
// Input may nest to any depth, so parsing, evaluation, printing, comparison and destruction all
// use explicit stacks.

#include "FilterExpr.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

#include "Ombris/Sequence/Fatal.hpp"

namespace quellan {

namespace detail {
struct FilterExprAccess {
    static std::unique_ptr<FilterExpr> node(FilterExpr::Kind kind, FilterFunction function,
                                            std::unique_ptr<FilterExpr> left = nullptr,
                                            std::unique_ptr<FilterExpr> right = nullptr) {
        return std::unique_ptr<FilterExpr>(
            new FilterExpr(kind, function, std::move(left), std::move(right)));
    }
    static FilterExpr value(FilterExpr::Kind kind, FilterFunction function,
                            std::unique_ptr<FilterExpr> left, std::unique_ptr<FilterExpr> right) {
        return FilterExpr(kind, function, std::move(left), std::move(right));
    }
    static void setKind(FilterExpr& leaf, FilterFunction::Kind kind) { leaf.function_.kind = kind; }
};
} // namespace detail

using Access = detail::FilterExprAccess;
using Kind = FilterExpr::Kind;

namespace {

constexpr std::size_t messageLimit = 100;

bool isWhite(char c) {
    auto b = static_cast<unsigned char>(c);
    return b == 0x20 || (b >= 0x09 && b <= 0x0D) || b == 0xA0;
}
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
template <class Pred> std::size_t runEnd(std::string_view t, std::size_t p, Pred pred) {
    while (p < t.size() && pred(t[p]))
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

struct Literal {
    enum class Form { Decimal, Hex, Octal, NaN, Infinity };
    Form form = Form::Decimal;
    std::string_view text;  // the whole literal
    std::string_view whole; // decimal: integer digits; hex, octal: the digits
    std::string_view fraction;
    std::string_view exponent; // digits only
    bool negativeExponent = false;
};

std::optional<Literal> lexLiteral(std::string_view t, std::size_t p, bool withWords) {
    Literal lit;
    const std::size_t start = p;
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
    if (p + 1 < t.size() && t[p] == '.' && isDigit(t[p + 1])) {
        end = runEnd(t, p + 1, isDigit);
        lit.fraction = t.substr(p + 1, end - p - 1);
        p = end;
    }
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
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

// The value of a digit string, saturated at `cap`.
std::int64_t saturatedValue(std::string_view digits, std::int64_t cap) {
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
    return (c | 0x20) - 'a' + 10;
}

// The exact integer reduced to 64 bits by wrapping; no integer when it has a fraction or a
// negative exponent.
std::optional<std::int64_t> integerValue(const Literal& lit) {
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

// The hexadecimal digits of the same number as the octal digits.
std::string octalToHex(std::string_view octal) {
    std::string hex;
    unsigned acc = 0;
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

// The nearest double.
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
            if (f == std::string_view::npos)
                return 0.0;
            magnitude = -static_cast<std::int64_t>(f);
        }
        std::int64_t exponent = saturatedValue(lit.exponent, std::int64_t{1} << 40);
        magnitude += lit.negativeExponent ? -exponent : exponent;
        return magnitude > 0 ? infinity : 0.0;
    }
    }
    return v;
}

template <class T> std::optional<T> literalValue(const Literal& lit) {
    if constexpr (std::is_same_v<T, double>)
        return doubleValue(lit);
    else
        return integerValue(lit);
}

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

// A stack that lives in place up to N entries and spills to the heap beyond.
template <class T, std::size_t N> class SmallStack {
public:
    bool empty() const { return size_ == 0; }
    void push(T value) {
        if (size_ < N)
            local_[size_] = value;
        else
            spill_.push_back(value);
        ++size_;
    }
    T& back() { return size_ <= N ? local_[size_ - 1] : spill_.back(); }
    void pop() {
        if (size_ > N)
            spill_.pop_back();
        --size_;
    }

private:
    std::array<T, N> local_;
    std::vector<T> spill_;
    std::size_t size_ = 0;
};

FilterFunction comparison(FilterFunction::Kind kind, auto metric, auto threshold) {
    FilterFunction f;
    f.kind = kind;
    f.comparison = Comparison<decltype(threshold)>{metric, threshold};
    return f;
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

// ---- Public interface ----

FilterFunction LT(std::int64_t (*metric)(const Ch&), std::int64_t threshold) {
    return comparison(FilterFunction::Kind::LT, metric, threshold);
}
FilterFunction LT(double (*metric)(const Ch&), double threshold) {
    return comparison(FilterFunction::Kind::LT, metric, threshold);
}
FilterFunction GT(std::int64_t (*metric)(const Ch&), std::int64_t threshold) {
    return comparison(FilterFunction::Kind::GT, metric, threshold);
}
FilterFunction GT(double (*metric)(const Ch&), double threshold) {
    return comparison(FilterFunction::Kind::GT, metric, threshold);
}

FilterExpr::FilterExpr(Kind kind, FilterFunction function, std::unique_ptr<FilterExpr> left,
                       std::unique_ptr<FilterExpr> right)
    : kind_(kind), function_(function), left_(std::move(left)), right_(std::move(right)) {}

FilterExpr::~FilterExpr() {
    if (!left_ && !right_)
        return;
    // Detach the children before a node goes, so no destructor ever recurses.
    std::vector<std::unique_ptr<FilterExpr>> pending;
    if (left_)
        pending.push_back(std::move(left_));
    if (right_)
        pending.push_back(std::move(right_));
    while (!pending.empty()) {
        std::unique_ptr<FilterExpr> node = std::move(pending.back());
        pending.pop_back();
        if (node->left_)
            pending.push_back(std::move(node->left_));
        if (node->right_)
            pending.push_back(std::move(node->right_));
    }
}

bool operator==(const FilterExpr& a, const FilterExpr& b) {
    std::vector<std::pair<const FilterExpr*, const FilterExpr*>> pending{{&a, &b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x->kind_ != y->kind_)
            return false;
        if (x->kind_ == Kind::Func && !(x->function_ == y->function_))
            return false;
        if (x->left_)
            pending.emplace_back(x->left_.get(), y->left_.get());
        if (x->right_)
            pending.emplace_back(x->right_.get(), y->right_.get());
    }
    return true;
}

FilterExpr Func(FilterFunction function) {
    return Access::value(Kind::Func, function, nullptr, nullptr);
}
FilterExpr And(FilterExpr left, FilterExpr right) {
    return Access::value(Kind::And, {}, std::make_unique<FilterExpr>(std::move(left)),
                         std::make_unique<FilterExpr>(std::move(right)));
}
FilterExpr Or(FilterExpr left, FilterExpr right) {
    return Access::value(Kind::Or, {}, std::make_unique<FilterExpr>(std::move(left)),
                         std::make_unique<FilterExpr>(std::move(right)));
}
FilterExpr Not(FilterExpr operand) {
    return Access::value(Kind::Not, {}, std::make_unique<FilterExpr>(std::move(operand)), nullptr);
}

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

bool eval(const FilterFunction& function, const Ch& ch) {
    return std::visit(
        [&](const auto& c) {
            auto value = c.metric(ch);
            return function.kind == FilterFunction::Kind::LT ? value < c.threshold
                                                             : value > c.threshold;
        },
        function.comparison);
}

bool apply(const FilterExpr& expr, const Ch& ch) {
    // Nodes whose operand is being evaluated; for And and Or, whether it is the right one.
    struct Frame {
        const FilterExpr* node;
        bool inRight;
    };
    SmallStack<Frame, 32> frames;
    const FilterExpr* node = &expr;
    for (;;) {
        while (node->kind() != Kind::Func) {
            frames.push({node, false});
            node = &node->left();
        }
        bool value = eval(node->function(), ch);
        for (;;) {
            if (frames.empty())
                return value;
            Frame& top = frames.back();
            Kind kind = top.node->kind();
            if (kind == Kind::Not) {
                value = !value;
            } else if (!top.inRight && value == (kind == Kind::And)) {
                // The left operand does not decide: the right one is the result.
                top.inRight = true;
                node = &top.node->right();
                break;
            }
            frames.pop();
        }
    }
}

std::string showsPrec(int, const FilterFunction&, std::string_view rest) {
    return "<filterfunction>" + std::string(rest);
}
std::string show(const FilterFunction& function) {
    return showsPrec(0, function, "");
}

std::string showList(const std::vector<FilterFunction>& functions, std::string_view rest) {
    std::string out = "[";
    for (std::size_t i = 0; i < functions.size(); ++i) {
        if (i > 0)
            out += ',';
        out += show(functions[i]);
    }
    out += ']';
    out += rest;
    return out;
}

std::string showsPrec(int precedence, const FilterExpr& expr, std::string_view rest) {
    // A tree to print at a precedence, or (node null) a text to append.
    struct Item {
        const FilterExpr* node;
        int precedence;
        const char* text;
    };
    std::string out;
    std::vector<Item> todo{{&expr, precedence, nullptr}};
    while (!todo.empty()) {
        Item item = todo.back();
        todo.pop_back();
        if (!item.node) {
            out += item.text;
            continue;
        }
        if (item.precedence >= 11) {
            out += '(';
            todo.push_back({nullptr, 0, ")"});
        }
        const FilterExpr& e = *item.node;
        switch (e.kind()) {
        case Kind::Func:
            out += "Func <filterfunction>";
            break;
        case Kind::And:
        case Kind::Or:
            out += e.kind() == Kind::And ? "And " : "Or ";
            todo.push_back({&e.right(), 11, nullptr});
            todo.push_back({nullptr, 0, " "});
            todo.push_back({&e.left(), 11, nullptr});
            break;
        case Kind::Not:
            out += "Not ";
            todo.push_back({&e.left(), 11, nullptr});
            break;
        }
    }
    out += rest;
    return out;
}

std::string show(const FilterExpr& expr) {
    return showsPrec(0, expr, "");
}

std::string showList(const std::vector<FilterExpr>& exprs, std::string_view rest) {
    std::string out = "[";
    for (std::size_t i = 0; i < exprs.size(); ++i) {
        if (i > 0)
            out += ',';
        out += show(exprs[i]);
    }
    out += ']';
    out += rest;
    return out;
}

} // namespace quellan
