#pragma once
// Node construction for the module's own sources: the tree's constructor is private, and the
// parser sets a comparison's kind only once every operator word has been read.

#include <memory>
#include <utility>

#include "FilterExpr.hpp"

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

} // namespace quellan
