// The allocation counter: the global operator new and delete, replaced for the whole binary that
// links this object (target pinwood_alloc_counter).

#include "tests/support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace pinwood_test {

namespace {
std::atomic<long long> gAllocations{0};
std::atomic<bool> gCounting{true};
}  // namespace

long long Allocations() {
    return gAllocations.load(std::memory_order_relaxed);
}
void SetCounting(bool on) {
    gCounting.store(on, std::memory_order_relaxed);
}
void CountAllocation() {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace pinwood_test

// GCC sees operator new and free as a mismatched pair; here they are matched on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    pinwood_test::CountAllocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The nothrow forms too, or a sanitizer's own nothrow new would be paired with our free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    pinwood_test::CountAllocation();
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
