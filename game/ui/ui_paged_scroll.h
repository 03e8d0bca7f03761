#pragma once
// A horizontal pager on a scroll view: one drag moves at most one page (a drag shorter than
// 1 / ScrollSens of a page springs back), the release snaps to the page, and page dots show
// which page is current. It sits on the object that carries the ScrollView and hears the same
// begin-drag and end-drag events.
//
// Positions are the scroll view's horizontal normalised position: page i of PageCount lies at
// i / (PageCount - 1). Per frame, in Update: the snap moves towards its target by
// SnapSpeed x dt of the remaining distance and ends exactly on the page once it is closer than
// SnapTolerance / PageCount; then, until the current drag has changed page, a move of more than
// (1 / (PageCount - 1)) / ScrollSens from where the drag began changes the page by one (held
// at the ends). The check runs outside drags too, against the last drag's start (0 at first).

#include <memory>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"

namespace pinwood {

class UIPagedScroll : public engine::Behaviour,
                      public engine::IBeginDragHandler,
                      public engine::IEndDragHandler,
                      public engine::IHandlerTarget {
  public:
    /// The image copied for every page dot after the first (the layout holds the first one).
    engine::Ref<engine::Image> DotTemplate;
    /// Holds the page dots (a layout group lines them up).
    engine::Ref<engine::RectTransform> DotContainer;
    /// The scroll content (the pages); for screens that fill it, not read here.
    engine::Ref<engine::RectTransform> ContentContainer;
    std::shared_ptr<engine::Sprite> ActiveDotSprite;
    std::shared_ptr<engine::Sprite> DeactiveDotSprite;
    /// At least 2.
    int32_t PageCount = 2;
    /// Fraction of the remaining distance covered per second of snapping (clamped per frame to 1).
    float SnapSpeed = 10;
    float SnapTolerance = 0.02f;
    float ScrollSens = 2;

    /// Copies the dot template until there are PageCount dots, collects them, shows the current one.
    void SetUpDots();
    /// The current page's dot gets ActiveDotSprite, the others DeactiveDotSprite.
    void UpdateDots();
    /// Snap to a page; its dot lights up when the snap completes.
    void ScrollTo(int pageIndex);

    int CurrentIndex() const { return _currentIndex; }
    int TargetIndex() const { return _targetIndex; }
    float TargetPosition() const { return _targetPosition; }
    bool IsSnapping() const { return _isSnapping; }
    const std::vector<engine::Ref<engine::Image>>& PageDots() const { return _pageDots; }

    void Awake() override;
    void Update() override;
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call ScrollTo(int).
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    float Position() const;

    engine::Ref<engine::ScrollView> _scroll;
    bool _isSnapping = false;
    float _targetPosition = 0;
    int _targetIndex = 0;
    int _currentIndex = 0;
    bool _hasScrolledPage = false;
    float _beginDragPos = 0;
    std::vector<engine::Ref<engine::Image>> _pageDots;
};

}  // namespace pinwood
