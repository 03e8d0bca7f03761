// The scroll view: normalised position, the glide after a release, and its stop.
#include <cmath>

#include "ui_fixture.h"

namespace ui_test {
namespace {

// Drives a scroll view two ways, by setting its normalised position and by scripted finger drags,
// and reads the result from the content's anchored position. The content is 3000 units wide in a
// 1000-unit viewport and is pinned by its left edge, so x runs from 0 at the start to -2000 at the
// far end. The drag test steps frames itself, because the glide advances with the runtime's clock.
class ScrollViewTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* canvas = MakeCanvas("Canvas");
        Image* viewport = MakeImage(canvas, "Scroll", {1000, 600});
        scroll_ = viewport->gameObject()->AddComponent<ScrollView>();
        GameObject* content = CreateUIObject("Content", viewport->transform());
        content_ = content->GetComponent<RectTransform>();
        content_->Place({0, 0.5f}, {3000, 600}, {}, {0, 0.5f});
        scroll_->SetContent(content_);
    }
    ScrollView* scroll_ = nullptr;
    RectTransform* content_ = nullptr;
};

TEST_F(ScrollViewTest, NormalisedPositionMapsTheContentEndsAndReadsBackExactly) {
    EXPECT_FLOAT_EQ(scroll_->HorizontalNormalizedPosition(), 0);
    for (float v : {1.0f, 0.5f, 1.0f / 3.0f, 0.05f, 0.04f, 0.3f}) {
        scroll_->SetHorizontalNormalizedPosition(v);
        // Exact equality is meant: 1/3 recovered by dividing the position by the range could
        // differ in the last bit.
        EXPECT_EQ(scroll_->HorizontalNormalizedPosition(), v);
        EXPECT_NEAR(content_->AnchoredPosition().x, -2000 * v, 1e-3f);
    }
    // Moved by something else, it is measured again.
    content_->SetAnchoredPosition({-1000, 0});
    EXPECT_FLOAT_EQ(scroll_->HorizontalNormalizedPosition(), 0.5f);
}

TEST_F(ScrollViewTest, AFlickGlidesOnSlowsDownAndStopsAndStopMovementEndsItAtOnce) {
    const Vec2 centre{270, 480};
    // At 540x960 one pixel is two canvas units, so 25 px per move is 50 units a frame, about 3000
    // a second.
    Drag(centre, centre - Vec2{100, 0}, 4);  // quick: 50 px a frame
    const float released = content_->AnchoredPosition().x;
    EXPECT_LT(scroll_->Velocity().x, -500);
    float last = released, lastStep = 1e9f;
    int frames = 0;
    // The cap of 600 frames, ten seconds, keeps a glide that never ends from hanging the test.
    while (scroll_->Velocity().x != 0 && frames < 600) {
        runtime_->StepFrame();
        const float step = last - content_->AnchoredPosition().x;
        EXPECT_GE(step, 0) << "the glide keeps its direction";
        EXPECT_LE(step, lastStep + 1e-3f) << "and only slows down";
        lastStep = step;
        last = content_->AnchoredPosition().x;
        ++frames;
    }
    EXPECT_LT(frames, 600) << "the glide stops by itself";
    EXPECT_LT(last, released - 50);

    Drag(centre, centre - Vec2{100, 0}, 4);
    scroll_->StopMovement();
    const float held = content_->AnchoredPosition().x;
    runtime_->StepFrames(10);
    EXPECT_EQ(content_->AnchoredPosition().x, held);
}

}  // namespace
}  // namespace ui_test
