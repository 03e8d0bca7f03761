#pragma once
// Tween shortcuts over engine types, on the current runtime's scheduler. Each one targets its
// component (Tweens::KillTarget(transform) stops them) and is linked to the component's object,
// so it is killed, without writing, once that object is destroyed.
//
// Every shortcut is made by one builder, PropertyTo (or BlendablePropertyBy), which other layers
// use for their own components too:
//   Tween FillTo(Image* image, float end, float duration) {
//       return PropertyTo(
//           "FillTo", image, end, duration, [](Image& i) { return i.FillAmount(); },
//           [](Image& i, float v) { i.SetFillAmount(v); });
//   }

#include "engine/math.h"
#include "engine/object.h"
#include "engine/tween/tween.h"

namespace engine {

/// Local scale.
Tween ScaleTo(Transform* transform, Vec3 end, float duration);
Tween ScaleTo(Transform* transform, float uniformEnd, float duration);
/// World position.
Tween MoveTo(Transform* transform, Vec3 end, float duration);
Tween LocalMoveTo(Transform* transform, Vec3 end, float duration);
/// World rotation, slerped (Back and Elastic eases overshoot it too).
Tween RotateTo(Transform* transform, Quat end, float duration);
Tween LocalRotateTo(Transform* transform, Quat end, float duration);

/// Blendable: each adds its change per frame to whatever the value is, so several stack.
Tween BlendableScaleBy(Transform* transform, Vec3 by, float duration);
Tween BlendableMoveBy(Transform* transform, Vec3 by, float duration);
Tween BlendableLocalMoveBy(Transform* transform, Vec3 by, float duration);

namespace tween_detail {
/// Logs "<what>: no target; no tween made" and returns true when component is null.
bool MissingTarget(const char* what, const Component* component);

template <bool kBlendable, class C, class T, class Get, class Set>
Tween ComponentTween(const char* what, C* component, T value, float duration, Get get, Set set) {
    if (MissingTarget(what, component)) return Tween();
    // The getter and the setter hold a weak reference as well as the link, so that even a tween
    // that outlives its object inside a sequence never touches freed memory.
    Ref<C> ref(component);
    auto getter = [ref, get]() -> T { return ref ? get(*ref) : T{}; };
    auto setter = [ref, set](T v) {
        if (ref) set(*ref, v);
    };
    Tween tween;
    if constexpr (kBlendable)
        tween = Tweens::Get().BlendableBy(getter, setter, value, duration);
    else
        tween = Tweens::Get().To(getter, setter, value, duration);
    return tween.SetTarget(component).SetLink(component->gameObject());
}
}  // namespace tween_detail

/// A tween of one property of a component, read with get(C&) and written with set(C&, T),
/// targeting the component and linked to its object. `what` names the shortcut in the error
/// line logged for a null component (the handle returned then is inactive).
template <class C, class T, class Get, class Set>
Tween PropertyTo(const char* what, C* component, T end, float duration, Get get, Set set) {
    return tween_detail::ComponentTween<false>(what, component, end, duration, std::move(get),
                                               std::move(set));
}

/// PropertyTo's blendable form: adds its change per frame to whatever the property is.
template <class C, class T, class Get, class Set>
Tween BlendablePropertyBy(const char* what, C* component, T by, float duration, Get get, Set set) {
    return tween_detail::ComponentTween<true>(what, component, by, duration, std::move(get), std::move(set));
}

}  // namespace engine
