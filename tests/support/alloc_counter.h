#pragma once
// Counts heap allocations. A binary opts in by linking the target pinwood_alloc_counter, which
// replaces the global operator new (alloc_counter.cpp); only then do these link. Counting is on
// from the start.

namespace pinwood_test {

/// Allocations seen so far (while counting is on).
long long Allocations();
void SetCounting(bool on);
/// Counts one allocation made past operator new (an allocator hook such as Bullet's).
void CountAllocation();

}  // namespace pinwood_test
