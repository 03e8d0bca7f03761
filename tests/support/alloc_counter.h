#pragma once
// Counts heap allocations by replacing the global operator new. Include this header in exactly
// one source file of a test or benchmark binary; read the count with pinwood_test::Allocations().

#include <atomic>
#include <cstdlib>
#include <new>

namespace pinwood_test {
inline std::atomic<long long> gAllocations{0};
inline std::atomic<bool> gCounting{true};
/// Allocations seen so far (while counting is on).
inline long long Allocations() {
    return gAllocations.load(std::memory_order_relaxed);
}
inline void SetCounting(bool on) {
    gCounting.store(on, std::memory_order_relaxed);
}
}  // namespace pinwood_test

// GCC sees operator new and free as a mismatched pair; here they are matched on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (pinwood_test::gCounting.load(std::memory_order_relaxed))
        pinwood_test::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The nothrow forms too, or a sanitizer's own nothrow new would be paired with our free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (pinwood_test::gCounting.load(std::memory_order_relaxed))
        pinwood_test::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
