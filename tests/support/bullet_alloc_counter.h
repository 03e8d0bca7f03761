#pragma once
// Bullet allocates through its own hook, not operator new: including this header routes that hook
// through the allocation counter too (link pinwood_alloc_counter). It is installed before main, so
// everything Bullet ever takes goes back through the matching free. For binaries that link Bullet
// (through engine_physics); Bullet's own headers stay private to engine_physics otherwise.

#include <bullet/LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdlib>

#include "tests/support/alloc_counter.h"

namespace pinwood_test {

inline const bool kBulletAllocationsCounted = [] {
    btAlignedAllocSetCustom(
        [](size_t size) -> void* {
            CountAllocation();
            return std::malloc(size);
        },
        [](void* p) { std::free(p); });
    btAlignedAllocSetCustomAligned(
        [](size_t size, int alignment) -> void* {
            CountAllocation();
            const size_t a = size_t(alignment);
            return std::aligned_alloc(a, (size + a - 1) & ~(a - 1));
        },
        [](void* p) { std::free(p); });
    return true;
}();

}  // namespace pinwood_test
