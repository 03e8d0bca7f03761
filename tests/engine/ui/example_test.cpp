// The UI toolkit in one page: a canvas that takes touches, a button placed on it, and a tap that
// clicks it. The fixture gives a runtime on a manual clock, a 540x960 screen and scripted taps.
#include "ui_fixture.h"

namespace ui_test {
namespace {

class UiExample : public UiTest {};

TEST_F(UiExample, ATapOnAButtonClicksIt) {
    GameObject* canvas = CreateUIObject("Menu");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();  // without one, touches pass through the canvas
    GameObject* play = CreateUIObject("Play", canvas->transform());
    play->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {300, 120}, {0, 0});  // centred, in canvas units
    play->AddComponent<Image>();  // the graphic the touch lands on
    int clicks = 0;
    play->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });

    Tap({270, 480});  // the middle of the screen
    EXPECT_EQ(clicks, 1);
    Tap({20, 20});  // a corner, beside the button
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace ui_test
