#pragma once
// Shared helpers of the gameplay: shuffles and random picks on a per-thread generator, vector
// component setters, safe destruction, colour and rounding helpers.

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/math.h"

namespace engine {
class Component;
class Transform;
}  // namespace engine

namespace pinwood {

class Utility {
  public:
    /// One generator per thread, seeded on first use from the clock and the thread's id.
    static std::mt19937& ThreadSafeRandom();
    /// The seed the first use in a thread gets: ms since start × 31 + thread id, 32-bit wrapping.
    static uint32_t RandomSeed(uint32_t millisecondsSinceStart, uint32_t threadId);

    template <class T>
    static void Shuffle(std::vector<T>& list) {
        auto& rng = ThreadSafeRandom();
        size_t n = list.size();
        while (n > 1) {
            const size_t k = std::uniform_int_distribution<size_t>(0, n - 1)(rng);
            --n;
            std::swap(list[k], list[n]);
        }
    }
    template <class T>
    static void SwapItems(std::vector<T>& list, size_t x, size_t y) {
        if (x != y) std::swap(list[x], list[y]);
    }
    /// A uniform pick; T{} (none or 0) for an empty list.
    template <class T>
    static T GetRandom(const std::vector<T>& list) {
        if (list.empty()) return T{};
        return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(ThreadSafeRandom())];
    }
    static float GetRandomValue(float min, float max);
    /// Uniform integer in [min, max).
    static int RandomRange(int min, int max);

    static engine::Vec3 SetX(engine::Vec3 v, float x) { return {x, v.y, v.z}; }
    static engine::Vec3 SetY(engine::Vec3 v, float y) { return {v.x, y, v.z}; }
    static engine::Vec3 SetZ(engine::Vec3 v, float z) { return {v.x, v.y, z}; }
    static engine::Vec2 SetX(engine::Vec2 v, float x) { return {x, v.y}; }
    static engine::Vec2 SetY(engine::Vec2 v, float y) { return {v.x, y}; }

    /// Destroy the component's whole object now (not at the end of the frame); nothing for null.
    static void SafeDestroy(engine::Component* component);
    /// Scale about a pivot in the parent's space.
    static void ScaleAround(engine::Transform* target, engine::Vec3 pivot, engine::Vec3 newScale);
    static engine::Color ChangeColorBrightness(engine::Color color, float factor);
    /// value / step rounded half to even, times step.
    static float RoundToN(float value, float step);
};

}  // namespace pinwood
