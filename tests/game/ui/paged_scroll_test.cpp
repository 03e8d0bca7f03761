// The shop's pager: page changes by threshold, clamping at the ends, snap completion, ScrollTo.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/screen.h"
#include "engine/time.h"
#include "engine/ui/ui.h"
#include "game/ui/game_ui.h"

namespace {

using namespace engine;
using pinwood::UIPagedScroll;

// Three pages of 1000 units in a 1000-unit viewport; three dots from one in the layout.
const char* kPager = R"({
  "name": "Canvas", "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"}],
  "children": [
    {"name": "Pager", "components": [
       {"type": "RectTransform", "fields": {"sizeDelta": [1000, 800]}},
       {"type": "Image"}, {"type": "RectMask"},
       {"type": "ScrollView", "fields": {"content": "Pager/Content"}},
       {"type": "UIPagedScroll", "fields": {"DotTemplate": "Dots/Dot", "DotContainer": "Dots",
          "ContentContainer": "Pager/Content", "PageCount": 3, "SnapSpeed": 10}}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform", "fields": {
        "anchor": [0, 0.5], "pivot": [0, 0.5], "sizeDelta": [3000, 800]}}]}]},
    {"name": "Dots", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [0, -500], "sizeDelta": [300, 40]}},
       {"type": "HorizontalLayoutGroup", "fields": {"spacing": 20}}],
     "children": [{"name": "Dot", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [32, 32]}},
       {"type": "Image"}]}]}]
})";

// Scroll positions here are normalized. The content is 3000 wide in a 1000-wide viewport, so 2000
// units can scroll and the three pages rest at 0, 0.5 and 1. The tests place the content with
// SetPos and call the pager's drag handlers themselves, then step frames so that the pager reacts
// to where the content is.
class PagedScrollTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The manual clock makes StepFrame advance by a fixed 1/60 s, so the frame counts and
        // distances expected below do not depend on real time.
        runtime_ = std::make_unique<Runtime>(std::make_unique<ManualClock>());
        Screen::SetResolution(540, 960);
        // Has to come before Instantiate, because the layout names UIPagedScroll by its type
        // string.
        pinwood::RegisterUIComponents();
        // ActiveDot tells the two sprites apart by pointer, so they must be two separate objects;
        // their colours play no part.
        on_ = Sprite::FromTexture(Texture::FromPixels(1, 1, {255, 255, 255, 255}), "on");
        off_ = Sprite::FromTexture(Texture::FromPixels(1, 1, {0, 0, 0, 255}), "off");
        // Inactive while it is built, so the pager wakes with its dot sprites set.
        Json layout = Json::parse(kPager);
        layout["active"] = false;
        root_ = Resources::Get().Instantiate(layout);
        pager_ = root_->transform()->Find("Pager")->gameObject()->GetComponent<UIPagedScroll>();
        pager_->ActiveDotSprite = on_;
        pager_->DeactiveDotSprite = off_;
        root_->SetActive(true);
        scroll_ = pager_->GetComponent<ScrollView>();
    }
    // Takes the scene down while the fixture still holds its sprites. The raw pointers below
    // dangle from here on.
    void TearDown() override { runtime_.reset(); }

    // The value is passed on unclamped: the table below uses -0.3 and 1.3 to pull past the ends.
    void SetPos(float p) { scroll_->SetHorizontalNormalizedPosition(p); }
    float Pos() const { return scroll_->HorizontalNormalizedPosition(); }
    // Index of the dot that shows on_, or -1 when no dot does.
    int ActiveDot() const {
        int active = -1;
        for (size_t i = 0; i < pager_->PageDots().size(); ++i)
            if (pager_->PageDots()[i]->GetSprite() == on_) active = static_cast<int>(i);
        return active;
    }
    // The event data stays at its defaults. What counts as the start of the drag is the scroll
    // position at this call, so SetPos has to come first.
    void BeginDrag() {
        PointerEventData d;
        pager_->OnBeginDrag(d);
    }
    void EndDrag() {
        PointerEventData d;
        pager_->OnEndDrag(d);
    }
    /// Step until the snap is over; how many frames it took.
    int Settle() {
        // The cap of 600 frames, ten seconds, turns a snap that never ends into a failed
        // expectation in the caller instead of a hang. With no snap running the result is 0.
        int frames = 0;
        while (pager_->IsSnapping() && frames < 600) {
            runtime_->StepFrame();
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<Runtime> runtime_;
    std::shared_ptr<Sprite> on_, off_;
    // Non-owning pointers into the scene, valid between SetUp and TearDown.
    GameObject* root_ = nullptr;
    UIPagedScroll* pager_ = nullptr;
    ScrollView* scroll_ = nullptr;
};

TEST_F(PagedScrollTest, TheLayoutsDotIsCopiedUntilEveryPageHasOneAndTheFirstIsLit) {
    ASSERT_EQ(pager_->PageDots().size(), 3u);
    EXPECT_EQ(ActiveDot(), 0);
    // The row layout spreads them out (copies start at the anchored origin).
    runtime_->StepFrame();
    const float x0 = pager_->PageDots()[0]->rectTransform()->ScreenRect().x;
    const float x2 = pager_->PageDots()[2]->rectTransform()->ScreenRect().x;
    // Neighbouring dots are 32 + 20 = 52 canvas units apart, so the first and third are 104 apart.
    // At this resolution a canvas unit is half a pixel, which gives 52 pixels on screen.
    EXPECT_NEAR(x2 - x0, (32 + 20) * 2 * 0.5f, 0.01f);
}

TEST_F(PagedScrollTest, OneDragChangesThePageOnlyPastHalfAPageAndNeverPastTheEnds) {
    // A row sets the content to begin, starts a drag and expects beginPage, then moves the content
    // to moveTo and expects page one frame later. The signed difference moveTo - begin is what is
    // held against the threshold.
    struct Case {
        const char* what;
        float begin;
        int beginPage;
        float moveTo;
        int page;
    };
    // Threshold with 3 pages and ScrollSens 2: (1 / 2) / 2 = 0.25, strictly exceeded.
    const Case table[] = {
        {"0.3 x 2 = 0.6 starts on page 1; -0.25 is not past the threshold", 0.3f, 1, 0.05f, 1},
        {"-0.26 is past it: back one page", 0.3f, 1, 0.04f, 0},
        {"+0.25 forward is not past it either", 0.3f, 1, 0.55f, 1},
        {"+0.26 forward: on one page", 0.3f, 1, 0.56f, 2},
        {"half a page rounds to the even page (0.25 x 2 = 0.5 -> 0)", 0.25f, 0, 0.6f, 1},
        {"... and 0.75 x 2 = 1.5 -> 2", 0.75f, 2, 0.4f, 1},
        {"a backward drag on the first page keeps page 0", 0.0f, 0, -0.3f, 0},
        {"a forward drag on the last page keeps page 2", 1.0f, 2, 1.3f, 2},
        {"a long drag moves one page only", 0.0f, 0, 0.9f, 1},
    };
    // The rows share one pager, so each leaves its page and lit dot to the next. SetPos and
    // BeginDrag give the row its own starting page, and Settle finishes the snap before the next
    // row begins.
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        SetPos(c.begin);
        BeginDrag();
        EXPECT_EQ(pager_->CurrentIndex(), c.beginPage);
        SetPos(c.moveTo);
        // The page turns in this frame, while the drag is still on; the release afterwards only
        // snaps to it.
        runtime_->StepFrame();
        EXPECT_EQ(pager_->CurrentIndex(), c.page);
        // The dot is compared only when the page changed; otherwise both sides are ActiveDot(). At
        // that point the lit dot may still be the previous row's, since a drag that turns no page
        // need not light one until its snap completes.
        EXPECT_EQ(ActiveDot(), c.page == c.beginPage ? ActiveDot() : c.page);
        EndDrag();
        Settle();
        // Exact equality is intended: 0, 0.5 and 1 have exact float values, and the snap must
        // finish by landing on the page, not just near it.
        EXPECT_EQ(Pos(), c.page / 2.0f) << "the release snaps to the page";
        EXPECT_EQ(ActiveDot(), c.page);
    }
}

TEST_F(PagedScrollTest, ASnapEndsBelowToleranceOverPageCountExactlyOnThePage) {
    // 0.4 x 2 = 0.8 rounds to page 1, and no frame runs during the drag, so the snap starts with a
    // distance of 0.1 to cover.
    SetPos(0.4f);
    BeginDrag();
    EndDrag();  // back to page 1 at 0.5
    ASSERT_TRUE(pager_->IsSnapping());
    const float tolerance = pager_->SnapTolerance / 3;  // 0.0067
    float before = std::fabs(Pos() - 0.5f);
    int frames = 0;
    while (pager_->IsSnapping()) {
        // Checked before each step, so a snap that had come within tolerance and kept running
        // would fail here.
        ASSERT_GE(before, tolerance) << "a snap within tolerance would already have ended";
        runtime_->StepFrame();
        ++frames;
        // Each frame covers SnapSpeed x dt = 1/6 of what is left.
        if (pager_->IsSnapping()) {
            // Skipped on the last frame, where the position jumps the rest of the way to 0.5 and
            // the 5/6 ratio no longer holds.
            EXPECT_NEAR(std::fabs(Pos() - 0.5f), before * 5 / 6, 1e-5f);
        }
        before = std::fabs(Pos() - 0.5f);
    }
    // After 14 frames 0.0078 is left, still too far. The tolerance is tested after the move, so
    // the snap ends within frame 15 itself.
    EXPECT_EQ(frames, 15);  // 0.1 x (5/6)^15 = 0.0065 is the first distance under 0.0067
    EXPECT_EQ(Pos(), 0.5f);
    EXPECT_EQ(pager_->CurrentIndex(), 1);
    EXPECT_EQ(ActiveDot(), 1);
}

TEST_F(PagedScrollTest, ScrollToTargetsThePageAndLightsItsDotWhenTheSnapCompletes) {
    // After a drag that turned to page 1 ...
    BeginDrag();
    // From 0 to 0.3 is past the 0.25 threshold, so the next frame turns to page 1.
    SetPos(0.3f);
    runtime_->StepFrame();
    EndDrag();
    Settle();
    ASSERT_EQ(ActiveDot(), 1);
    // ... the shop jumps to the last page.
    pager_->ScrollTo(2);
    // Page 2 of 3 lies at 2 / (3 - 1) = 1. Target and index change at once in ScrollTo, before any
    // frame runs; the dots lag behind.
    EXPECT_EQ(pager_->TargetPosition(), 1.0f);
    EXPECT_EQ(pager_->CurrentIndex(), 2);
    int frames = 0;
    while (pager_->IsSnapping() && frames < 600) {
        EXPECT_EQ(ActiveDot(), 1) << "the dots wait for the snap to finish";
        runtime_->StepFrame();
        ++frames;
    }
    // More than one frame shows that ScrollTo eases to the page, so the dot check in the loop
    // really saw the snap under way.
    EXPECT_GT(frames, 1);
    EXPECT_EQ(ActiveDot(), 2);
    EXPECT_EQ(Pos(), 1.0f);
}

}  // namespace
