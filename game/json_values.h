#pragma once
// Colours and 2D points as the game's authored JSON writes them: [r, g, b] or [r, g, b, a] with
// channels in 0-1, and [x, y]. A value that is not such an array reads as the fallback.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace pinwood {

/// True when j is an array whose first `count` entries are numbers.
inline bool IsNumberArray(const engine::Json& j, size_t count) {
    if (!j.is_array() || j.size() < count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!j[i].is_number()) return false;
    return true;
}

inline engine::Color ColorFromJson(const engine::Json& j, engine::Color fallback) {
    if (!IsNumberArray(j, 3)) return fallback;
    const float alpha = j.size() > 3 && j[3].is_number() ? j[3].get<float>() : 1.0f;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), alpha};
}

inline engine::Vec2 Vec2FromJson(const engine::Json& j, engine::Vec2 fallback) {
    if (!IsNumberArray(j, 2)) return fallback;
    return {j[0].get<float>(), j[1].get<float>()};
}

/// A list of [x, y] points; entries that are not points read as (0, 0).
inline std::vector<engine::Vec2> PointsFromJson(const engine::Json& j) {
    std::vector<engine::Vec2> points;
    if (!j.is_array()) return points;
    points.reserve(j.size());
    for (const auto& p : j) points.push_back(Vec2FromJson(p, {}));
    return points;
}

}  // namespace pinwood
