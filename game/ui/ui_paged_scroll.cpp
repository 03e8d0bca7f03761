/*
 * Turns free scrolling into page steps. OnBeginDrag records where the drag starts and the nearest
 * page, Update shifts _currentIndex by one once the drag has gone far enough, and OnEndDrag aims
 * the snap at that page for Update to ease towards. ScrollTo uses the same snap without a drag.
 * Load has to come before Awake, which checks PageCount and builds the dots from it.
 */
#include "game/ui/ui_paged_scroll.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/time.h"
#include "engine/ui/fields.h"

namespace pinwood {

using namespace engine;

void UIPagedScroll::Awake() {
    _scroll = GetComponent<ScrollView>();
    if (!_scroll)
        Debug::LogError("UIPagedScroll on '" + gameObject()->Name() + "' needs a ScrollView on its object");
    // Page positions divide by PageCount - 1, so a count of 1 would divide by zero.
    if (PageCount < 2) {
        Debug::LogError("UIPagedScroll on '" + gameObject()->Name() +
                        "': PageCount must be at least 2 (it is " + std::to_string(PageCount) + "); using 2");
        PageCount = 2;
    }
    SetUpDots();
}

float UIPagedScroll::Position() const {
    return _scroll ? _scroll->HorizontalNormalizedPosition() : 0.0f;
}

void UIPagedScroll::SetUpDots() {
    RectTransform* container = DotContainer.Get();
    if (!container) return;
    if (Image* tmpl = DotTemplate.Get()) {
        for (int i = 0; i < PageCount - 1; ++i) {
            GameObject* copy = Resources::Get().Instantiate(tmpl->gameObject(), container->transform());
            if (!copy) continue;
            if (auto* rt = copy->GetComponent<RectTransform>()) rt->SetAnchoredPosition3D({0, 0, 0});
            copy->transform()->SetLocalScale({1, 1, 1});
        }
    }
    // Gathered from the container and not from the copies, so the layout's own first dot is
    // included; index i then stands for page i.
    _pageDots.clear();
    std::vector<Image*> images;
    container->gameObject()->GetComponentsInChildren(images);
    for (Image* image : images) _pageDots.emplace_back(image);
    UpdateDots();
}

void UIPagedScroll::UpdateDots() {
    for (size_t i = 0; i < _pageDots.size(); ++i)
        if (Image* dot = _pageDots[i].Get())
            dot->SetSprite(static_cast<int>(i) == _currentIndex ? ActiveDotSprite : DeactiveDotSprite);
}

void UIPagedScroll::ScrollTo(int pageIndex) {
    if (_scroll) _scroll->StopMovement();
    _targetIndex = pageIndex;
    _currentIndex = pageIndex;
    // With 5 pages, page 3 lies at 3 / 4 = 0.75.
    _targetPosition = static_cast<float>(pageIndex) / static_cast<float>(PageCount - 1);
    _isSnapping = true;
}

void UIPagedScroll::OnBeginDrag(PointerEventData&) {
    _hasScrolledPage = false;
    const float pos = Position();
    // Half a page rounds to the even page, as the position * (PageCount - 1) rule says.
    _currentIndex = Mathf::RoundToInt(pos * static_cast<float>(PageCount - 1));
    // A drag that starts while an end is still springing back may read past the last page.
    _currentIndex = std::clamp(_currentIndex, 0, PageCount - 1);
    _beginDragPos = pos;
    // An unfinished snap is dropped, or Update would pull the content away from the finger.
    _isSnapping = false;
}

void UIPagedScroll::OnEndDrag(PointerEventData&) {
    if (_scroll) _scroll->StopMovement();
    _isSnapping = true;
    // Update has already moved _currentIndex if the drag went far enough; otherwise it still holds
    // the page found at the start.
    _targetIndex = _currentIndex;
    _targetPosition = static_cast<float>(_currentIndex) / static_cast<float>(PageCount - 1);
}

void UIPagedScroll::Update() {
    if (!_scroll) return;
    float pos = Position();
    if (_isSnapping) {
        // At SnapSpeed 10 and a 0.02 s frame this covers 0.2 of the remaining distance; the clamp
        // prevents overshoot on a long frame.
        pos = Mathf::Lerp(pos, _targetPosition, Mathf::Clamp01(SnapSpeed * Time::DeltaTime()));
        _scroll->SetHorizontalNormalizedPosition(pos);
        // Easing by a fraction closes in without quite arriving, so within tolerance (0.02 / 5 =
        // 0.004 for 5 pages) it jumps to the exact page.
        if (std::fabs(pos - _targetPosition) < SnapTolerance / static_cast<float>(PageCount)) {
            _isSnapping = false;
            // The check below may have shifted _currentIndex during the snap, so the target page
            // is put back.
            _currentIndex = _targetIndex;
            _scroll->SetHorizontalNormalizedPosition(_targetPosition);
            pos = _targetPosition;
            UpdateDots();
        }
    }
    if (!_hasScrolledPage) {
        const float d = pos - _beginDragPos;
        // With 5 pages and ScrollSens 2, a page spans 0.25 and the move must exceed 0.125.
        const float threshold = (1.0f / static_cast<float>(PageCount - 1)) / ScrollSens;
        if (std::fabs(d) > threshold) {
            if (d < 0)
                _currentIndex = _currentIndex == 0 ? 0 : _currentIndex - 1;
            else
                _currentIndex = _currentIndex == PageCount - 1 ? PageCount - 1 : _currentIndex + 1;
            // Limits a drag to one page; it stays set until the next OnBeginDrag.
            _hasScrolledPage = true;
            UpdateDots();
        }
    }
}

void UIPagedScroll::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("DotTemplate", DotTemplate);
    f.ReadRef("DotContainer", DotContainer);
    f.ReadRef("ContentContainer", ContentContainer);
    f.ReadSprite("ActiveDotSprite", ActiveDotSprite);
    f.ReadSprite("DeactiveDotSprite", DeactiveDotSprite);
    f.Read("PageCount", PageCount);
    f.Read("SnapSpeed", SnapSpeed);
    f.Read("SnapTolerance", SnapTolerance);
    f.Read("ScrollSens", ScrollSens);
}

bool UIPagedScroll::OnHandlerCall(HandlerCall& call) {
    return call.Match("ScrollTo", [this](int page) { ScrollTo(page); });
}

}  // namespace pinwood
