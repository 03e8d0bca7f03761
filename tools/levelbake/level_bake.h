#pragma once
// The level authoring run, done by the build instead of a designer: builds a level's objects
// from levelgen's level data ("LevelData/{id}"), runs LevelData's authoring operations (component
// set-up, correct places, scattering, start places) and describes the result as the template
// "Levels/{id}".

#include <string>
#include <vector>

#include "engine/object.h"

namespace pinwood {

/// The level object in its scattered start state, ready to describe; null (with the reason)
/// when the data can't be read.
engine::GameObject* BuildLevelObject(const engine::Json& levelData, std::string* why = nullptr);
/// The template of a level; null JSON when the data can't be read.
engine::Json BakeLevelTemplate(const engine::Json& levelData, std::string* why = nullptr);
/// Boxes (x, y centre and size; local to the piece's pin) approximating a polygon from inside:
/// a grid of `perEdge` cells along each side of its bounding box, rows merged into runs.
struct PlanarBox {
    float x, y, w, h;
};
std::vector<PlanarBox> BoxesInside(const std::vector<engine::Vec2>& polygon, int perEdge = 20);

}  // namespace pinwood
