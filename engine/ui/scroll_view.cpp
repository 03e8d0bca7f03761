/*
 * Scrolls a content rectangle by changing its anchored position, from drags, from glides and
 * springs, or from a normalised position. OnBeginDrag records where pointer and content started,
 * OnDrag derives the position from those two, and LateUpdate measures the drag's speed and, once
 * the drag is over, uses it to glide or springs the content back. CalculateOffset decides for both
 * how far the content lies beyond its ends. These moves all pass through SetContentPosition, which
 * holds locked axes still and notifies listeners.
 */
#include "engine/ui/scroll_view.h"

#include <cmath>
#include <limits>

#include "engine/time.h"
#include "engine/ui/fields.h"

namespace engine {

namespace {

// Maps an overshoot to a smaller one that approaches but never reaches the view size. For a view
// of 400, an overshoot of 200 gives (1 - 1 / 1.275) * 400, about 86. The sign is kept.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

// Critically damped spring towards target (the usual game-engine smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step has passed the target, from either side; the value then lands on the
    // target and the speed becomes zero instead of oscillating.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

float& Axis(Vec2& v, int a) {
    return a == 0 ? v.x : v.y;
}
float Axis(const Vec2& v, int a) {
    return a == 0 ? v.x : v.y;
}

}  // namespace

// Can still return null when this object has no RectTransform, so callers check the result.
RectTransform* ScrollView::Viewport() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return GetComponent<RectTransform>();
}

ScrollView::Bounds2 ScrollView::ViewBounds() const {
    RectTransform* v = Viewport();
    if (!v) return {};
    const Rect r = v->GetRect();
    return {r.Min(), r.Max()};
}

ScrollView::Bounds2 ScrollView::ContentBounds() const {
    RectTransform* c = content_.Get();
    RectTransform* v = Viewport();
    if (!c || !v) return {};
    const Rect cr = c->GetRect();
    const Vec3 s = c->transform()->LocalScale();
    // Applies the content's scale but no rotation, so this branch fits content that is not rotated
    // against its viewport.
    if (c->ParentRect() == v) {
        // The usual set-up, done in plain arithmetic so positions read back exactly.
        const Vec2 p = RectTransform::PivotIn(v->GetRect(), c->AnchorMin(), c->AnchorMax(), c->Pivot(),
                                              c->AnchoredPosition());
        return {{p.x + cr.x * s.x, p.y + cr.y * s.y},
                {p.x + (cr.x + cr.width) * s.x, p.y + (cr.y + cr.height) * s.y}};
    }
    // General case: content space to screen, then back into viewport space, with the corners
    // sorted because the mapping may flip them.
    const Mat4 m = v->LocalToScreen().Inverse() * c->LocalToScreen();
    const Vec2 a = m.MultiplyPoint({cr.x, cr.y, 0}).xy();
    const Vec2 b = m.MultiplyPoint({cr.x + cr.width, cr.y + cr.height, 0}).xy();
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// With a view of 0 to 400 and content of 0 to 1000, a delta of 50 leaves a gap at the low end and
// returns -50; a delta of -700 puts the high edge at 300 and returns 100. Locked axes and
// unrestricted movement return 0.
Vec2 ScrollView::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movement_ == MovementType::Unrestricted) return offset;
    const Bounds2 vb = ViewBounds();
    Bounds2 cb = ContentBounds();
    cb.min += delta;
    cb.max += delta;
    for (int a = 0; a < 2; ++a) {
        if (!(a == 0 ? horizontal_ : vertical_)) continue;
        // Content narrower than the view keeps its low edge at the view's low edge.
        const float size = std::max(Axis(cb.max, a) - Axis(cb.min, a), Axis(vb.max, a) - Axis(vb.min, a));
        const float maxOffset = Axis(vb.max, a) - (Axis(cb.min, a) + size);
        const float minOffset = Axis(vb.min, a) - Axis(cb.min, a);
        // The small tolerance keeps rounding errors from counting as overshoot, which would set
        // the spring going on content at rest.
        if (minOffset < -0.001f)
            Axis(offset, a) = minOffset;
        else if (maxOffset > 0.001f)
            Axis(offset, a) = maxOffset;
    }
    return offset;
}

float ScrollView::Normalized(int a) const {
    RectTransform* c = content_.Get();
    if (!c) return 0;
    // Returns the stored value instead of a recomputed one that rounding could alter. The
    // comparison covers both coordinates, so a move on the other axis also leads to recomputing.
    if (setValid_[a] && c->AnchoredPosition() == setAt_[a]) return setValue_[a];
    const Bounds2 vb = ViewBounds(), cb = ContentBounds();
    const float hidden = Axis(cb.Size(), a) - Axis(vb.Size(), a);
    // Nothing is hidden, so there is no range to divide by; the answer is just one end or the
    // other.
    if (hidden <= 0) return Axis(vb.min, a) > Axis(cb.min, a) ? 1.0f : 0.0f;
    return (Axis(vb.min, a) - Axis(cb.min, a)) / hidden;
}

void ScrollView::SetNormalized(int a, float value) {
    RectTransform* c = content_.Get();
    if (!c) return;
    const Bounds2 vb = ViewBounds(), cb = ContentBounds();
    const float hidden = Axis(cb.Size(), a) - Axis(vb.Size(), a);
    // With 600 units hidden and a view starting at 0, a value of 0.25 wants the content's low edge
    // at -150. The value is not clamped, so one outside 0 to 1 moves the content past an end.
    const float wantMin = Axis(vb.min, a) - value * hidden;
    Vec2 pos = c->AnchoredPosition();
    Axis(pos, a) += wantMin - Axis(cb.min, a);
    SetContentPosition(pos);
    setValue_[a] = value;
    // Read back after the move, because a locked axis may have kept its old coordinate.
    setAt_[a] = c->AnchoredPosition();
    setValid_[a] = true;
}

float ScrollView::HorizontalNormalizedPosition() const {
    return Normalized(0);
}
void ScrollView::SetHorizontalNormalizedPosition(float value) {
    SetNormalized(0, value);
}
float ScrollView::VerticalNormalizedPosition() const {
    return Normalized(1);
}
void ScrollView::SetVerticalNormalizedPosition(float value) {
    SetNormalized(1, value);
}

void ScrollView::SetContentPosition(Vec2 p) {
    RectTransform* c = content_.Get();
    if (!c) return;
    if (!horizontal_) p.x = c->AnchoredPosition().x;
    if (!vertical_) p.y = c->AnchoredPosition().y;
    // An unchanged position returns here, so listeners hear only about real moves.
    if (p == c->AnchoredPosition()) return;
    c->SetAnchoredPosition(p);
    // Normalised positions need both bounds worked out, so that cost is skipped when nobody
    // listens.
    if (onValueChanged.ListenerCount() > 0 || !onValueChanged.Persistent().empty())
        onValueChanged.Invoke({Normalized(0), Normalized(1)});
}

void ScrollView::OnInitializePotentialDrag(PointerEventData&) {
    velocity_ = {};
}

void ScrollView::OnBeginDrag(PointerEventData& data) {
    RectTransform* c = content_.Get();
    RectTransform* v = Viewport();
    if (!c || !v || !IsActiveAndEnabled()) return;
    // If the pointer cannot be mapped into the viewport, dragging_ stays false and OnDrag ignores
    // the gesture.
    if (!v->ScreenPointToLocal(data.position, pointerStartLocal_)) return;
    contentStart_ = c->AnchoredPosition();
    dragging_ = true;
}

void ScrollView::OnDrag(PointerEventData& data) {
    RectTransform* c = content_.Get();
    RectTransform* v = Viewport();
    if (!dragging_ || !c || !v) return;
    Vec2 local;
    if (!v->ScreenPointToLocal(data.position, local)) return;
    // Measured from the start of the drag, not from the last event, so rubber-band resistance does
    // not build up from one event to the next.
    Vec2 pos = contentStart_ + (local - pointerStartLocal_);
    const Vec2 offset = CalculateOffset(pos - c->AnchoredPosition());
    // Brings the content back to its end; the elastic case then lets part of the overshoot return.
    // In a view of 400, a pull of 200 too far has an offset of -200 and finishes about 86 past the
    // end.
    pos += offset;
    if (movement_ == MovementType::Elastic) {
        const Vec2 view = ViewBounds().Size();
        if (offset.x != 0) pos.x -= RubberDelta(offset.x, view.x);
        if (offset.y != 0) pos.y -= RubberDelta(offset.y, view.y);
    }
    SetContentPosition(pos);
}

void ScrollView::OnEndDrag(PointerEventData&) {
    // The velocity is left alone so that LateUpdate can carry on with the glide.
    dragging_ = false;
}

void ScrollView::LateUpdate() {
    RectTransform* c = content_.Get();
    if (!c) return;
    const float dt = Time::UnscaledDeltaTime();
    // Also protects the division by dt in the velocity measurement below.
    if (dt <= 0) return;
    const Vec2 offset = CalculateOffset({});
    if (!dragging_ && (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
        Vec2 pos = c->AnchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (!(a == 0 ? horizontal_ : vertical_)) {
                Axis(velocity_, a) = 0;
                continue;
            }
            if (movement_ == MovementType::Elastic && Axis(offset, a) != 0) {
                float speed = Axis(velocity_, a);
                // The spring's target is the current position plus the offset, which is the end
                // that was passed.
                Axis(pos, a) =
                    SmoothDamp(Axis(pos, a), Axis(pos, a) + Axis(offset, a), speed, elasticity_, dt);
                if (std::fabs(speed) < 1) speed = 0;
                Axis(velocity_, a) = speed;
                springing_[a] = true;
            } else if (springing_[a]) {
                // Back inside the ends: the spring's speed is not a flick to glide on with.
                Axis(velocity_, a) = 0;
                springing_[a] = false;
            } else if (inertia_) {
                // Raising the rate to dt makes the slowdown independent of the frame rate: at
                // 0.135, a speed of 1000 falls to 135 after one second however many frames that
                // took.
                Axis(velocity_, a) *= std::pow(deceleration_, dt);
                if (std::fabs(Axis(velocity_, a)) < 1) Axis(velocity_, a) = 0;
                Axis(pos, a) += Axis(velocity_, a) * dt;
            } else {
                Axis(velocity_, a) = 0;
            }
        }
        // Cuts a glide step that would cross an end back to that end before it is applied.
        if (movement_ == MovementType::Clamped) pos += CalculateOffset(pos - c->AnchoredPosition());
        SetContentPosition(pos);
    }
    if (dragging_ && inertia_ && hasPrev_) {
        const Vec2 now = (c->AnchoredPosition() - prevPosition_) / dt;
        // Blends the newest speed in gradually, so one uneven frame does not decide the flick: at
        // dt 0.02 it counts for a fifth, and from 0.1 upward it replaces the old value.
        velocity_ = Vec2::Lerp(velocity_, now, std::min(1.0f, dt * 10));
    }
    // Stored after any movement of this frame. hasPrev_ keeps the first frame from measuring a
    // speed against an unset position.
    prevPosition_ = c->AnchoredPosition();
    hasPrev_ = true;
}

void ScrollView::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    // Without content the drag handlers, the setters and LateUpdate all return early.
    f.ReadRef("content", content_);
    f.ReadRef("viewport", viewport_);
    f.Read("horizontal", horizontal_);
    f.Read("vertical", vertical_);
    f.ReadEnum("movementType", movement_,
               {std::pair{"Unrestricted", MovementType::Unrestricted},
                std::pair{"Elastic", MovementType::Elastic}, std::pair{"Clamped", MovementType::Clamped}});
    f.Read("inertia", inertia_);
    f.Read("decelerationRate", deceleration_);
    f.Read("elasticity", elasticity_);
    f.ReadEvent("onValueChanged", onValueChanged);
}

}  // namespace engine
