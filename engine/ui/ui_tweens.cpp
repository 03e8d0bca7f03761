#include "engine/ui/ui_tweens.h"

#include <string>

#include "engine/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Weak references in the getter and setter as well as the link: a tween kept alive inside a
// sequence after its object died never touches freed memory.
template <class C, class T, class Get, class Set>
Tween Make(const char* what, C* target, T end, float duration, Get get, Set set) {
    if (!target) {
        Debug::LogError(std::string(what) + ": no target; no tween made");
        return Tween();
    }
    Ref<C> ref(target);
    return Tweens::Get()
        .To([ref, get]() -> T { return ref ? get(*ref) : T{}; },
            [ref, set](T v) {
                if (ref) set(*ref, v);
            },
            end, duration)
        .SetTarget(target)
        .SetLink(target->gameObject());
}

}  // namespace

Tween AnchorPosTo(RectTransform* rect, Vec2 end, float duration) {
    return Make(
        "AnchorPosTo", rect, end, duration, [](RectTransform& r) { return r.AnchoredPosition(); },
        [](RectTransform& r, Vec2 v) { r.SetAnchoredPosition(v); });
}

Tween AnchorPos3DTo(RectTransform* rect, Vec3 end, float duration) {
    return Make(
        "AnchorPos3DTo", rect, end, duration, [](RectTransform& r) { return r.AnchoredPosition3D(); },
        [](RectTransform& r, Vec3 v) { r.SetAnchoredPosition3D(v); });
}

Tween AnchorPosXTo(RectTransform* rect, float endX, float duration) {
    return Make(
        "AnchorPosXTo", rect, endX, duration, [](RectTransform& r) { return r.AnchoredPosition3D().x; },
        [](RectTransform& r, float x) {
            Vec3 p = r.AnchoredPosition3D();
            p.x = x;
            r.SetAnchoredPosition3D(p);
        });
}

Tween AnchorPosYTo(RectTransform* rect, float endY, float duration) {
    return Make(
        "AnchorPosYTo", rect, endY, duration, [](RectTransform& r) { return r.AnchoredPosition3D().y; },
        [](RectTransform& r, float y) {
            Vec3 p = r.AnchoredPosition3D();
            p.y = y;
            r.SetAnchoredPosition3D(p);
        });
}

Tween SizeTo(RectTransform* rect, Vec2 end, float duration) {
    return Make(
        "SizeTo", rect, end, duration, [](RectTransform& r) { return r.SizeDelta(); },
        [](RectTransform& r, Vec2 v) { r.SetSizeDelta(v); });
}

Tween ColorTo(Graphic* graphic, Color end, float duration) {
    return Make(
        "ColorTo", graphic, end, duration, [](Graphic& g) { return g.GetColor(); },
        [](Graphic& g, Color c) { g.SetColor(c); });
}

Tween FadeTo(Graphic* graphic, float endAlpha, float duration) {
    return Make(
        "FadeTo", graphic, endAlpha, duration, [](Graphic& g) { return g.Alpha(); },
        [](Graphic& g, float a) { g.SetAlpha(a); });
}

Tween FillTo(Image* image, float endAmount, float duration) {
    return Make(
        "FillTo", image, endAmount, duration, [](Image& i) { return i.FillAmount(); },
        [](Image& i, float v) { i.SetFillAmount(v); });
}

}  // namespace engine
