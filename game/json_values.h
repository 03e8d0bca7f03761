#pragma once
// Colours and 2D points as the game's authored JSON writes them: [r, g, b] or [r, g, b, a] with
// channels in 0-1, and [x, y]. A value that is not such an array reads as the fallback.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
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

/// An integer field of a template: absent reads as the fallback, a number as nlohmann reads it (a
/// float's whole part). A number beyond an int throws std::out_of_range, as a value of another kind
/// throws nlohmann's error: the template loader logs either and skips the component's fields.
inline int IntField(const engine::Json& fields, const char* key, int fallback) {
    if (!fields.is_object()) return fields.value(key, fallback);  // nlohmann's refusal
    const auto it = fields.find(key);
    if (it == fields.end()) return fallback;
    bool fits = true;
    if (it->is_number_unsigned())
        fits = it->get<uint64_t>() <= uint64_t(INT_MAX);
    else if (it->is_number_integer())
        fits = it->get<int64_t>() >= INT_MIN && it->get<int64_t>() <= INT_MAX;
    else if (it->is_number_float())
        fits = it->get<double>() > double(INT_MIN) - 1.0 &&
               it->get<double>() < double(INT_MAX) + 1.0;  // NaN: no
    if (!fits) throw std::out_of_range(std::string("\"") + key + "\" is out of range: " + it->dump());
    return it->get<int>();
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
