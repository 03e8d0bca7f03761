#pragma once
// A fixed part of a level, which never moves: a kinematic body with a mesh collider, on the
// snapped pieces' layer and in their wood.

#include "engine/object.h"

namespace pinwood {

class StaticActor : public engine::Behaviour {
  public:
    void Awake() override;
    /// Authoring: add the body and the collider, name the snapped material, take the layer.
    void SetUpComponents();
};

}  // namespace pinwood
