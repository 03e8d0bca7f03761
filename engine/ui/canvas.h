#pragma once
// Canvases: the drawing surfaces of screen-space UI. A canvas shows its subtree while it is
// enabled; its GraphicRaycaster lets that subtree take touches while the ray-caster is enabled.
// A root canvas (no canvas above it) covers the screen: the reference resolution scaled to the
// window, so a 1080x1920 layout fits a 540x960 window at scale 0.5. Root canvases draw in
// sortingOrder (ties: creation order); a canvas nested in another draws in hierarchy order and
// hides its subtree when disabled, which is how one button can be shown or hidden as a whole.
//
// CanvasSystem is the runtime service that lays out every canvas (top-down, once per pass),
// keeps the draw list that the event system hit-tests, and draws into the graphics overlay in
// FramePhase::LateUpdate, after the behaviours' LateUpdate.

#include <cstdint>
#include <vector>

#include "engine/object.h"
#include "engine/render/geometry.h"
#include "engine/runtime.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Graphic;
class RectTransform;
class ScreenBatch;

/// How a root canvas scales the reference resolution to the screen.
enum class ScreenMatchMode : uint8_t {
    Expand,              ///< the whole reference area stays visible (the smaller of the two ratios)
    MatchWidthOrHeight,  ///< blend width and height ratios by matchWidthOrHeight (0 width, 1 height)
};

class Canvas final : public Behaviour {
  public:
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    Vec2 ReferenceResolution() const { return reference_; }
    void SetReferenceResolution(Vec2 r) { reference_ = r; }
    ScreenMatchMode MatchMode() const { return matchMode_; }
    void SetMatchMode(ScreenMatchMode m, float matchWidthOrHeight = 0.5f) {
        matchMode_ = m;
        match_ = matchWidthOrHeight;
    }

    bool IsRootCanvas() const;
    Canvas* RootCanvas() const;
    /// Screen pixels per canvas unit of the root canvas above (or this one).
    float ScaleFactor() const;
    /// True when this canvas and every canvas above it are enabled on an active object.
    bool IsShown() const;

    void Awake() override;
    void OnDestroy() override;
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

    /// The scale a root canvas with these settings gets on a screen of this size.
    static float ScaleFor(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match);

  private:
    int sortingOrder_ = 0;
    Vec2 reference_{1080, 1920};
    ScreenMatchMode matchMode_ = ScreenMatchMode::Expand;
    float match_ = 0.5f;
    uint64_t serial_ = 0;
    friend class CanvasSystem;
};

/// Lets the graphics of its canvas take touches while enabled.
class GraphicRaycaster final : public Behaviour {
  public:
    void Load(const Json& fields, TemplateContext& context) override;
};

/// Clips what its subtree draws, and where it can be touched, to its rectangle (a scroll view's
/// viewport, a button that a shine sweeps across).
class RectMask final : public Behaviour {};

class CanvasSystem final : public RuntimeService {
  public:
    CanvasSystem();
    /// The current runtime's canvas system (created on first use).
    static CanvasSystem& Get();

    /// One drawn graphic, in draw order, as the last pass saw it.
    struct Item {
        Ref<Graphic> graphic;
        Ref<RectTransform> rect;
        Ref<GraphicRaycaster> raycaster;  ///< nearest ray-caster above, or none
        Rect clip;
        bool clipped;
    };
    /// Lay every shown canvas out and rebuild the draw list (idempotent within a frame).
    void Rebuild();
    const std::vector<Item>& Items() const { return items_; }
    /// Draw the current draw list into a batch (the graphics overlay in the frame).
    void Draw(ScreenBatch& batch);

    /// Root canvases take this screen size instead of the real one (tests of other resolutions).
    void OverrideScreenSize(Vec2 size) {
        screenOverride_ = size;
        hasOverride_ = size.x > 0 && size.y > 0;
    }
    Vec2 ScreenSize() const;

    void OnFrame(FramePhase phase) override;

    // ---- used by Canvas ----
    void Add(Canvas* canvas);
    void Remove(Canvas* canvas);

  private:
    struct State {
        Mat4 toScreen;
        Rect rect;
        GraphicRaycaster* raycaster;
        Rect clip;
        bool clipped;
    };
    void Visit(Transform* t, const State& parent, bool isRoot);

    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> roots_;
    std::vector<Item> items_;
    uint64_t nextSerial_ = 1;
    int64_t frame_ = 0;
    Vec2 screenOverride_;
    bool hasOverride_ = false;
};

}  // namespace engine
