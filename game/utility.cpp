/*
 * Gathers small static helpers for random numbers, scene objects, colour brightness and rounding.
 * The random functions draw from one generator per thread, seeded at that thread's first use, so
 * they need no lock. The other helpers keep no state between calls.
 */
#include "game/utility.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/object.h"

namespace pinwood {

uint32_t Utility::RandomSeed(uint32_t millisecondsSinceStart, uint32_t threadId) {
    return millisecondsSinceStart * 31u + threadId;  // unsigned: wraps as the 32-bit original does
}

std::mt19937& Utility::ThreadSafeRandom() {
    thread_local std::mt19937 rng = [] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        // The thread id goes into the seed because two threads may start within the same
        // millisecond.
        const auto tid = std::hash<std::thread::id>{}(std::this_thread::get_id());
        return std::mt19937(RandomSeed(static_cast<uint32_t>(ms), static_cast<uint32_t>(tid)));
    }();
    return rng;
}

float Utility::GetRandomValue(float min, float max) {
    // Written as a negation so that a NaN bound also returns min and does not reach the
    // distribution.
    if (!(min < max)) return min;
    return std::uniform_real_distribution<float>(min, max)(ThreadSafeRandom());
}

int Utility::RandomRange(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, hence max - 1: RandomRange(0, 3) yields 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, max - 1)(ThreadSafeRandom());
}

void Utility::SafeDestroy(engine::Component* component) {
    if (component && component->gameObject()) engine::DestroyImmediate(component->gameObject());
}

void Utility::ScaleAround(engine::Transform* target, engine::Vec3 pivot, engine::Vec3 newScale) {
    const float current = target->LocalScale().x;
    const float ratio = current != 0 ? newScale.x / current : 1.0f;
    // At ratio 1.5, a point 4 units from the pivot ends up 6 units away.
    target->SetLocalPosition(pivot + (target->LocalPosition() - pivot) * ratio);
    target->SetLocalScale(newScale);
}

engine::Color Utility::ChangeColorBrightness(engine::Color color, float factor) {
    auto channel = [factor](float c01) {
        const float c = c01 * 255.0f;
        // Positive factors blend towards white, negative ones towards black: a channel of 100
        // becomes 177.5 at 0.5 and 50 at -0.5.
        return (factor >= 0 ? c + (255.0f - c) * factor : c * (1.0f + factor)) / 255.0f;
    };
    return {channel(color.r), channel(color.g), channel(color.b), 1.0f};
}

float Utility::RoundToN(float value, float step) {
    // With step 0.5, 1.3 becomes 2.6 steps, rounds to 3 and returns 1.5.
    return std::nearbyint(value / step) * step;  // default rounding mode: halves to even
}

}  // namespace pinwood
