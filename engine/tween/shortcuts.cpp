/*
 * Offers Transform's scale, position and rotation as ready-made tweens. Each shortcut hands a
 * matching getter and setter to PropertyTo or BlendablePropertyBy, which check the target, create
 * the tween and link it. A new shortcut needs only such a pair and one call.
 */
#include "engine/tween/shortcuts.h"

#include <string>

#include "engine/log.h"

namespace engine {

namespace tween_detail {

// ComponentTween calls this before anything else, because it later reads component->gameObject(),
// which a null pointer could not provide.
bool MissingTarget(const char* what, const Component* component) {
    if (component) return false;
    Debug::LogError(std::string(what) + ": no target; no tween made");
    return true;
}

}  // namespace tween_detail

namespace {

// These wrappers give the builders the get(C&) and set(C&, T) shapes they call. They take a
// reference because the builder tests its weak reference before each call.
Vec3 LocalScaleOf(Transform& t) {
    return t.LocalScale();
}
void SetLocalScaleOf(Transform& t, Vec3 v) {
    t.SetLocalScale(v);
}
Vec3 PositionOf(Transform& t) {
    return t.Position();
}
void SetPositionOf(Transform& t, Vec3 v) {
    t.SetPosition(v);
}
Vec3 LocalPositionOf(Transform& t) {
    return t.LocalPosition();
}
void SetLocalPositionOf(Transform& t, Vec3 v) {
    t.SetLocalPosition(v);
}
Quat RotationOf(Transform& t) {
    return t.Rotation();
}
void SetRotationOf(Transform& t, Quat q) {
    t.SetRotation(q);
}
Quat LocalRotationOf(Transform& t) {
    return t.LocalRotation();
}
void SetLocalRotationOf(Transform& t, Quat q) {
    t.SetLocalRotation(q);
}

}  // namespace

Tween ScaleTo(Transform* transform, Vec3 end, float duration) {
    return PropertyTo("ScaleTo", transform, end, duration, LocalScaleOf, SetLocalScaleOf);
}

// Forwards to the Vec3 form, so 1.5 becomes (1.5, 1.5, 1.5) and a null target is logged under the
// same name.
Tween ScaleTo(Transform* transform, float uniformEnd, float duration) {
    return ScaleTo(transform, Vec3{uniformEnd, uniformEnd, uniformEnd}, duration);
}

Tween MoveTo(Transform* transform, Vec3 end, float duration) {
    return PropertyTo("MoveTo", transform, end, duration, PositionOf, SetPositionOf);
}

Tween LocalMoveTo(Transform* transform, Vec3 end, float duration) {
    return PropertyTo("LocalMoveTo", transform, end, duration, LocalPositionOf, SetLocalPositionOf);
}

// Rotations have no blendable form here, as BlendableBy rejects Quat at compile time.
Tween RotateTo(Transform* transform, Quat end, float duration) {
    return PropertyTo("RotateTo", transform, end, duration, RotationOf, SetRotationOf);
}

Tween LocalRotateTo(Transform* transform, Quat end, float duration) {
    return PropertyTo("LocalRotateTo", transform, end, duration, LocalRotationOf, SetLocalRotationOf);
}

// Uses the same accessors as ScaleTo, but the vector is an amount to add, not a final scale: from
// 1, a by of 0.5 ends at 1.5.
Tween BlendableScaleBy(Transform* transform, Vec3 by, float duration) {
    return BlendablePropertyBy("BlendableScaleBy", transform, by, duration, LocalScaleOf, SetLocalScaleOf);
}

Tween BlendableMoveBy(Transform* transform, Vec3 by, float duration) {
    return BlendablePropertyBy("BlendableMoveBy", transform, by, duration, PositionOf, SetPositionOf);
}

Tween BlendableLocalMoveBy(Transform* transform, Vec3 by, float duration) {
    return BlendablePropertyBy("BlendableLocalMoveBy", transform, by, duration, LocalPositionOf,
                               SetLocalPositionOf);
}

}  // namespace engine
