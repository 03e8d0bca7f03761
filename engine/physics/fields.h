/*
 * Reads vectors, numbers and flags out of JSON and writes vectors back. The readers take the
 * caller's current value as fallback, so a missing or mistyped field leaves a setting as it was
 * instead of throwing.
 */
#pragma once
// Internal to the physics folder: reading and writing template fields.

#include <nlohmann/json.hpp>

#include "engine/math.h"

namespace engine::physics_detail {

inline Vec3 ReadVec3(const nlohmann::ordered_json& j, Vec3 fallback) {
    // Two elements are enough: [1, 2] with a fallback z of 5 gives (1, 2, 5). Elements past the
    // third are dropped, but must still be numbers.
    if (!j.is_array() || j.size() < 2) return fallback;
    for (const auto& v : j)
        if (!v.is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : fallback.z};
}
inline Vec2 ReadVec2(const nlohmann::ordered_json& j, Vec2 fallback) {
    if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>()};
}
inline nlohmann::ordered_json WriteVec3(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline nlohmann::ordered_json WriteVec2(Vec2 v) {
    return {v.x, v.y};
}

/// fields[key] when it holds a T-compatible value, else fallback.
template <class T>
T ReadOr(const nlohmann::ordered_json& fields, const char* key, T fallback) {
    auto it = fields.find(key);
    if (it == fields.end()) return fallback;
    if constexpr (std::is_same_v<T, bool>)
        return it->is_boolean() ? it->get<bool>() : fallback;
    else
        return it->is_number() ? it->get<T>() : fallback;
}

}  // namespace engine::physics_detail
