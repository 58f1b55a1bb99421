#pragma once
// Measures the memory that code takes through operator new while a meter exists. Linking
// this library replaces the global operator new and delete of the program.

#include <cstdint>

namespace fuzzsupport {

// The highest number of bytes held through operator new, above what was held when the
// meter was made, since then. One meter at a time.
class AllocationMeter {
public:
    AllocationMeter();
    std::int64_t peak() const;

private:
    std::int64_t base_;
};

} // namespace fuzzsupport
