#pragma once
// The board outline's 2D collider: the boundary loops of the object's mesh become the paths of
// a polygon collider when the object starts.

#include <cstdint>
#include <vector>

#include "engine/object.h"

namespace engine {
class PolygonCollider2D;
}

namespace pinwood {

/// A triangle edge, in the direction of the triangle that produced it.
struct Edge {
    int32_t vert1 = 0;
    int32_t vert2 = 0;
};

class ColliderCreator : public engine::Behaviour {
  public:
    void Start() override;
    /// Boundary loops of a triangle mesh as closed paths (x, y of the vertices), one per loop.
    static std::vector<std::vector<engine::Vec2>> BoundaryPaths(const std::vector<engine::Vec3>& vertices,
                                                                const std::vector<uint32_t>& triangles);
    int currentPathIndex = 0;
    engine::Ref<engine::PolygonCollider2D> polygonCollider;
};

}  // namespace pinwood
