#pragma once
// Pieces and their pins: each piece hangs on a hinge through its pin, compares itself with its
// correct place every frame and snaps there when close enough. Also the driven body that pulls a
// grabbed piece (MoverActor), fixed parts (StaticActor) and the outline (OutlineActor).

#include <memory>

#include "engine/object.h"
#include "game/level_data.h"

namespace engine {
class HingeJoint;
class Material;
class MeshRenderer;
class ParticleSystem;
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
    void SetMaterial(const std::shared_ptr<engine::Material>& material);
    void ApplyMarketingColor();
    engine::Ref<PinActor> _pin;
    engine::Ref<engine::MeshRenderer> _meshRenderer;
};

class PinActor : public engine::Behaviour {
  public:
    engine::Ref<engine::ParticleSystem> LaunchParticle;
    void Launch();
    bool Launched() const { return launched_; }
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;

  private:
    bool launched_ = false;
};

class MoverActor : public engine::Behaviour {
  public:
    engine::Ref<engine::HingeJoint> Hinge;
    engine::Ref<engine::RigidBody> Rigidbody;
    void Awake() override;
    /// Let go of whatever the driven body holds.
    void ResetActor();
};

class StaticActor : public engine::Behaviour {
  public:
    void Awake() override;
    void SetUpComponents();
};

class OutlineActor : public engine::Behaviour {
  public:
    engine::Ref<engine::MeshRenderer> MeshRenderer;
    void Awake() override;
    void SetUpComponents();
};

/// The game's physics layers; defined at fixed indices so templates and masks agree.
void DefineGameLayers();

}  // namespace pinwood
