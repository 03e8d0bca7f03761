#include "engine/tween/shortcuts.h"

#include <string>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {

namespace {

// Getters and setters hold a weak reference as well as the link, so that even a tween that
// outlives its object inside a sequence never touches freed memory.
template <class T, bool kBlendable, class Get, class Set>
Tween Make(const char* what, Transform* transform, T value, float duration, Get get, Set set) {
    if (!transform) {
        Debug::LogError(std::string(what) + ": no transform; no tween made");
        return Tween();
    }
    Ref<Transform> ref(transform);
    auto getter = [ref, get]() -> T { return ref ? get(*ref) : T{}; };
    auto setter = [ref, set](T v) {
        if (ref) set(*ref, v);
    };
    Tween tween;
    if constexpr (kBlendable) {
        tween = Tweens::Get().BlendableBy(getter, setter, value, duration);
    } else {
        tween = Tweens::Get().To(getter, setter, value, duration);
    }
    return tween.SetTarget(transform).SetLink(transform->gameObject());
}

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
    return Make<Vec3, false>("ScaleTo", transform, end, duration, LocalScaleOf, SetLocalScaleOf);
}

Tween ScaleTo(Transform* transform, float uniformEnd, float duration) {
    return ScaleTo(transform, Vec3{uniformEnd, uniformEnd, uniformEnd}, duration);
}

Tween MoveTo(Transform* transform, Vec3 end, float duration) {
    return Make<Vec3, false>("MoveTo", transform, end, duration, PositionOf, SetPositionOf);
}

Tween LocalMoveTo(Transform* transform, Vec3 end, float duration) {
    return Make<Vec3, false>("LocalMoveTo", transform, end, duration, LocalPositionOf, SetLocalPositionOf);
}

Tween RotateTo(Transform* transform, Quat end, float duration) {
    return Make<Quat, false>("RotateTo", transform, end, duration, RotationOf, SetRotationOf);
}

Tween LocalRotateTo(Transform* transform, Quat end, float duration) {
    return Make<Quat, false>("LocalRotateTo", transform, end, duration, LocalRotationOf, SetLocalRotationOf);
}

Tween BlendableScaleBy(Transform* transform, Vec3 by, float duration) {
    return Make<Vec3, true>("BlendableScaleBy", transform, by, duration, LocalScaleOf, SetLocalScaleOf);
}

Tween BlendableMoveBy(Transform* transform, Vec3 by, float duration) {
    return Make<Vec3, true>("BlendableMoveBy", transform, by, duration, PositionOf, SetPositionOf);
}

Tween BlendableLocalMoveBy(Transform* transform, Vec3 by, float duration) {
    return Make<Vec3, true>("BlendableLocalMoveBy", transform, by, duration, LocalPositionOf,
                            SetLocalPositionOf);
}

}  // namespace engine
