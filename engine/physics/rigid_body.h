#pragma once
// A rigid body: the simulation moves its object (dynamic), or the object drives the body
// (kinematic). Colliders on the object and below it (down to the next body) give its shape.

#include <cstdint>
#include <memory>

#include "engine/object.h"

namespace engine {

namespace physics_detail {
struct BodyState;
class WorldImpl;
}  // namespace physics_detail

/// How AddForce, AddTorque and AddForceAtPosition read their vector.
enum class ForceMode {
    Force,           ///< continuous, mass-dependent: newtons (newton-metres) over the next step
    Acceleration,    ///< continuous, mass-independent: m/s² (rad/s²) over the next step
    Impulse,         ///< instant, mass-dependent: N·s (N·m·s)
    VelocityChange,  ///< instant, mass-independent: m/s (rad/s), added as given
};

/// World axes along which the simulation may not move, or about which it may not turn, a body.
/// Code can still place the body anywhere.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (set & flags) != RigidbodyConstraints::None;
}

/// A body in the physics world. Settings can be changed at any time; they reach the simulation
/// before its next step. A dynamic body's transform follows the simulation after every step; moving
/// that transform from code teleports the body, keeping its velocity (and its hinges re-anchor there).
/// A kinematic body follows its transform (or MovePosition/MoveRotation) and pushes dynamic bodies
/// with the velocity of that motion. Velocities are in world axes; angular ones in radians per second.
class RigidBody final : public Behaviour {
  public:
    RigidBody();
    ~RigidBody() override;

    // ---- mass and kind ----
    /// Kilograms; default 1, never below 1e-7.
    float Mass() const;
    void SetMass(float kg);
    bool IsKinematic() const;
    void SetIsKinematic(bool kinematic);
    bool UseGravity() const;
    void SetUseGravity(bool use);
    /// Linear drag: every step scales the velocity by 1 / (1 + drag * dt). Default 0.
    float Drag() const;
    void SetDrag(float drag);
    /// Angular drag, the same rule for the angular velocity. Default 0.05.
    float AngularDrag() const;
    void SetAngularDrag(float drag);
    /// Angular speed the body never exceeds after a step, rad/s. Default 7.
    float MaxAngularVelocity() const;
    void SetMaxAngularVelocity(float radiansPerSecond);
    RigidbodyConstraints Constraints() const;
    void SetConstraints(RigidbodyConstraints constraints);

    // ---- centre of mass and inertia ----
    /// Centre of mass from the object's origin, in its axes and world units. Computed from the
    /// colliders (uniform density) unless set; the simulation turns the body about this point.
    Vec3 CenterOfMass() const;
    void SetCenterOfMass(Vec3 local);
    void ResetCenterOfMass();
    Vec3 WorldCenterOfMass() const;
    /// Principal moments about the centre of mass in the object's axes, kg·m². Computed from the
    /// colliders unless set; (1, 1, 1) × mass for a body without colliders.
    Vec3 InertiaTensor() const;
    void SetInertiaTensor(Vec3 moments);
    void ResetInertiaTensor();

    // ---- motion ----
    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 radiansPerSecond);
    /// Velocity of a world point moving with the body.
    Vec3 GetPointVelocity(Vec3 worldPoint) const;
    /// The body's pose (its object's origin) as the simulation last had it.
    Vec3 Position() const;
    Quat Rotation() const;
    /// Move there in the next step: a kinematic body sweeps there (pushing what it meets), a dynamic
    /// one is placed there keeping its velocity. The transform follows after the step.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

    // ---- forces (dynamic bodies; ignored on kinematic ones) ----
    /// All forces wake the body. Continuous modes act over the next step only; call every step.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// A force at a world point: the force plus the torque it makes about the centre of mass.
    void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    // ---- sleeping ----
    /// A body that stays nearly still for a while sleeps until something touches, pulls or moves it.
    void WakeUp();
    void Sleep();
    bool IsSleeping() const;

    /// The object's colliders are part of the simulation (the body is in the world).
    bool IsSimulated() const;

    void OnEnable() override;
    void OnDisable() override;
    /// Fields: mass, isKinematic, useGravity, drag, angularDrag, maxAngularVelocity,
    /// constraints (bit mask as RigidbodyConstraints), centerOfMass [x, y, z], inertiaTensor [x, y, z].
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

  private:
    friend class physics_detail::WorldImpl;
    void Touched();
    std::unique_ptr<physics_detail::BodyState> state_;
};

}  // namespace engine
