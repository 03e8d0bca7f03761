/*
 * Gives game code its handle on a simulated body, keeping settings and pending pushes in a shared
 * BodyState that the physics world also works on. Most setters only store a value, marking
 * propsDirty for properties or rebuild for changes that need the Bullet body made anew. Forces are
 * summed there until a step uses them, while velocities go straight to the Bullet body. Before
 * that body exists, motion calls fall back on stored start velocities and the transform, so the
 * object can be set up in any order.
 */
#include "engine/physics/rigid_body.h"

#include <algorithm>

#include "engine/physics/fields.h"
#include "engine/physics/internal.h"

namespace engine {

using namespace physics_detail;

RigidBody::RigidBody() : state_(std::make_unique<BodyState>()) {}

RigidBody::~RigidBody() {
    // The world was handed this raw pointer in OnEnable, so the body has to leave it before its
    // state is freed.
    if (state_->world) state_->world->RemoveBody(this);
}

void RigidBody::OnEnable() {
    PhysicsWorld::Get().Impl().AddBody(this);
}

void RigidBody::OnDisable() {
    if (state_->world) state_->world->RemoveBody(this);
}

// Wakes a dynamic body and restarts its idle time. It does nothing for kinematic bodies or before
// the Bullet body exists.
void RigidBody::Touched() {
    if (state_->rb && !state_->kinematic) state_->rb->activate(true);
}

// ---- mass and kind ----

float RigidBody::Mass() const {
    return state_->mass;
}
void RigidBody::SetMass(float kg) {
    // The floor keeps the divisions by mass in AddForce and AddForceAtPosition finite.
    state_->mass = std::max(kg, 1e-7f);
    state_->propsDirty = true;
}

bool RigidBody::IsKinematic() const {
    return state_->kinematic;
}
void RigidBody::SetIsKinematic(bool kinematic) {
    // Setting the same kind again must not cost a rebuild.
    if (state_->kinematic == kinematic) return;
    state_->kinematic = kinematic;
    state_->rebuild = true;  // Bullet wants the kind settled before a body enters the world
}

bool RigidBody::UseGravity() const {
    return state_->gravity;
}
void RigidBody::SetUseGravity(bool use) {
    state_->gravity = use;
    state_->propsDirty = true;
    // A sleeping body would otherwise keep hanging or resting as if nothing had changed.
    Touched();
}

float RigidBody::Drag() const {
    return state_->drag;
}
void RigidBody::SetDrag(float drag) {
    state_->drag = std::max(drag, 0.0f);
}
float RigidBody::AngularDrag() const {
    return state_->angularDrag;
}
void RigidBody::SetAngularDrag(float drag) {
    state_->angularDrag = std::max(drag, 0.0f);
}
float RigidBody::MaxAngularVelocity() const {
    return state_->maxAngularVelocity;
}
void RigidBody::SetMaxAngularVelocity(float r) {
    state_->maxAngularVelocity = std::max(r, 0.0f);
}

RigidbodyConstraints RigidBody::Constraints() const {
    return state_->constraints;
}
void RigidBody::SetConstraints(RigidbodyConstraints c) {
    state_->constraints = c;
    state_->propsDirty = true;
}

// ---- centre of mass and inertia ----

Vec3 RigidBody::CenterOfMass() const {
    // Pending collider changes are applied first, so this getter can alter the world's state. A
    // centre set by code needs no such pass.
    if (state_->world && !state_->customCom) state_->world->Sync();  // computed from the colliders
    return state_->ComUsedOrPlanned();
}

void RigidBody::SetCenterOfMass(Vec3 local) {
    state_->customCom = true;
    state_->com = local;
    // Bullet places a body's origin at its centre of mass, so moving the centre changes where
    // every collider sits in the body, not just a property.
    state_->rebuild = true;
}

void RigidBody::ResetCenterOfMass() {
    if (!state_->customCom) return;
    state_->customCom = false;
    state_->rebuild = true;
}

Vec3 RigidBody::WorldCenterOfMass() const {
    // The Bullet body's origin is the centre of mass, not the object's origin. Without a Bullet
    // body it is worked out from the transform.
    if (state_->rb) return FromBt(state_->rb->getWorldTransform().getOrigin());
    return transform()->Position() + transform()->Rotation() * CenterOfMass();
}

Vec3 RigidBody::InertiaTensor() const {
    if (state_->world && !state_->customInertia) state_->world->Sync();
    return WorldImpl::InertiaOf(*state_);
}

void RigidBody::SetInertiaTensor(Vec3 moments) {
    state_->customInertia = true;
    // Negative moments have no physical meaning and are raised to zero, each axis on its own.
    state_->inertia = {std::max(moments.x, 0.0f), std::max(moments.y, 0.0f), std::max(moments.z, 0.0f)};
    state_->propsDirty = true;
}

void RigidBody::ResetInertiaTensor() {
    state_->customInertia = false;
    state_->propsDirty = true;
}

// ---- motion ----

Vec3 RigidBody::Velocity() const {
    return state_->rb ? FromBt(state_->rb->getLinearVelocity()) : state_->startVelocity;
}

void RigidBody::SetVelocity(Vec3 v) {
    // A velocity set before the Bullet body exists is kept as its starting velocity, and Velocity
    // reads it back from there.
    if (!state_->rb) {
        state_->startVelocity = v;
        return;
    }
    state_->rb->setLinearVelocity(ToBt(v));
    Touched();
}

Vec3 RigidBody::AngularVelocity() const {
    return state_->rb ? FromBt(state_->rb->getAngularVelocity()) : state_->startAngularVelocity;
}

void RigidBody::SetAngularVelocity(Vec3 w) {
    if (!state_->rb) {
        state_->startAngularVelocity = w;
        return;
    }
    state_->rb->setAngularVelocity(ToBt(w));
    Touched();
}

Vec3 RigidBody::GetPointVelocity(Vec3 p) const {
    // Linear velocity plus spin cross arm: a body turning at (0, 0, 2) without moving gives a
    // point 3 along x from its centre (0, 6, 0).
    return Velocity() + Vec3::Cross(AngularVelocity(), p - WorldCenterOfMass());
}

Vec3 RigidBody::Position() const {
    if (!state_->rb) return transform()->Position();
    const btTransform& t = state_->rb->getWorldTransform();
    // Steps back from the centre of mass to the object's origin: a centre at (0, 5, 0) with
    // comUsed (0, 1, 0) and no rotation gives (0, 4, 0). It uses comUsed, the centre the Bullet
    // body was built with, because com may already hold a newer value.
    return FromBt(t.getOrigin()) - Rotation() * state_->comUsed;
}

Quat RigidBody::Rotation() const {
    return state_->rb ? FromBt(state_->rb->getWorldTransform().getRotation()) : transform()->Rotation();
}

void RigidBody::MovePosition(Vec3 position) {
    if (!state_->rb) {
        transform()->SetPosition(position);
        return;
    }
    // Only a request is stored, so Position does not change yet and a second call before the step
    // replaces the first.
    state_->hasMovePos = true;
    state_->movePos = position;
}

void RigidBody::MoveRotation(Quat rotation) {
    if (!state_->rb) {
        transform()->SetRotation(rotation);
        return;
    }
    state_->hasMoveRot = true;
    state_->moveRot = rotation.Normalized();
}

// ---- forces ----

void RigidBody::AddForce(Vec3 f, ForceMode mode) {
    // Continuous modes sum into force, instant ones into deltaV. For a mass of 2, a push of 10
    // adds 10 to force as Force, 20 as Acceleration, and 5 to deltaV as Impulse. The mass is read
    // now, so a later SetMass does not rescale what is already stored.
    BodyState& s = *state_;
    if (s.kinematic) return;
    switch (mode) {
        case ForceMode::Force:
            s.force += f;
            break;
        case ForceMode::Acceleration:
            s.force += f * s.mass;
            break;
        case ForceMode::Impulse:
            s.deltaV += f / s.mass;
            break;
        case ForceMode::VelocityChange:
            s.deltaV += f;
            break;
    }
    s.pending = true;
    Touched();  // Bullet leaves a sleeping body asleep under a force
}

void RigidBody::AddRelativeForce(Vec3 f, ForceMode mode) {
    // The local vector is turned by the rotation at the time of the call; the stored force does
    // not turn with the body afterwards.
    AddForce(Rotation() * f, mode);
}

void RigidBody::AddForceAtPosition(Vec3 f, Vec3 position, ForceMode mode) {
    BodyState& s = *state_;
    if (s.kinematic) return;
    // The lever arm is fixed at the time of the call, in world axes.
    const Vec3 arm = position - WorldCenterOfMass();
    switch (mode) {
        case ForceMode::Acceleration:
            f *= s.mass;
            [[fallthrough]];
        case ForceMode::Force:
            s.force += f;
            s.torque += Vec3::Cross(arm, f);
            break;
        case ForceMode::VelocityChange:
            // Scaling by mass first lets the impulse case serve both modes. With mass 2, a change
            // of (0, 3, 0) and an arm of (1, 0, 0), f becomes 6 along y, deltaV gets 3 again and
            // angularImpulse gets (0, 0, 6).
            f *= s.mass;
            [[fallthrough]];
        case ForceMode::Impulse:
            s.deltaV += f / s.mass;
            s.angularImpulse += Vec3::Cross(arm, f);
            break;
    }
    s.pending = true;
    Touched();
}

// Each mode has its own sum. Unlike in AddForce they are not converted here, since that takes the
// inertia tensor rather than a single mass.
void RigidBody::AddTorque(Vec3 t, ForceMode mode) {
    BodyState& s = *state_;
    if (s.kinematic) return;
    switch (mode) {
        case ForceMode::Force:
            s.torque += t;
            break;
        case ForceMode::Acceleration:
            s.angularAccel += t;
            break;
        case ForceMode::Impulse:
            s.angularImpulse += t;
            break;
        case ForceMode::VelocityChange:
            s.deltaW += t;
            break;
    }
    s.pending = true;
    Touched();
}

void RigidBody::AddRelativeTorque(Vec3 t, ForceMode mode) {
    AddTorque(Rotation() * t, mode);
}

// ---- sleeping ----

void RigidBody::WakeUp() {
    Touched();
}

void RigidBody::Sleep() {
    if (!state_->rb || state_->kinematic) return;
    // Speeds are cleared first, so the body does not resume its old motion when it wakes. The
    // state is forced because Bullet's ordinary setter can refuse the change.
    state_->rb->setLinearVelocity({0, 0, 0});
    state_->rb->setAngularVelocity({0, 0, 0});
    state_->rb->forceActivationState(ISLAND_SLEEPING);
}

bool RigidBody::IsSleeping() const {
    return state_->rb && state_->rb->getActivationState() == ISLAND_SLEEPING;
}

bool RigidBody::IsSimulated() const {
    return state_->inWorld;
}

// ---- template fields ----

void RigidBody::Load(const Json& fields, TemplateContext&) {
    if (!fields.is_object()) return;
    // Values go through the setters so that limits and dirty flags apply. A missing field passes
    // the current value back in, which leaves it unchanged.
    SetMass(ReadOr(fields, "mass", state_->mass));
    SetIsKinematic(ReadOr(fields, "isKinematic", state_->kinematic));
    SetUseGravity(ReadOr(fields, "useGravity", state_->gravity));
    SetDrag(ReadOr(fields, "drag", state_->drag));
    SetAngularDrag(ReadOr(fields, "angularDrag", state_->angularDrag));
    SetMaxAngularVelocity(ReadOr(fields, "maxAngularVelocity", state_->maxAngularVelocity));
    SetConstraints(RigidbodyConstraints(ReadOr(fields, "constraints", uint32_t(state_->constraints))));
    // The mere presence of this field, or of inertiaTensor, switches from the computed value to a
    // fixed one.
    if (auto it = fields.find("centerOfMass"); it != fields.end()) SetCenterOfMass(ReadVec3(*it, {}));
    if (auto it = fields.find("inertiaTensor"); it != fields.end())
        SetInertiaTensor(ReadVec3(*it, {1, 1, 1}));
}

void RigidBody::Save(Json& fields) const {
    fields["mass"] = state_->mass;
    fields["isKinematic"] = state_->kinematic;
    fields["useGravity"] = state_->gravity;
    fields["drag"] = state_->drag;
    fields["angularDrag"] = state_->angularDrag;
    fields["maxAngularVelocity"] = state_->maxAngularVelocity;
    fields["constraints"] = uint32_t(state_->constraints);
    // Written only when set by code or template; saving a computed value would turn it into a
    // fixed one on the next Load.
    if (state_->customCom) fields["centerOfMass"] = WriteVec3(state_->com);
    if (state_->customInertia) fields["inertiaTensor"] = WriteVec3(state_->inertia);
}

}  // namespace engine
