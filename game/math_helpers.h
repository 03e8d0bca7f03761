#pragma once
// Utility's value helpers: a vector with one component replaced, and rounding to a step.

#include <cmath>

#include "engine/math.h"

namespace pinwood::Utility {

inline engine::Vec3 SetX(engine::Vec3 v, float x) {
    return {x, v.y, v.z};
}
inline engine::Vec3 SetY(engine::Vec3 v, float y) {
    return {v.x, y, v.z};
}
inline engine::Vec3 SetZ(engine::Vec3 v, float z) {
    return {v.x, v.y, z};
}
inline engine::Vec2 SetX(engine::Vec2 v, float x) {
    return {x, v.y};
}
inline engine::Vec2 SetY(engine::Vec2 v, float y) {
    return {v.x, y};
}

/// value / step rounded half to even, times step.
inline float RoundToN(float value, float step) {
    return std::nearbyint(value / step) * step;  // default rounding mode: halves to even
}

}  // namespace pinwood::Utility
