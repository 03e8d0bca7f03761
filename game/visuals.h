#pragma once
// Small presentation pieces: the board outline's collider paths (ColliderCreator), the
// background's wood wallpaper (BackgroundActor) and the particle manager's singleton.

#include <vector>

#include "engine/object.h"
#include "game/scene_singleton.h"

namespace engine {
class PolygonCollider2D;
}

namespace pinwood {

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

class BackgroundActor : public engine::Behaviour {
  public:
    void Start() override;
};

class ParticleManager : public SceneSingleton<ParticleManager> {};

}  // namespace pinwood
