/*
 * Holds a hinge's settings in its JointState and registers the component with the world, which
 * builds the Bullet constraint from them. Setters store a value and then call Changed, which drops
 * any built constraint so that the next sync makes a new one. Edits to the axis, anchors or
 * partner also discard the kept frames, while limit and collision edits reuse them. Load and Save
 * carry the same settings through template fields.
 */
#include "engine/physics/hinge_joint.h"

#include "engine/log.h"
#include "engine/physics/fields.h"
#include "engine/physics/internal.h"
#include "engine/resources.h"

namespace engine {

using namespace physics_detail;

HingeJoint::HingeJoint() : state_(std::make_unique<JointState>()) {}

HingeJoint::~HingeJoint() {
    // The world lists its hinges by raw pointer, so one that is still registered has to leave
    // before its memory goes.
    if (state_->world) state_->world->RemoveJoint(this);
}

void HingeJoint::OnEnable() {
    state_->framesValid = false;  // enabling connects afresh
    PhysicsWorld::Get().Impl().AddJoint(this);
}

void HingeJoint::OnDisable() {
    if (state_->world) state_->world->RemoveJoint(this);
}

void HingeJoint::Changed(bool reanchor) {
    // Clearing framesValid makes the next build take its frames from the bodies' poses at that
    // time. The flag is cleared even outside the world, so edits made while disabled count too.
    if (reanchor) state_->framesValid = false;
    if (state_->world) state_->world->RebuildJoint(*this);
}

RigidBody* HingeJoint::Body() const {
    return GetComponent<RigidBody>();
}

Vec3 HingeJoint::Axis() const {
    return state_->axis;
}
void HingeJoint::SetAxis(Vec3 axis) {
    // An axis shorter than 1e-6 (squared, 1e-12) gives no direction to turn about, so the old one
    // stays. Longer axes are stored unnormalized.
    if (axis.SqrLength() < 1e-12f) return;
    state_->axis = axis;
    Changed(true);
}

Vec3 HingeJoint::Anchor() const {
    return state_->anchor;
}
void HingeJoint::SetAnchor(Vec3 anchor) {
    state_->anchor = anchor;
    Changed(true);
}

RigidBody* HingeJoint::ConnectedBody() const {
    return state_->connected.Get();
}
void HingeJoint::SetConnectedBody(RigidBody* body) {
    state_->connected = body;
    state_->hasConnected = body != nullptr;
    Changed(true);
}

Vec3 HingeJoint::ConnectedAnchor() const {
    return state_->connectedAnchor;
}
void HingeJoint::SetConnectedAnchor(Vec3 anchor) {
    state_->connectedAnchor = anchor;
    // With auto-configuration on, the build derives this point from the anchor, so a new value
    // gives no reason to rebuild.
    if (!state_->autoConfigure) Changed(true);
}

bool HingeJoint::AutoConfigureConnectedAnchor() const {
    return state_->autoConfigure;
}
void HingeJoint::SetAutoConfigureConnectedAnchor(bool on) {
    if (state_->autoConfigure == on) return;
    state_->autoConfigure = on;
    Changed(true);
}

bool HingeJoint::EnableCollision() const {
    return state_->enableCollision;
}
void HingeJoint::SetEnableCollision(bool enable) {
    if (state_->enableCollision == enable) return;
    state_->enableCollision = enable;
    Changed(false);
}

bool HingeJoint::UseLimits() const {
    return state_->useLimits;
}
void HingeJoint::SetUseLimits(bool use) {
    state_->useLimits = use;
    Changed(false);
}

JointLimits HingeJoint::Limits() const {
    return state_->limits;
}
void HingeJoint::SetLimits(JointLimits limits) {
    state_->limits = limits;
    Changed(false);
}

float HingeJoint::Angle() const {
    // Bullet answers in radians. Between a change and the next sync no constraint exists, so the
    // angle reads 0 for that time.
    return state_->constraint ? state_->constraint->getHingeAngle() * kRad2Deg : 0.0f;
}

bool HingeJoint::IsSimulated() const {
    return state_->constraint != nullptr;
}

// ---- template fields ----

namespace {
// Path from the root of `from`'s hierarchy to `to`, as TemplateContext resolves it; false when
// `to` lies in another hierarchy.
bool PathFromRoot(const Transform* from, const Transform* to, std::string& path) {
    const Transform* root = from;
    while (root->Parent()) root = root->Parent();
    path.clear();
    for (const Transform* t = to; t != root; t = t->Parent()) {
        // Running past the top without meeting `root` means the two objects share no hierarchy.
        if (!t) return false;
        // Names are put in front while climbing: for Root/Arm/Tip the path is first "Tip", then
        // "Arm/Tip". If `to` is the root itself, the path stays empty.
        path = path.empty() ? t->Name() : t->Name() + "/" + path;
    }
    return true;
}
}  // namespace

void HingeJoint::Load(const Json& fields, TemplateContext& context) {
    if (!fields.is_object()) return;
    JointState& s = *state_;
    if (auto it = fields.find("axis"); it != fields.end()) s.axis = ReadVec3(*it, s.axis);
    if (auto it = fields.find("anchor"); it != fields.end()) s.anchor = ReadVec3(*it, s.anchor);
    if (auto it = fields.find("connectedAnchor"); it != fields.end())
        s.connectedAnchor = ReadVec3(*it, s.connectedAnchor);
    s.autoConfigure = ReadOr(fields, "autoConfigureConnectedAnchor", s.autoConfigure);
    s.enableCollision = ReadOr(fields, "enableCollision", s.enableCollision);
    s.useLimits = ReadOr(fields, "useLimits", s.useLimits);
    if (auto it = fields.find("limits"); it != fields.end() && it->is_object()) {
        s.limits.min = ReadOr(*it, "min", s.limits.min);
        s.limits.max = ReadOr(*it, "max", s.limits.max);
    }
    if (auto it = fields.find("connectedBody"); it != fields.end() && it->is_string()) {
        RigidBody* body = context.Get<RigidBody>(it->get<std::string>());
        // An unresolved path is logged and the hinge is then held to the world, replacing any
        // earlier partner.
        if (!body)
            Debug::LogError("Template " + context.File() + ": HingeJoint on '" + Name() + "' connects to '" +
                            it->get<std::string>() + "', which has no RigidBody");
        s.connected = body;
        s.hasConnected = body != nullptr;
    }
    // One call after all fields are read, so a registered hinge is dropped once rather than once
    // per field.
    Changed(true);
}

void HingeJoint::Save(Json& fields) const {
    const JointState& s = *state_;
    fields["axis"] = WriteVec3(s.axis);
    fields["anchor"] = WriteVec3(s.anchor);
    fields["autoConfigureConnectedAnchor"] = s.autoConfigure;
    fields["connectedAnchor"] = WriteVec3(s.connectedAnchor);
    fields["enableCollision"] = s.enableCollision;
    fields["useLimits"] = s.useLimits;
    fields["limits"] = {{"min", s.limits.min}, {"max", s.limits.max}};
    // Without a living connected body the key is left out, and Load leaves the connection alone
    // when the key is absent.
    if (RigidBody* body = s.connected.Get()) {
        std::string path;
        if (PathFromRoot(transform(), body->transform(), path))
            fields["connectedBody"] = path;
        else
            Debug::LogWarning("HingeJoint on '" + Name() + "': its connected body '" + body->Name() +
                              "' is outside this hierarchy and is not saved");
    }
}

}  // namespace engine
