// Touch routing: the topmost graphic with an enabled ray-caster takes the touch; the over-UI
// answer is ready in the Update of the frame a touch begins; drags reach every behaviour on the
// dragged object and never click.
#include "ui_fixture.h"

namespace ui_test {
namespace {

class EventSystemTest : public UiTest {};

TEST_F(EventSystemTest, TheTopmostTouchableElementTakesTheTouch) {
    struct Case {
        const char* what;
        bool topShown, topRaycaster, topTarget, topInteractable;
        int wantTop, wantBottom;
    };
    const Case table[] = {
        {"the higher sorting order wins", true, true, true, true, 1, 0},
        {"a disabled ray-caster is seen through", true, false, true, true, 0, 1},
        {"a hidden canvas is seen through", false, true, true, true, 0, 1},
        {"a graphic that is no raycast target is seen through", true, true, false, true, 0, 1},
        {"a non-interactable button still stops the touch", true, true, true, false, 0, 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        int top = 0, bottom = 0;
        // Created top first, so only the sorting order can put it above.
        GameObject* high = MakeCanvas("High", 5);
        GameObject* low = MakeCanvas("Low", 0);
        Button* topButton = MakeButton(high, "Top", {400, 400}, {}, &top);
        MakeButton(low, "Bottom", {800, 800}, {}, &bottom);
        high->GetComponent<Canvas>()->SetEnabled(c.topShown);
        high->GetComponent<GraphicRaycaster>()->SetEnabled(c.topRaycaster);
        topButton->GetComponent<Image>()->SetRaycastTarget(c.topTarget);
        topButton->SetInteractable(c.topInteractable);
        Tap({270, 480});
        EXPECT_EQ(top, c.wantTop);
        EXPECT_EQ(bottom, c.wantBottom);
        DestroyImmediate(high);
        DestroyImmediate(low);
    }
}

TEST_F(EventSystemTest, WithinACanvasLaterSiblingsAndChildrenAreOnTop) {
    GameObject* canvas = MakeCanvas("Canvas");
    int back = 0, front = 0, child = 0;
    Button* backButton = MakeButton(canvas, "Back", {600, 600}, {}, &back);
    MakeButton(canvas, "Front", {300, 300}, {200, 0}, &front);
    MakeButton(backButton->gameObject(), "Child", {100, 100}, {-200, 0}, &child);
    Tap({270 + 100, 480});  // Front covers Back there
    Tap({270 - 100, 480});  // Back's own child
    Tap({270, 480 + 120});  // only Back
    EXPECT_EQ(front, 1);
    EXPECT_EQ(child, 1);
    EXPECT_EQ(back, 1);
}

// Records, in its Update, what the event system says about finger 0.
struct OverUiProbe : Behaviour {
    std::vector<bool> seen;
    void Update() override {
        if (Input::TouchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began)
            seen.push_back(EventSystem::Get().IsPointerOverGameObject(Input::GetTouch(0).fingerId));
    }
};

TEST_F(EventSystemTest, ATouchThatBeginsOverTheUiReadsOverUiInTheFrameItBegins) {
    GameObject* canvas = MakeCanvas("Canvas");
    int clicks = 0;
    MakeButton(canvas, "Shop", {200, 200}, {-400, 800}, &clicks);  // top-left corner
    auto* probe = GameObject::Create("Board")->AddComponent<OverUiProbe>();
    const Vec2 onButton{270 - 200, 480 + 400}, onBoard{270, 300};
    Tap(onButton);
    Tap(onBoard);
    ASSERT_EQ(probe->seen.size(), 2u);
    EXPECT_TRUE(probe->seen[0]);
    EXPECT_FALSE(probe->seen[1]);
    // Once released the finger is no longer over anything; the mouse asks about its position.
    runtime_->StepFrame();
    EXPECT_FALSE(EventSystem::Get().IsPointerOverGameObject(0));
    runtime_->GetInput().MouseMove(onButton);
    runtime_->StepFrame();
    EXPECT_TRUE(EventSystem::Get().IsPointerOverGameObject());
}

// A behaviour beside a scroll view that hears the same drag.
struct DragProbe : Behaviour, IBeginDragHandler, IEndDragHandler {
    int begins = 0, ends = 0;
    void OnBeginDrag(PointerEventData&) override { ++begins; }
    void OnEndDrag(PointerEventData&) override { ++ends; }
};

TEST_F(EventSystemTest, DragsReachEveryBehaviourOnTheDraggedObjectAndNeverClick) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* viewport = MakeImage(canvas, "Scroll", {1000, 600});
    auto* scroll = viewport->gameObject()->AddComponent<ScrollView>();
    viewport->gameObject()->AddComponent<RectMask>();
    auto* probe = viewport->gameObject()->AddComponent<DragProbe>();
    GameObject* content = CreateUIObject("Content", viewport->transform());
    content->GetComponent<RectTransform>()->Place({0, 0.5f}, {3000, 600}, {}, {0, 0.5f});
    scroll->SetContent(content->GetComponent<RectTransform>());
    int clicks = 0;
    MakeButton(content, "Item", {300, 300}, {-1000, 0}, &clicks);  // under the middle of the view

    const Vec2 centre{270, 480};
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(probe->begins, 0);

    Drag(centre, centre - Vec2{150, 0}, 10);
    EXPECT_EQ(clicks, 1) << "a drag that starts on a button does not click it";
    EXPECT_EQ(probe->begins, 1);
    EXPECT_EQ(probe->ends, 1);
    EXPECT_LT(content->GetComponent<RectTransform>()->AnchoredPosition().x, -250)
        << "the content followed the finger";
}

}  // namespace
}  // namespace ui_test
