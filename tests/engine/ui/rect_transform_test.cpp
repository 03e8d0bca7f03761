// Where rectangles land on screen: anchors, pivot, anchored position, size and scale, on a
// portrait phone, a taller phone and a landscape window (the reference area always fits).
#include "ui_fixture.h"

namespace ui_test {
namespace {

struct Placement {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
    float scale;
    bool nested;  // inside a 600x400 panel centred 200 units above the middle
    Rect at540x960, at1080x2340, at1920x1080;
};

void ExpectRect(Rect want, Rect got, const char* what, const char* screen) {
    SCOPED_TRACE(std::string(what) + " on " + screen);
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.width, want.width, 0.01f);
    EXPECT_NEAR(got.height, want.height, 0.01f);
}

class RectTransformTest : public UiTest {};

TEST_F(RectTransformTest, AnchorsPivotAndSizeLandWhereTheLayoutSaysAtEveryResolution) {
    // 540x960 and 1080x2340 keep the 1080-unit width (scale 0.5, 1); 1920x1080 fits the
    // 1920-unit height (scale 0.5625) and shows more canvas left and right.
    const Placement table[] = {
        {"a centred box",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {200, 100},
         {0, 0},
         1,
         false,
         {220, 455, 100, 50},
         {440, 1120, 200, 100},
         {903.75f, 511.875f, 112.5f, 56.25f}},
        {"a corner badge 20 units in",
         {1, 1},
         {1, 1},
         {1, 1},
         {100, 100},
         {-20, -20},
         1,
         false,
         {480, 900, 50, 50},
         {960, 2220, 100, 100},
         {1852.5f, 1012.5f, 56.25f, 56.25f}},
        {"a bar stretched along the bottom",
         {0, 0},
         {1, 0},
         {.5f, 0},
         {-40, 200},
         {0, 30},
         1,
         false,
         {10, 15, 520, 100},
         {20, 30, 1040, 200},
         {11.25f, 16.875f, 1897.5f, 112.5f}},
        {"a box scaled to half about its pivot",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {200, 100},
         {0, 0},
         .5f,
         false,
         {245, 467.5f, 50, 25},
         {490, 1145, 100, 50},
         {931.875f, 525.9375f, 56.25f, 28.125f}},
        {"a child stretched inside a panel with 50-unit insets",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {-100, -100},
         {0, 0},
         1,
         true,
         {145, 505, 250, 150},
         {290, 1220, 500, 300},
         {819.375f, 568.125f, 281.25f, 168.75f}},
    };
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* panel = CreateUIObject("Panel", canvas->transform());
    panel->GetComponent<RectTransform>()->Place({.5f, .5f}, {600, 400}, {0, 200});
    for (const Placement& p : table) {
        GameObject* go = CreateUIObject(p.what, (p.nested ? panel : canvas)->transform());
        auto* rt = go->GetComponent<RectTransform>();
        rt->SetAnchors(p.anchorMin, p.anchorMax);
        rt->SetPivot(p.pivot);
        rt->SetSizeDelta(p.sizeDelta);
        rt->SetAnchoredPosition(p.position);
        go->transform()->SetLocalScale({p.scale, p.scale, 1});
        const std::pair<Vec2, Rect> screens[] = {
            {{540, 960}, p.at540x960}, {{1080, 2340}, p.at1080x2340}, {{1920, 1080}, p.at1920x1080}};
        for (const auto& [size, want] : screens) {
            Screen::SetResolution(int(size.x), int(size.y));
            const std::string name = std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
            ExpectRect(want, rt->ScreenRect(), p.what, name.c_str());
            // The pass that draws and hit-tests agrees with the direct query.
            CanvasSystem::Get().Rebuild();
            const RectTransform::Cached& c = rt->Cache();
            const Vec2 lo = c.toScreen.MultiplyPoint({c.rect.x, c.rect.y, 0}).xy();
            EXPECT_NEAR(lo.x, want.x, 0.01f) << p.what << " (pass) on " << name;
            EXPECT_NEAR(lo.y, want.y, 0.01f) << p.what << " (pass) on " << name;
        }
    }
}

TEST_F(RectTransformTest, ScreenPointsMapIntoARotatedRectangle) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* image = MakeImage(canvas, "Tilted", {400, 100});
    image->transform()->SetLocalEulerAngles({0, 0, 90});  // now tall and thin on screen
    auto* rt = image->rectTransform();
    const Vec2 centre{270, 480};
    EXPECT_TRUE(rt->ContainsScreenPoint(centre + Vec2{0, 90}));   // along its length, upright
    EXPECT_FALSE(rt->ContainsScreenPoint(centre + Vec2{90, 0}));  // across it
    Vec2 local;
    ASSERT_TRUE(rt->ScreenPointToLocal(centre + Vec2{0, 50}, local));
    EXPECT_NEAR(local.x, 100, 0.01f);  // 50 px = 100 canvas units, on the rotated x axis
    EXPECT_NEAR(local.y, 0, 0.01f);
}

}  // namespace
}  // namespace ui_test
