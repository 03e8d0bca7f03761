/*
 * Builds tweens for UI properties by handing PropertyTo a target, an end value, a duration and a
 * pair of accessors. The accessors capture nothing and reach the component through the reference
 * they are passed, so a tween holds no other state from these functions.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Tween AnchorPosTo(RectTransform* rect, Vec2 end, float duration) {
    return PropertyTo(
        "AnchorPosTo", rect, end, duration, [](RectTransform& r) { return r.AnchoredPosition(); },
        [](RectTransform& r, Vec2 v) { r.SetAnchoredPosition(v); });
}

Tween AnchorPos3DTo(RectTransform* rect, Vec3 end, float duration) {
    return PropertyTo(
        "AnchorPos3DTo", rect, end, duration, [](RectTransform& r) { return r.AnchoredPosition3D(); },
        [](RectTransform& r, Vec3 v) { r.SetAnchoredPosition3D(v); });
}

// The setter reads the current position again on each call and replaces x alone. An x tween and a
// y tween can therefore run together on one element without overwriting each other.
Tween AnchorPosXTo(RectTransform* rect, float endX, float duration) {
    return PropertyTo(
        "AnchorPosXTo", rect, endX, duration, [](RectTransform& r) { return r.AnchoredPosition3D().x; },
        [](RectTransform& r, float x) {
            Vec3 p = r.AnchoredPosition3D();
            p.x = x;
            r.SetAnchoredPosition3D(p);
        });
}

// The counterpart for y, with the same read, change and write back, which keeps x and z.
Tween AnchorPosYTo(RectTransform* rect, float endY, float duration) {
    return PropertyTo(
        "AnchorPosYTo", rect, endY, duration, [](RectTransform& r) { return r.AnchoredPosition3D().y; },
        [](RectTransform& r, float y) {
            Vec3 p = r.AnchoredPosition3D();
            p.y = y;
            r.SetAnchoredPosition3D(p);
        });
}

Tween SizeTo(RectTransform* rect, Vec2 end, float duration) {
    return PropertyTo(
        "SizeTo", rect, end, duration, [](RectTransform& r) { return r.SizeDelta(); },
        [](RectTransform& r, Vec2 v) { r.SetSizeDelta(v); });
}

Tween ColorTo(Graphic* graphic, Color end, float duration) {
    return PropertyTo(
        "ColorTo", graphic, end, duration, [](Graphic& g) { return g.GetColor(); },
        [](Graphic& g, Color c) { g.SetColor(c); });
}

// Goes through Alpha() and SetAlpha() rather than the whole colour, unlike ColorTo, which writes
// all four channels and so would compete with a fade running on the same graphic.
Tween FadeTo(Graphic* graphic, float endAlpha, float duration) {
    return PropertyTo(
        "FadeTo", graphic, endAlpha, duration, [](Graphic& g) { return g.Alpha(); },
        [](Graphic& g, float a) { g.SetAlpha(a); });
}

Tween FillTo(Image* image, float endAmount, float duration) {
    return PropertyTo(
        "FillTo", image, endAmount, duration, [](Image& i) { return i.FillAmount(); },
        [](Image& i, float v) { i.SetFillAmount(v); });
}

}  // namespace engine
