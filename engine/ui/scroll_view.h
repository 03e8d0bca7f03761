#pragma once
// ScrollView: content larger than its viewport, moved by dragging. Horizontal by default (the
// shop's pages); the normalised position is 0 with the content's left edge in view and 1 with its
// right edge in view. After a release the content glides on (inertia) and slows down; past an
// end it is pulled back elastically. StopMovement() ends any glide at once.
//
// The drag events reach every behaviour on the scroll view's object, so a pager beside it sees
// the same begin-drag and end-drag (UIPagedScroll does).

#include "engine/ui/event_system.h"
#include "engine/ui/handlers.h"
#include "engine/ui/rect_transform.h"

namespace engine {

enum class MovementType : uint8_t {
    Unrestricted,  ///< no ends
    Elastic,       ///< can be pulled past an end and springs back
    Clamped,       ///< stops at the ends
};

class ScrollView final : public Behaviour,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
  public:
    /// Called with the normalised position whenever the content moved.
    UIEvent<Vec2> onValueChanged;

    RectTransform* Content() const { return content_.Get(); }
    void SetContent(RectTransform* content) { content_ = content; }
    /// The visible window; this object's rectangle when not set.
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport) { viewport_ = viewport; }
    bool Horizontal() const { return horizontal_; }
    bool Vertical() const { return vertical_; }
    void SetAxes(bool horizontal, bool vertical) {
        horizontal_ = horizontal;
        vertical_ = vertical;
    }
    MovementType Movement() const { return movement_; }
    void SetMovement(MovementType m) { movement_ = m; }
    bool Inertia() const { return inertia_; }
    void SetInertia(bool on) { inertia_ = on; }
    /// Fraction of speed left after one second of gliding.
    void SetDecelerationRate(float rate) { deceleration_ = rate; }
    /// Seconds the elastic pull-back takes, roughly.
    void SetElasticity(float e) { elasticity_ = e; }

    /// Reading back what was set returns it exactly while nothing else has moved the content.
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    /// Canvas units per second.
    Vec2 Velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool IsDragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void LateUpdate() override;
    void Load(const Json& fields, TemplateContext& context) override;

  private:
    struct Bounds2 {
        Vec2 min, max;
        Vec2 Size() const { return max - min; }
    };
    Bounds2 ViewBounds() const;
    Bounds2 ContentBounds() const;
    /// How far the content must move (viewport space) to be back inside its ends, after a move of delta.
    Vec2 CalculateOffset(Vec2 delta) const;
    float Normalized(int axis) const;
    void SetNormalized(int axis, float value);
    void SetContentPosition(Vec2 p);

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = false;
    MovementType movement_ = MovementType::Elastic;
    bool inertia_ = true;
    float deceleration_ = 0.135f;
    float elasticity_ = 0.1f;
    Vec2 velocity_;
    bool dragging_ = false;
    Vec2 pointerStartLocal_;
    Vec2 contentStart_;
    Vec2 prevPosition_;
    bool hasPrev_ = false;
    bool springing_[2] = {false, false};
    // Last value set per axis, with the content position it produced (exact read-back).
    float setValue_[2] = {0, 0};
    Vec2 setAt_[2];
    bool setValid_[2] = {false, false};
};

}  // namespace engine
