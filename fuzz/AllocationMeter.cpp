/*
 * Replaces the global operator new and delete to track how many heap bytes are live and the
 * highest that count has been. AllocationMeter notes the live count when it starts, and peak
 * reports the rise above it.
 */
#include "fuzz/AllocationMeter.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Process-wide by nature: operator new has no other place to count in.
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> highest{0};

void* allocate(std::size_t n) {
    // malloc(0) may return null, which would be taken for running out of memory.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p)
        throw std::bad_alloc();
    std::int64_t now = live += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t seen = highest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once the mark is at least now, whichever
    // thread raised it.
    while (now > seen && !highest.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void release(void* p) noexcept {
    if (!p)
        return;
    // Must be read before free, and by the same measure as in allocate, or the count would drift.
    live -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

namespace fuzzsupport {

AllocationMeter::AllocationMeter() : base_(live.load()) {
    // The mark is shared, so starting another meter resets it for one already running.
    highest.store(base_);
}

std::int64_t AllocationMeter::peak() const {
    return highest.load() - base_;
}

} // namespace fuzzsupport

void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
