#pragma once
// Meshes described in templates (the "mesh" field of a MeshRenderer), so a level or prefab file
// names its shapes instead of storing vertices:
//   {"primitive": "Quad", "size": [w, h]}
//   {"primitive": "RoundedQuad", "size": [w, h], "radius": r, "depth": d}
//   {"primitive": "Cylinder", "radius": r, "height": h, "segments": n}      (axis z)
//   {"polygon": [[x, y], ...], "depth": d}     an extruded outline (pieces, fixed parts)
//   {"paths": [[[x, y], ...], ...]}            flat rings, holes by even-odd (the outline)

#include <memory>

#include "engine/object.h"

namespace engine {
class Mesh;
}

namespace pinwood {

/// The most sides a cylinder is built with; a description asking for more gets this many.
inline constexpr int kMaxCylinderSegments = 1024;

/// A mesh from a description as above; null (and an error line for an unknown kind) when it
/// can't be built.
std::shared_ptr<engine::Mesh> BuildMesh(const engine::Json& description);

}  // namespace pinwood
