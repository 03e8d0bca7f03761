#pragma once
// The driven body that pulls a grabbed piece: the player controller hinges it to the touched
// point of the piece and pushes it toward the finger.

#include "engine/object.h"

namespace engine {
class HingeJoint;
class RigidBody;
}  // namespace engine

namespace pinwood {

class MoverActor : public engine::Behaviour {
  public:
    engine::Ref<engine::HingeJoint> Hinge;
    engine::Ref<engine::RigidBody> Rigidbody;
    void Awake() override;
    /// Let go of whatever the driven body holds.
    void ResetActor();
};

}  // namespace pinwood
