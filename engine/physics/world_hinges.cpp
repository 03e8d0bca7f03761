// Hinges in the world: built when both their bodies are simulated, from the bodies' poses then;
// released before either body leaves; world hinges held exactly on their pins.

#include <algorithm>

#include "engine/log.h"
#include "engine/physics/internal.h"

namespace engine {

using namespace physics_detail;

void WorldImpl::SyncJoint(HingeJoint& j) {
    JointState& js = *j.state_;
    if (js.constraint) return;
    RigidBody* a = j.GetComponent<RigidBody>();
    if (!a) {
        if (!js.warned)
            Debug::LogError("HingeJoint on '" + j.Name() + "' needs a RigidBody on the same object; add one");
        js.warned = true;
        return;
    }
    if (a->state_->world != this || !a->state_->inWorld) return;
    RigidBody* b = js.connected.Get();
    if (js.hasConnected && !b) {
        // The connected body is gone: from now on the hinge holds to the world where it is.
        js.hasConnected = false;
        js.framesValid = false;
    }
    if (b == a) {
        if (!js.warned) Debug::LogError("HingeJoint on '" + j.Name() + "' is connected to its own body");
        js.warned = true;
        return;
    }
    if (b && (b->state_->world != this || !b->state_->inWorld)) return;  // waits for that body
    BuildJoint(j, *a, b);
}

void WorldImpl::ComputeFrames(HingeJoint& j, RigidBody& a, RigidBody* b, const btTransform& poseA,
                              const btTransform& poseB) {
    // Both frames from the bodies' poses as the hinge enters the simulation, so it starts satisfied
    // at angle 0 whatever code did to the bodies since it was set up.
    JointState& js = *j.state_;
    btVector3 z = ToBt(js.axis.Normalized()), x, y;
    btPlaneSpace1(z, x, y);
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    js.frameA = btTransform(basis, ToBt(Vec3::Scale(a.transform()->LossyScale(), js.anchor)));
    const btTransform worldFrame = poseA * js.frameA;
    js.frameB = b ? poseB.inverse() * worldFrame : worldFrame;
    const Vec3 scaleB = b ? b->transform()->LossyScale() : Vec3::One();
    if (js.autoConfigure) {
        const Vec3 o = FromBt(js.frameB.getOrigin());
        auto div = [](float v, float s) { return std::fabs(s) > 1e-12f ? v / s : 0.0f; };
        js.connectedAnchor = {div(o.x, scaleB.x), div(o.y, scaleB.y), div(o.z, scaleB.z)};
    } else {
        js.frameB.setOrigin(ToBt(Vec3::Scale(scaleB, js.connectedAnchor)));
    }
    js.framesValid = true;
    js.framesA = &a;
    js.framesB = b;
    js.framesWorld = b == nullptr;
}

void WorldImpl::BuildJoint(HingeJoint& j, RigidBody& a, RigidBody* b) {
    JointState& js = *j.state_;
    BodyState& sa = *a.state_;
    BodyState* sb = b ? b->state_.get() : nullptr;
    if (js.framesValid &&
        (js.framesA.Get() != &a || js.framesB.Get() != b || js.framesWorld != (b == nullptr)))
        js.framesValid = false;
    if (!js.framesValid)
        ComputeFrames(j, a, b, sa.ObjectPose(), sb ? sb->ObjectPose() : btTransform::getIdentity());
    const btTransform toComA(btQuaternion::getIdentity(), ToBt(-sa.comUsed));
    const btTransform frameA = toComA * js.frameA;
    const btTransform frameB =
        sb ? btTransform(btQuaternion::getIdentity(), ToBt(-sb->comUsed)) * js.frameB : js.frameB;
    btRigidBody& rbB = sb ? *sb->rb : btTypedConstraint::getFixedBody();
    js.constraint = std::make_unique<btHingeConstraint>(*sa.rb, rbB, frameA, frameB, false);
    // Limits stop the turn without bouncing back (Bullet bounces fully by default).
    if (js.useLimits)
        js.constraint->setLimit(js.limits.min * kDeg2Rad, js.limits.max * kDeg2Rad, 0.9f, 0.3f, 0.0f);
    world->addConstraint(js.constraint.get(), !js.enableCollision);
    js.bodyA = &a;
    js.bodyB = b;
    sa.joints.push_back(&j);
    if (sb) sb->joints.push_back(&j);
    a.Touched();
    if (b) b->Touched();
}

void WorldImpl::ReleaseJoint(HingeJoint& j) {
    JointState& js = *j.state_;
    if (!js.constraint) return;
    world->removeConstraint(js.constraint.get());
    js.constraint.reset();
    for (RigidBody* side : {js.bodyA, js.bodyB})
        if (side) Erase(side->state_->joints, &j);
    js.bodyA = js.bodyB = nullptr;
}

void WorldImpl::ReleaseJointsOf(BodyState& s, bool reanchor) {
    if (s.joints.empty()) return;
    scratchJoints_ = s.joints;
    for (HingeJoint* j : scratchJoints_) {
        ReleaseJoint(*j);
        if (reanchor) j->state_->framesValid = false;
    }
    scratchJoints_.clear();
}

// Bullet integrates a body's turn about its centre of mass and only then pulls the pin back, a bit
// each step, so a fast-swinging piece would ride a centimetre or two off its pin. A hinge to the
// world has a fixed pin: put the body back on it after every step.
void WorldImpl::ProjectWorldHinges() {
    for (HingeJoint* j : joints_) {
        const JointState& js = *j->state_;
        if (!js.constraint || js.bodyB || js.bodyA->state_->kinematic) continue;
        btRigidBody& rb = *js.bodyA->state_->rb;
        btTransform t = rb.getWorldTransform();
        const btVector3 drift =
            js.constraint->getBFrame().getOrigin() - t * js.constraint->getAFrame().getOrigin();
        if (drift.isZero()) continue;
        t.setOrigin(t.getOrigin() + drift);
        rb.setWorldTransform(t);
        rb.setInterpolationWorldTransform(t);
    }
}

}  // namespace engine
