#pragma once
// Helpers for the sequence-record tests: chunked strings and caught fatal errors.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/Fatal.hpp"
#include "tests/support/Errors.hpp"

namespace seqtest {

// `text` cut into pieces of the given sizes, the rest in a last piece.
inline ombris::Chunks cut(std::string_view text, std::initializer_list<std::int64_t> sizes = {}) {
    ombris::Bytes all = ombris::Bytes::fromString(text);
    ombris::Chunks c;
    std::int64_t at = 0;
    for (std::int64_t n : sizes) {
        c.append(all.slice(at, n));
        at += n;
    }
    c.append(all.drop(at));
    return c;
}

// `text` cut into one-byte pieces.
inline ombris::Chunks bytewise(std::string_view text) {
    ombris::Bytes all = ombris::Bytes::fromString(text);
    ombris::Chunks c;
    for (std::int64_t i = 0; i < all.size(); ++i)
        c.append(all.slice(i, 1));
    return c;
}

using testsupport::errorOf;

} // namespace seqtest
