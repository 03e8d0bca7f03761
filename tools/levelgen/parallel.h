#pragma once
// Runs independent jobs on a few threads. Each job writes only its own outputs, so the result
// does not depend on which thread ran what.

#include <functional>
#include <vector>

namespace levelgen {

/// Runs every job; threads = 0 means one per hardware thread.
void RunParallel(const std::vector<std::function<void()>>& jobs, int threads);

}  // namespace levelgen
