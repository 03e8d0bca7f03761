/*
 * Turns anchors, pivot, size delta and anchored position into rectangles and matrices, and maps
 * points between a rectangle's own space and screen pixels. GetRect and LocalToScreen climb the
 * parents until they meet a root canvas or run out of parent rectangles, then combine the results
 * on the way down through RectIn and LocalMatrix. Both compute afresh on each call instead of
 * reading the stored cache, and the corner and hit tests build on them.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/fields.h"

namespace engine {

namespace {

// The root's own space has its origin at the screen centre. For a 540x960 screen and a scale of
// 0.5 the rectangle starts at -540, and -540 * 0.5 + 270 gives pixel 0. RootCanvasRect must use
// the same origin and scale.
Mat4 RootCanvasMatrix(const Canvas& canvas) {
    const Vec2 screen = CanvasSystem::Get().ScreenSize();
    const float s = canvas.ScaleFactor();
    return Mat4::TRS({screen.x * 0.5f, screen.y * 0.5f, 0}, Quat::Identity(), {s, s, 1});
}

Rect RootCanvasRect(const Canvas& canvas) {
    const Vec2 screen = CanvasSystem::Get().ScreenSize();
    const float s = canvas.ScaleFactor();
    const float w = screen.x / s, h = screen.y / s;
    return {-w * 0.5f, -h * 0.5f, w, h};
}

// A canvas that is not the root yields null, so a nested one is laid out from its anchors like an
// ordinary rectangle.
Canvas* RootCanvasOn(const RectTransform& rt) {
    Canvas* c = rt.GetComponent<Canvas>();
    return c && c->IsRootCanvas() ? c : nullptr;
}

Json Vec2Json(Vec2 v) {
    return Json::array({v.x, v.y});
}

}  // namespace

// Only the parent's size matters here, not its position. A parent 400 wide with anchors 0.25 to
// 0.75 and a size delta of 20 gives a width of 220, and a pivot of 0.5 puts the left edge at -110.
Rect RectTransform::RectIn(Rect parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 sizeDelta) {
    const float w = (aMax.x - aMin.x) * parent.width + sizeDelta.x;
    const float h = (aMax.y - aMin.y) * parent.height + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

Vec2 RectTransform::PivotIn(Rect parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 anchored) {
    const Vec2 lo{parent.x + parent.width * aMin.x, parent.y + parent.height * aMin.y};
    const Vec2 hi{parent.x + parent.width * aMax.x, parent.y + parent.height * aMax.y};
    return {lo.x + (hi.x - lo.x) * pivot.x + anchored.x, lo.y + (hi.y - lo.y) * pivot.y + anchored.y};
}

// Translation comes entirely from the anchors and the anchored position; the Transform contributes
// only its rotation and scale.
Mat4 RectTransform::LocalMatrix(Rect parentRect) const {
    const Vec2 p = PivotIn(parentRect, anchorMin_, anchorMax_, pivot_, {anchored_.x, anchored_.y});
    const Transform* t = transform();
    return Mat4::TRS({p.x, p.y, anchored_.z}, t->LocalRotation(), t->LocalScale());
}

void RectTransform::Place(Vec2 anchor, Vec2 size, Vec2 position, Vec2 pivot) {
    anchorMin_ = anchorMax_ = anchor;
    sizeDelta_ = size;
    pivot_ = pivot;
    SetAnchoredPosition(position);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {-(left + right), -(bottom + top)};
    // The offset makes up for the pivot. With insets of 10 left and 30 right and a pivot of 0.5,
    // the size delta is -40 and the anchored x is 10 - 20 = -10, which puts the left edge exactly
    // 10 inside. The pivot must be set first, since changing it later shifts an inset rectangle.
    SetAnchoredPosition({left + sizeDelta_.x * pivot_.x, bottom + sizeDelta_.y * pivot_.y});
}

// Looks at the direct parent only: a parent object without a RectTransform ends the chain, and the
// rectangle is then laid out against the screen.
RectTransform* RectTransform::ParentRect() const {
    Transform* p = transform()->Parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::GetCanvas() const {
    return gameObject()->GetComponentInParent<Canvas>();
}

Canvas* RectTransform::RootCanvas() const {
    Canvas* c = GetCanvas();
    return c ? c->RootCanvas() : nullptr;
}

Rect RectTransform::GetRect() const {
    // The root test comes first because a root canvas takes its rectangle from the screen and
    // ignores its own anchors, pivot and size.
    if (Canvas* root = RootCanvasOn(*this)) return RootCanvasRect(*root);
    if (RectTransform* parent = ParentRect())
        return RectIn(parent->GetRect(), anchorMin_, anchorMax_, pivot_, sizeDelta_);
    const Vec2 screen = CanvasSystem::Get().ScreenSize();
    return RectIn({0, 0, screen.x, screen.y}, anchorMin_, anchorMax_, pivot_, sizeDelta_);
}

Mat4 RectTransform::LocalToScreen() const {
    if (Canvas* root = RootCanvasOn(*this)) return RootCanvasMatrix(*root);
    // The parent's matrix stands on the left so that a point goes from own space to the parent's
    // space first and from there to the screen.
    if (RectTransform* parent = ParentRect()) return parent->LocalToScreen() * LocalMatrix(parent->GetRect());
    const Vec2 screen = CanvasSystem::Get().ScreenSize();
    return LocalMatrix({0, 0, screen.x, screen.y});
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
    const Mat4 m = LocalToScreen();
    const Rect r = GetRect();
    out[0] = m.MultiplyPoint({r.x, r.y, 0}).xy();
    out[1] = m.MultiplyPoint({r.x, r.y + r.height, 0}).xy();
    out[2] = m.MultiplyPoint({r.x + r.width, r.y + r.height, 0}).xy();
    out[3] = m.MultiplyPoint({r.x + r.width, r.y, 0}).xy();
}

Rect RectTransform::ScreenRect() const {
    Vec2 c[4];
    GetScreenCorners(c);
    // All four corners are compared because rotation or a negative scale can make any of them the
    // extreme one.
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

namespace ui_detail {
// Own-space point (z = 0) under a screen point, for a matrix that maps own space to the screen.
bool ScreenToLocal(const Mat4& m, Vec2 s, Vec2& local) {
    // Inverts the x and y part of the matrix after removing the translation. With a scale of 2 and
    // a translation of (100, 50), the screen point (120, 90) becomes (20, 40) and then (10, 20).
    const float a = m.m[0][0], b = m.m[1][0], c = m.m[0][1], d = m.m[1][1];
    const float det = a * d - b * c;
    // A determinant near zero means the plane collapses to a line or a point on the screen; local
    // is then left untouched.
    if (std::fabs(det) < 1e-12f) return false;
    const float x = s.x - m.m[3][0], y = s.y - m.m[3][1];
    local = {(d * x - b * y) / det, (-c * x + a * y) / det};
    return true;
}
}  // namespace ui_detail

bool RectTransform::ScreenPointToLocal(Vec2 screen, Vec2& local) const {
    return ui_detail::ScreenToLocal(LocalToScreen(), screen, local);
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Vec2 local;
    if (!ScreenPointToLocal(screen, local)) return false;
    const Rect r = GetRect();
    // Testing in own space handles rotated rectangles too. All four edges count as inside.
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

void RectTransform::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.Read("anchorMin", anchorMin_);
    f.Read("anchorMax", anchorMax_);
    // The shorthand is read after anchorMin and anchorMax, so it overrides both.
    if (const Json* a = f.Find("anchor"); a && a->is_array()) {
        f.Read("anchor", anchorMin_);
        anchorMax_ = anchorMin_;
    }
    f.Read("pivot", pivot_);
    f.Read("sizeDelta", sizeDelta_);
    if (const Json* p = f.Find("anchoredPosition"); p && p->is_array()) {
        if (p->size() >= 3) {
            f.Read("anchoredPosition", anchored_);
        } else {
            // A two-number position goes through the setter so that the current z survives.
            Vec2 v = AnchoredPosition();
            f.Read("anchoredPosition", v);
            SetAnchoredPosition(v);
        }
    }
    // "stretch": true, or insets [left, bottom, right, top].
    if (const Json* s = f.Find("stretch")) {
        if (s->is_boolean() && s->get<bool>()) Stretch();
        if (s->is_array()) {
            Vec4 in;
            f.Read("stretch", in);
            Stretch(in.x, in.y, in.z, in.w);
        }
    }
}

void RectTransform::Save(Json& fields) const {
    fields["anchorMin"] = Vec2Json(anchorMin_);
    fields["anchorMax"] = Vec2Json(anchorMax_);
    fields["pivot"] = Vec2Json(pivot_);
    // Three numbers are written so that Load takes its 3D branch and restores z.
    fields["anchoredPosition"] = Json::array({anchored_.x, anchored_.y, anchored_.z});
    fields["sizeDelta"] = Vec2Json(sizeDelta_);
}

GameObject* CreateUIObject(const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create(name);
    // The new rectangle has the default 100x100 size centred on its parent until the caller places
    // or stretches it.
    go->AddComponent<RectTransform>();
    if (parent) go->transform()->SetParent(parent, false);
    return go;
}

}  // namespace engine
