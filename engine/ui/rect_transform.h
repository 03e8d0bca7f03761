#pragma once
// Rectangles of screen-space UI. A RectTransform sits beside the object's Transform: the Transform
// keeps the hierarchy, the local rotation and the local scale; the RectTransform says where the
// rectangle sits inside its parent's rectangle (anchors, pivot, anchored position, size).
//
// Units are canvas units: the root canvas is the reference resolution (1080x1920) scaled to fit
// the screen, so a layout reads the same on every window. Own space has its origin at the pivot.
//
//   anchor box = parent rect's min + parent size * anchorMin .. anchorMax
//   size       = anchor box size + sizeDelta
//   pivot point (in the parent's own space) = anchor box min + anchor box size * pivot + anchoredPosition

#include "engine/object.h"
#include "engine/render/geometry.h"

namespace engine {

class Canvas;

class RectTransform final : public Component {
  public:
    Vec2 AnchorMin() const { return anchorMin_; }
    Vec2 AnchorMax() const { return anchorMax_; }
    Vec2 Pivot() const { return pivot_; }
    Vec2 AnchoredPosition() const { return {anchored_.x, anchored_.y}; }
    /// The anchored position with its z, which only a rotated parent makes visible.
    Vec3 AnchoredPosition3D() const { return anchored_; }
    Vec2 SizeDelta() const { return sizeDelta_; }

    void SetAnchorMin(Vec2 v) { anchorMin_ = v; }
    void SetAnchorMax(Vec2 v) { anchorMax_ = v; }
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin_ = min;
        anchorMax_ = max;
    }
    void SetPivot(Vec2 v) { pivot_ = v; }
    /// Keeps z.
    void SetAnchoredPosition(Vec2 v) { anchored_ = {v.x, v.y, anchored_.z}; }
    void SetAnchoredPosition3D(Vec3 v) { anchored_ = v; }
    void SetSizeDelta(Vec2 v) { sizeDelta_ = v; }
    /// Anchors, pivot and size in one go: a fixed-size box centred on an anchor point.
    void Place(Vec2 anchor, Vec2 size, Vec2 position = {}, Vec2 pivot = {0.5f, 0.5f});
    /// Stretch over the parent with insets (left, bottom, right, top) in canvas units.
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    /// The rectangle in own space (origin at the pivot), canvas units.
    Rect GetRect() const;
    Vec2 Size() const { return GetRect().Max() - GetRect().Min(); }
    /// Own space to screen pixels (origin bottom-left).
    Mat4 LocalToScreen() const;
    /// Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    void GetScreenCorners(Vec2 out[4]) const;
    /// Axis-aligned screen box around the corners.
    Rect ScreenRect() const;
    /// Screen point to own space; false when the rectangle is seen edge-on.
    bool ScreenPointToLocal(Vec2 screen, Vec2& local) const;
    bool ContainsScreenPoint(Vec2 screen) const;

    /// The RectTransform of the parent object, or null at the top of a UI tree.
    RectTransform* ParentRect() const;
    /// The nearest canvas on this object or above, and the root canvas above everything.
    Canvas* GetCanvas() const;
    Canvas* RootCanvas() const;

    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

    // ---- kept by the canvas pass (what was last laid out and drawn); not for game code ----
    struct Cached {
        Mat4 toScreen;
        Rect rect;
        int64_t frame = -1;
    };
    const Cached& Cache() const { return cache_; }
    void StoreCache(const Mat4& toScreen, Rect rect, int64_t frame) { cache_ = {toScreen, rect, frame}; }

    /// The rect of a child whose parent rectangle is parentRect (pure; used by the pass and queries).
    static Rect RectIn(Rect parentRect, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 sizeDelta);
    /// Where the pivot sits in the parent's own space.
    static Vec2 PivotIn(Rect parentRect, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchored);
    /// Local matrix from own space to the parent's own space.
    Mat4 LocalMatrix(Rect parentRect) const;

  private:
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec3 anchored_{};
    Vec2 sizeDelta_{100, 100};
    Cached cache_;
};

/// A new object with a RectTransform under parent (null: at the root), local pose reset.
GameObject* CreateUIObject(const std::string& name, Transform* parent = nullptr);

}  // namespace engine
