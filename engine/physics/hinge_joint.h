#pragma once
// A hinge: holds a point of its object's body on a point of another body (or of the world) and lets
// the body turn only about one axis through it.

#include <memory>

#include "engine/object.h"

namespace engine {

class RigidBody;

namespace physics_detail {
struct JointState;
class WorldImpl;
}  // namespace physics_detail

/// Turning range of a hinge, degrees from the pose the joint was built in.
struct JointLimits {
    float min = 0;
    float max = 0;
};

/// Needs a RigidBody on the same object. Without a connected body the hinge holds the anchor where
/// it is in the world; with one it holds it on that body. Changing the connected body, the anchor or
/// the axis (or teleporting either body) rebuilds the hinge from the bodies' poses at the next step,
/// so "connect" is SetConnectedBody(body) and "disconnect" is disabling the joint (or
/// SetConnectedBody(nullptr), which pins the body to the world where it is).
/// An object may carry several hinges (a pin to the world and a grab by another body).
class HingeJoint final : public Behaviour {
  public:
    HingeJoint();
    ~HingeJoint() override;

    /// The body the hinge is on: its object's RigidBody (null when there is none).
    RigidBody* Body() const;

    /// Turning axis in the object's space; default (1, 0, 0).
    Vec3 Axis() const;
    void SetAxis(Vec3 axis);
    /// Hinge point in the object's space (scaled with it); default the origin.
    Vec3 Anchor() const;
    void SetAnchor(Vec3 anchor);

    RigidBody* ConnectedBody() const;
    /// Null connects to the world.
    void SetConnectedBody(RigidBody* body);
    /// The hinge point on the other side: in the connected body's object space, or in world space
    /// without a connected body. Computed from the anchor when the hinge is built while
    /// AutoConfigureConnectedAnchor is on (the default), so nothing jumps.
    Vec3 ConnectedAnchor() const;
    void SetConnectedAnchor(Vec3 anchor);
    bool AutoConfigureConnectedAnchor() const;
    void SetAutoConfigureConnectedAnchor(bool autoConfigure);

    /// Whether the two connected bodies still collide with each other; default false.
    bool EnableCollision() const;
    void SetEnableCollision(bool enable);

    bool UseLimits() const;
    void SetUseLimits(bool use);
    JointLimits Limits() const;
    void SetLimits(JointLimits limits);

    /// Angle turned about the axis since the hinge was built, degrees in (-180, 180].
    float Angle() const;
    /// The hinge is in the simulation now (it is built at the first step after it is enabled).
    bool IsSimulated() const;

    void OnEnable() override;
    void OnDisable() override;
    /// Fields: axis, anchor, connectedBody (path of its object inside the template, "" = the root),
    /// connectedAnchor, autoConfigureConnectedAnchor, enableCollision, useLimits, limits {min, max}.
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

  private:
    friend class physics_detail::WorldImpl;
    void Changed(bool reanchor);
    std::unique_ptr<physics_detail::JointState> state_;
};

}  // namespace engine
