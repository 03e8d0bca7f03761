#pragma once
// The outline of a level's picture, drawn behind the pieces; hidden by the win and in hard mode.

#include "engine/object.h"

namespace engine {
class MeshRenderer;
}

namespace pinwood {

class OutlineActor : public engine::Behaviour {
  public:
    engine::Ref<engine::MeshRenderer> MeshRenderer;
    void Awake() override;
    /// Authoring: name the outline material.
    void SetUpComponents();
};

}  // namespace pinwood
