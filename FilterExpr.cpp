// Input may nest to any depth, so evaluation, printing, comparison and destruction all use
// explicit stacks.

#include "FilterExpr.hpp"

#include <array>
#include <cstddef>

#include "FilterExpr/Tree.hpp"

namespace quellan {

using Access = detail::FilterExprAccess;
using Kind = FilterExpr::Kind;

namespace {

// A stack that lives in place up to N entries and spills to the heap beyond.
template <class T, std::size_t N> class SmallStack {
public:
    bool empty() const { return size_ == 0; }
    // Entries with an index below N stay in local_ and later ones go to spill_, so spill_ holds
    // size_ - N entries once size_ exceeds N. This test runs before size_ grows, while back() and
    // pop() test the grown size: with N = 32 the 33rd push sees 32 and spills, and the matching
    // pop sees 33 and takes it from spill_.
    void push(T value) {
        if (size_ < N)
            local_[size_] = value;
        else
            spill_.push_back(value);
        ++size_;
    }
    // The stack must not be empty. The reference holds only until the next push or pop.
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

// The type of `threshold` picks the variant alternative, and `metric` must return that same type,
// so each LT and GT overload keeps its own domain.
FilterFunction comparison(FilterFunction::Kind kind, auto metric, auto threshold) {
    FilterFunction f;
    f.kind = kind;
    f.comparison = Comparison<decltype(threshold)>{metric, threshold};
    return f;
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
    // Nodes detached by the loop below leave here, since their operands have been moved out before
    // they are destroyed.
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
        // Equal kinds imply the same operands on both sides, so the pushes below test only x for
        // null. This needs trees without moved-from nodes, whose operands are gone.
        if (x->kind_ != y->kind_)
            return false;
        // Metrics compare by function address and thresholds by value, so a NaN threshold makes a
        // tree unequal even to itself.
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
// Operands are taken by value and moved into heap nodes; as trees cannot be copied, callers hand
// over ownership. The empty function is a filler that comparison skips for this kind.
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

bool eval(const FilterFunction& function, const Ch& ch) {
    return std::visit(
        [&](const auto& c) {
            // The metric and the threshold have the same type here, so large integers are compared
            // exactly, without a detour through double.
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
    // One frame is kept for each operator between the root and the current node, so up to 32
    // nested operators need no heap memory.
    SmallStack<Frame, 32> frames;
    const FilterExpr* node = &expr;
    for (;;) {
        // Descend to the leftmost comparison, leaving every operator passed on the stack with its
        // left operand under way.
        while (node->kind() != Kind::Func) {
            frames.push({node, false});
            node = &node->left();
        }
        bool value = eval(node->function(), ch);
        // Carry the value upwards until an And or Or needs its right operand or the root is done.
        // For And(Not(A), B) with A true, Not turns the value to false, And is decided by it, and
        // B is never computed.
        for (;;) {
            if (frames.empty())
                return value;
            Frame& top = frames.back();
            // A left value leaves the result open when it is true under And or false under Or,
            // which is what comparing it with (kind == And) tests.
            Kind kind = top.node->kind();
            if (kind == Kind::Not) {
                value = !value;
            } else if (!top.inRight && value == (kind == Kind::And)) {
                // The left operand does not decide: the right one is the result.
                top.inRight = true;
                node = &top.node->right();
                break;
            }
            // The operator is finished: Not has flipped the value, and And or Or passes on the
            // value of its last evaluated operand unchanged.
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
        // The closing parenthesis is pushed before the operands, so it comes off the stack after
        // all their text.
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
            // The last item pushed is printed first, hence right operand, blank, left operand.
            // Operands at 11 get parentheses even when they are plain comparisons, as in "Not
            // (Func <filterfunction>)".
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
        // Elements print at precedence 0, so they have no outer parentheses; an empty list gives
        // "[]".
        out += show(exprs[i]);
    }
    out += ']';
    out += rest;
    return out;
}

} // namespace quellan
