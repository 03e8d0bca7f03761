/*
 * Keeps the scene hierarchy and the identity of its objects, and passes lifecycle events on to the
 * Runtime. Constructing an Object claims a slot and an odd generation in one shared table, and
 * destroying it makes the generation even, so an old handle can be recognised by comparing two
 * numbers. Transforms store local values plus a parent link; world values are worked out by
 * walking up that link on each call, and setters convert world values back to local ones. Activity
 * and scene index are also read through the parent chain, so code that changes a link or flag must
 * capture the old state first.
 */
#include "engine/object.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/runtime.h"

namespace engine {

// ---- object table: slot + generation per object, free slots reused ----
namespace {

struct ObjectTable {
    std::vector<uint32_t> generation;  // odd = alive
    std::vector<uint32_t> freeSlots;
};

// Built on first use, so an Object constructed during static initialisation already finds the
// table.
ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

}  // namespace

Object::Object() {
    ObjectTable& t = Table();
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.generation.size());
        t.generation.push_back(0);
    }
    // The first object gets slot 0, generation 1. Its death makes that 2, and the next object in
    // slot 0 gets 3, so a handle holding (0, 1) no longer matches.
    gen_ = ++t.generation[slot_];  // now odd: alive
}

Object::~Object() {
    ObjectTable& t = Table();
    ++t.generation[slot_];  // even: dead
    t.freeSlots.push_back(slot_);
}

// Equality is enough: objects carry odd generations, while a free slot holds an even one.
bool Object::IsAlive(uint32_t slot, uint32_t gen) {
    const ObjectTable& t = Table();
    return slot < t.generation.size() && t.generation[slot] == gen;
}

// ---- Component ----

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

const std::string& Component::Name() const {
    // A reference is returned, so the empty name needs storage that outlives the call.
    static const std::string none;
    return gameObject_ ? gameObject_->Name() : none;
}

void Component::Load(const Json&, TemplateContext&) {}
void Component::Save(Json&) const {}

bool Component::IsDestroying() const {
    return destroying_ || (gameObject_ && gameObject_->IsDestroying());
}

// ---- Behaviour ----

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without an object only the flag is stored. The flag is set before the call, so the runtime
    // sees the new value.
    if (gameObject()) Runtime::Get().OnBehaviourEnabledChanged(this);
}

bool Behaviour::IsActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->ActiveInHierarchy();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    // Only the object's activity counts here; a disabled behaviour on an active object can still
    // start routines.
    if (!gameObject() || !gameObject()->ActiveInHierarchy()) {
        Debug::LogError("Routine couldn't be started because the game object '" + Name() + "' is inactive");
        return {};
    }
    return Runtime::Get().Routines().Start(std::move(routine), this);
}

void Behaviour::StopRoutine(RoutineHandle handle) {
    Runtime::Get().Routines().Stop(handle);
}

void Behaviour::StopAllRoutines() {
    Runtime::Get().Routines().StopAll(this);
}

// ---- Transform ----

void Transform::MarkChanged() {
    changed_ = true;
    // The whole subtree is marked, because the world pose of each descendant depends on this
    // transform.
    for (Transform* c : children_) c->MarkChanged();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    // A loop in the parent chain would make Root, Position and the other upward walks run forever,
    // so the new parent's ancestors are checked before anything is changed.
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) {
            Debug::LogError("SetParent: '" + Name() + "' can't become a child of its own descendant");
            return;
        }
    // The world pose, activity and scene are all computed through parent_, so they must be read
    // before the link changes.
    const Vec3 worldPos = Position();
    const Quat worldRot = Rotation();
    const Vec3 worldScale = LossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    const bool wasActive = gameObject()->ActiveInHierarchy();
    const int scene = gameObject()->SceneIndex();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Dividing by the new parent's scale keeps the world scale: 6 under a parent of 2 becomes
        // local 3. On an axis where the parent's scale is about zero, the world value is kept
        // undivided.
        const Vec3 ps = parent_ ? parent_->LossyScale() : Vec3::One();
        auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    // Needed even when the local pose is kept, since the new parent alone can move the object in
    // the world.
    MarkChanged();
    // Taken off its parent, an object stays in the scene it was in.
    gameObject()->sceneIndex_ = scene;
    // Activity may differ under the new parents, so the state from before the move goes along.
    if (Runtime* rt = Runtime::Current()) rt->OnActiveChanged(gameObject(), wasActive);
}

size_t Transform::SiblingIndex() const {
    if (!parent_) return 0;
    const auto& sib = parent_->children_;
    return static_cast<size_t>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index is clamped after removal: moving a in [a, b, c] to 5 clamps to 2 and gives [b, c,
    // a].
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(std::min(index, sib.size())), this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(parent_ ? parent_->children_.size() : 0);
}

// Takes one path part per pass and follows the first child with that name. It doesn't go back to
// try a later child of the same name when the rest of the path fails.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    // The equal case lets a trailing slash count as one more part: "a/" looks below a for a child
    // with an empty name.
    while (cur && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->Name() == part) {
                next = c;
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Applies the parent's scale, then rotation, then position. With an unrotated parent at x = 10 and
// scale 2, local x = 1 gives world x = 12.
Vec3 Transform::Position() const {
    if (!parent_) return localPosition_;
    return parent_->Position() + parent_->Rotation() * Vec3::Scale(parent_->LossyScale(), localPosition_);
}

Quat Transform::Rotation() const {
    // Normalizing at each level keeps rounding errors from growing down a deep hierarchy.
    return parent_ ? (parent_->Rotation() * localRotation_).Normalized() : localRotation_;
}

Vec3 Transform::LossyScale() const {
    return parent_ ? Vec3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

// Undoes the steps of Position in reverse order: world x = 12 under a parent at 10 with scale 2
// gives (12 - 10) / 2 = 1. An axis the parent flattens to zero can't be inverted and gets 0.
void Transform::SetPosition(Vec3 p) {
    if (!parent_) {
        SetLocalPosition(p);
        return;
    }
    const Vec3 rel = parent_->Rotation().Inverse() * (p - parent_->Position());
    const Vec3 s = parent_->LossyScale();
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
    SetLocalPosition({div(rel.x, s.x), div(rel.y, s.y), div(rel.z, s.z)});
}

void Transform::SetRotation(Quat q) {
    SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * q : q);
}

// The full matrix product keeps the skew that LossyScale drops, so below rotated, non-uniformly
// scaled parents it can disagree with TransformPoint.
Mat4 Transform::LocalToWorldMatrix() const {
    const Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return Position() + Rotation() * Vec3::Scale(LossyScale(), local);
}

// Inverse of TransformPoint, except that an axis with almost no scale comes back as 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    const Vec3 rel = Rotation().Inverse() * (world - Position());
    const Vec3 s = LossyScale();
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
    return {div(rel.x, s.x), div(rel.y, s.y), div(rel.z, s.z)};
}

namespace {
// Accepts two or more numbers and takes z from the fallback when it is absent: [4, 5] with
// fallback z = 7 gives (4, 5, 7). One non-number anywhere rejects the whole array.
Vec3 ReadVec3(const Json& j, Vec3 fallback) {
    if (!j.is_array() || j.size() < 2) return fallback;
    for (const auto& v : j)
        if (!v.is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : fallback.z};
}
}  // namespace

// Missing keys keep their current values. The fields are written directly, so the change is marked
// once at the end.
void Transform::Load(const Json& fields, TemplateContext&) {
    if (!fields.is_object()) return;
    if (auto it = fields.find("position"); it != fields.end()) localPosition_ = ReadVec3(*it, localPosition_);
    if (auto it = fields.find("rotation"); it != fields.end())
        localRotation_ = Quat::Euler(ReadVec3(*it, LocalEulerAngles()));
    if (auto it = fields.find("scale"); it != fields.end()) localScale_ = ReadVec3(*it, localScale_);
    MarkChanged();
}

// Writes the local pose, with rotation as Euler angles, under the keys that Load reads.
void Transform::Save(Json& fields) const {
    const Vec3 e = LocalEulerAngles();
    fields["position"] = {localPosition_.x, localPosition_.y, localPosition_.z};
    fields["rotation"] = {e.x, e.y, e.z};
    fields["scale"] = {localScale_.x, localScale_.y, localScale_.z};
}

// ---- GameObject ----

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    auto t = std::unique_ptr<Transform>(new Transform());
    // Wired by hand instead of through Attach, so constructing an object makes no call into the
    // Runtime. Setting awoken_ marks the transform as needing no Awake.
    t->gameObject_ = this;
    t->typeName_ = "Transform";
    t->awoken_ = true;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

// The constructor is private, so outside code gets its objects here, already registered.
GameObject* GameObject::Create(const std::string& name) {
    auto* go = new GameObject(name);
    Runtime::Get().Register(go);
    return go;
}

int GameObject::SceneIndex() const {
    const Transform* t = transform_;
    while (t->Parent()) t = t->Parent();
    // Only the root's index counts; the values stored on children are ignored.
    return t->gameObject()->sceneIndex_;
}

bool GameObject::ActiveInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->Parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Taken before the flag flips. Under an inactive parent it is false both before and after,
    // though activeSelf_ changes.
    const bool was = ActiveInHierarchy();
    activeSelf_ = active;
    Runtime::Get().OnActiveChanged(this, was);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    // A second Transform would break the one-per-object rule. The refused component is freed when
    // its unique_ptr goes out of scope.
    if (dynamic_cast<Transform*>(component.get())) {
        Debug::LogError("AddComponent: '" + name_ + "' already has its Transform");
        return nullptr;
    }
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    // Filled in only when still empty, using the component's dynamic type.
    if (!*raw->typeName_) raw->typeName_ = ComponentRegistry::NameOf(typeid(*raw));
    components_.push_back(std::move(component));
    // The component is already linked and listed at this point, so a hook run from here can find
    // it with GetComponent.
    Runtime::Get().OnComponentAttached(this, raw);
}

// ---- free functions ----

void Destroy(Object* object) {
    // Null must be accepted: the Ref overload passes null once its object has died.
    if (object) Runtime::Get().RequestDestroy(object);
}

void DestroyImmediate(Object* object) {
    if (object) Runtime::Get().DestroyNow(object);
}

void DontDestroyOnLoad(GameObject* object) {
    if (object) Runtime::Get().MarkSurvivor(object);
}

}  // namespace engine
