#pragma once
// A piece of the picture: it hangs on a hinge through its pin, compares itself with its correct
// place every frame and snaps there when close enough. Its pin (PinActor) is made on its first
// frame; a grabbed piece is pulled by the driven body (MoverActor).

#include <memory>

#include "engine/object.h"
#include "game/transform_model.h"

namespace engine {
class HingeJoint;
class Material;
class MeshRenderer;
class RigidBody;
}  // namespace engine

namespace pinwood {

class PinActor;

class PieceActor : public engine::Behaviour {
  public:
    int32_t Id = 0;
    bool IsSnapped = false;
    engine::Ref<PieceActor> DependentPiece;
    engine::Ref<engine::RigidBody> Rigidbody3D;
    TransformModel CorrectTransform;
    TransformModel StartTransform;
    engine::Ref<engine::HingeJoint> Hinge;

    void Awake() override;
    void Update() override;

    /// True when the piece lies strictly within both tolerances of its correct place. Pure
    /// arithmetic: called every frame for every piece.
    static bool IsWithinTolerance(engine::Vec3 position, float eulerZ, const TransformModel& correct,
                                  float positionTolerance, float rotationTolerance);
    /// Degrees between two z angles, the short way round.
    static float AngleError(float correctZ, float currentZ);

    void ControlSelf();
    void Snap();
    void OnDragStart();
    void OnDeselect();
    void SetUpComponents();
    PinActor* Pin() const { return _pin.Get(); }

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;

  private:
    /// A piece riding on this one (its pin hinged to this body) has its pin put exactly on its
    /// place as this one snaps, and from then on held there by the world. A hinge to the snapped
    /// body would only pull the pin over bit by bit, and let it wander a few millimetres while the
    /// rider turns fast; a hinge to the world is held exactly on its pin.
    void SettleRiders();
    /// Where the pin's back goes: in front of the nearest front face among the level's pieces.
    float FrontOfPieces() const;
    void SetMaterial(const std::shared_ptr<engine::Material>& material);
    void ApplyMarketingColor();
    engine::Ref<PinActor> _pin;
    engine::Ref<engine::MeshRenderer> _meshRenderer;
};

}  // namespace pinwood
