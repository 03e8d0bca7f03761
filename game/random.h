#pragma once
// Utility's random helpers: the per-thread random source, and the shuffles and picks made with it
// (the level order, a random level, a chest's item). Utility's other helpers are in
// transform_helpers.h, color_helpers.h and math_helpers.h.

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace pinwood::Utility {

/// One generator per thread, seeded on first use from the clock and the thread's id.
std::mt19937& ThreadSafeRandom();
/// The seed the first use in a thread gets: ms since start × 31 + thread id, 32-bit wrapping.
uint32_t RandomSeed(uint32_t millisecondsSinceStart, uint32_t threadId);

/// In-place Fisher–Yates shuffle with the thread's generator.
template <class T>
void Shuffle(std::vector<T>& list) {
    auto& rng = ThreadSafeRandom();
    size_t n = list.size();
    while (n > 1) {
        const size_t k = std::uniform_int_distribution<size_t>(0, n - 1)(rng);
        --n;
        std::swap(list[k], list[n]);
    }
}
template <class T>
void SwapItems(std::vector<T>& list, size_t x, size_t y) {
    if (x != y) std::swap(list[x], list[y]);
}
/// A uniform pick; T{} (none or 0) for an empty list.
template <class T>
T GetRandom(const std::vector<T>& list) {
    if (list.empty()) return T{};
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(ThreadSafeRandom())];
}
float GetRandomValue(float min, float max);
/// Uniform integer in [min, max).
int RandomRange(int min, int max);

}  // namespace pinwood::Utility
