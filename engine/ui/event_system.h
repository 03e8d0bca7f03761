#pragma once
// The event system: turns this frame's touches (the mouse reads as finger 0) into pointer events
// on UI objects, in FramePhase::EarlyUpdate, so behaviours' Update already knows whether a touch
// belongs to the UI.
//
// A touch goes to the topmost graphic under it that takes touches (RaycastTarget) on a canvas
// whose GraphicRaycaster is enabled; a canvas with its ray-caster disabled is seen through.
// From the hit object the events bubble up to the first object with a handler of each kind,
// and are delivered to every enabled behaviour on that object that implements the interface:
//   press:   IPointerDownHandler, and IInitializePotentialDragHandler on the drag target
//   move:    past the drag threshold IBeginDragHandler, then IDragHandler on every move
//            (the press is released then: a drag never clicks)
//   release: IPointerUpHandler, IPointerClickHandler (released over what was pressed), IEndDragHandler
//
// Handlers may show, hide, create or destroy UI freely; the next pass sees the change.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

class Graphic;

struct PointerEventData {
    int pointerId = 0;
    Vec2 position;                 ///< screen pixels, origin bottom-left
    Vec2 delta;                    ///< since the previous event of this pointer
    Vec2 pressPosition;            ///< where it went down
    Ref<GameObject> pointerEnter;  ///< what is under it now (the hit graphic's object)
    Ref<GameObject> pointerPress;  ///< the object that took the press (clicks go here)
    Ref<GameObject> pointerDrag;   ///< the object that drags
    Ref<GameObject> rawPointerPress;
    bool dragging = false;
    bool eligibleForClick = false;
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IInitializePotentialDragHandler {
  public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

class EventSystem final : public RuntimeService {
  public:
    EventSystem();
    /// The current runtime's event system (created on first use; creating it starts routing).
    static EventSystem& Get();
    static EventSystem* Current();

    /// True when the pointer with this finger id is down (or went up this frame) over a UI
    /// element; -1 asks about the mouse position, held or not. A touch that began over the UI
    /// reads true from the frame it began on.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    /// The topmost touchable graphic's object at a screen point, or null.
    GameObject* Raycast(Vec2 screenPoint);
    /// Every touchable graphic's object at a point, topmost first.
    void RaycastAll(Vec2 screenPoint, std::vector<GameObject*>& out);

    /// Pixels a pointer must move before a drag begins (10 at 160 dpi, scaled by the screen's dpi).
    float DragThreshold() const;
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }

    /// Something drawn over every canvas (the debug panel) that takes pointers inside it: while the
    /// test says yes for a point, touches there reach no canvas and read as over the UI.
    using OverlayTest = std::function<bool(Vec2 screenPoint)>;
    uint64_t AddOverlay(OverlayTest test);
    void RemoveOverlay(uint64_t token);

    /// Route the current input now (the runtime does it in EarlyUpdate).
    void Process();
    void OnFrame(FramePhase phase) override;

  private:
    struct Pointer {
        PointerEventData data;
        bool down = false;
        bool releasedThisFrame = false;
        bool overUi = false;
        bool blocked = false;  // went down on an overlay: the canvases never hear of it
    };
    Pointer* Find(int id);
    void Press(Pointer& p, Vec2 pos);
    void Move(Pointer& p, Vec2 pos);
    void Release(Pointer& p, Vec2 pos, bool canceled);
    bool OverOverlay(Vec2 pos) const;

    std::vector<Pointer> pointers_;
    std::vector<GameObject*> scratch_;
    struct Overlay {
        uint64_t token;
        OverlayTest test;
    };
    std::vector<Overlay> overlays_;
    uint64_t nextToken_ = 1;
    float dragThreshold_ = -1;
    bool mouseOver_ = false;
    int64_t processedFrame_ = -1;
};

namespace ui_detail {
/// The first object from go upwards with an enabled component implementing I; null when none.
template <class I>
GameObject* FindHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->Parent())
        for (const auto& c : t->gameObject()->Components()) {
            if (c->IsDestroying()) continue;
            if (!dynamic_cast<I*>(c.get())) continue;
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || b->IsActiveAndEnabled()) return t->gameObject();
        }
    return nullptr;
}
/// Call f on every enabled component of go implementing I; false when none.
template <class I, class F>
bool Execute(GameObject* go, F&& f) {
    if (!go) return false;
    bool any = false;
    // Index loop: a handler may add components.
    const auto& comps = go->Components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->IsDestroying()) continue;
        auto* h = dynamic_cast<I*>(c);
        if (!h) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->IsActiveAndEnabled()) continue;
        f(*h);
        any = true;
    }
    return any;
}
}  // namespace ui_detail

}  // namespace engine
