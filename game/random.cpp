/*
 * Supplies random numbers from one generator per thread: both range helpers draw from it, and a
 * thread's first draw builds and seeds it.
 */
#include "game/random.h"

#include <chrono>
#include <functional>
#include <thread>

namespace pinwood::Utility {

uint32_t RandomSeed(uint32_t millisecondsSinceStart, uint32_t threadId) {
    return millisecondsSinceStart * 31u + threadId;  // unsigned, so it wraps at 32 bits
}

// Being thread_local, the generator needs no lock, provided that no thread hands its reference to
// another.
std::mt19937& ThreadSafeRandom() {
    thread_local std::mt19937 rng = [] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        const auto tid = std::hash<std::thread::id>{}(std::this_thread::get_id());
        return std::mt19937(RandomSeed(static_cast<uint32_t>(ms), static_cast<uint32_t>(tid)));
    }();
    return rng;
}

float GetRandomValue(float min, float max) {
    // The negated test also catches a NaN bound, which would otherwise reach a distribution that
    // needs ordered limits.
    if (!(min < max)) return min;
    return std::uniform_real_distribution<float>(min, max)(ThreadSafeRandom());
}

int RandomRange(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both of its ends, hence max - 1: (0, 3) yields 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, max - 1)(ThreadSafeRandom());
}

}  // namespace pinwood::Utility
