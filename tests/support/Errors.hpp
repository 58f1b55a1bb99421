#pragma once
// Catching the library's fatal errors in tests.

#include <string>

#include "Ombris/Sequence/Fatal.hpp"

namespace testsupport {

// The message of the FatalError that f throws, or "(no error)" when it throws none.
template <class F> std::string errorOf(F&& f) {
    try {
        f();
    } catch (const ombris::FatalError& e) {
        return e.message();
    }
    return "(no error)";
}

} // namespace testsupport
