// The screen registry, the screen base's canvas switches, the shiny button and the logo fade.
#include <gtest/gtest.h>

#include "engine/render/screen.h"
#include "engine/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ui/game_ui.h"

namespace {

using namespace engine;
using namespace pinwood;

// Two empty screen types, so that lookups by type have something to tell apart.
struct UIShop : UIElement {};
struct UIChest : UIElement {};

// UIContext is static and outlives a single test, so it is reset on both sides of each one.
// TearDown clears it before the runtime goes, while the screens it refers to still exist.
class UiFrameworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        runtime_ = std::make_unique<Runtime>(std::make_unique<ManualClock>());
        Screen::SetResolution(540, 960);
        pinwood::RegisterUIComponents();
        UIContext::Reset();
    }
    void TearDown() override {
        UIContext::Reset();
        runtime_.reset();
    }
    // The canvas and the optional ray-caster go on before the screen component, so they are
    // already on the object when T is added.
    template <class T>
    T* MakeScreen(const std::string& name, bool withRaycaster = true) {
        GameObject* go = CreateUIObject(name);
        go->AddComponent<Canvas>();
        if (withRaycaster) go->AddComponent<GraphicRaycaster>();
        return go->AddComponent<T>();
    }
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(UiFrameworkTest, TheRegistryFindsScreensByTypeAndAnswersEmptyWhenThereAreNone) {
    // With no screens, the list form gives an empty vector and the single form null. These lookups
    // also count as the first use since SetUp's reset, which is why the test resets again once its
    // screens exist.
    EXPECT_TRUE(UIContext::GetElements<UIShop>().empty());
    EXPECT_EQ(UIContext::GetElement<UIShop>(), nullptr);

    UIShop* shop = MakeScreen<UIShop>("Shop");
    UIChest* hiddenChest = MakeScreen<UIChest>("Chest");
    UIShop* disabledShop = MakeScreen<UIShop>("Shop2");
    // Disabling the behaviour and deactivating the object are different states, and the registry
    // treats them differently: UpdateElements drops the chest but keeps this shop.
    disabledShop->SetEnabled(false);
    hiddenChest->gameObject()->SetActive(false);

    // First use after a reset takes every element that exists, inactive objects included.
    UIContext::Reset();
    EXPECT_EQ(UIContext::GetElement<UIChest>(), hiddenChest);
    EXPECT_EQ(UIContext::GetAll().size(), 3u);

    // UpdateElements keeps those on active objects, disabled behaviours included, in order.
    UIContext::UpdateElements();
    EXPECT_EQ(UIContext::GetElement<UIChest>(), nullptr);
    EXPECT_EQ(UIContext::GetElements<UIShop>(), (std::vector<UIShop*>{shop, disabledShop}));
    // Asking for the base type matches the derived screens too: the two shops, without the chest.
    EXPECT_EQ(UIContext::GetElements<UIElement>().size(), 2u);
}

TEST_F(UiFrameworkTest, ScreensShowHideAndIgnoreTouchesThroughTheirCachedCanvas) {
    UIShop* shop = MakeScreen<UIShop>("Shop");
    auto* canvas = shop->GetComponent<Canvas>();
    auto* raycaster = shop->GetComponent<GraphicRaycaster>();
    // The canvas itself is enabled here; the answer is false because the cached reference is still
    // empty. Deactivate below fills it.
    EXPECT_FALSE(shop->IsCanvasActive()) << "the canvas is not looked up before it is needed";

    shop->Deactivate();
    EXPECT_FALSE(shop->Enabled());
    EXPECT_FALSE(canvas->Enabled());
    EXPECT_FALSE(raycaster->Enabled());
    EXPECT_EQ(shop->canvas.Get(), canvas);

    shop->Activate();
    EXPECT_TRUE(shop->Enabled());
    EXPECT_TRUE(shop->IsCanvasActive());
    EXPECT_TRUE(raycaster->Enabled());

    // Switches the ray-caster alone, so the screen stays visible but takes no touches.
    shop->SetInputEnabled(false);
    EXPECT_TRUE(shop->IsCanvasActive());
    EXPECT_FALSE(raycaster->Enabled());

    // Without a ray-caster only the canvas switches.
    UIChest* chest = MakeScreen<UIChest>("Chest", false);
    chest->DeactivateCanvas();
    EXPECT_FALSE(chest->IsCanvasActive());
    chest->ActivateCanvas();
    EXPECT_TRUE(chest->IsCanvasActive());
}

class ShinyButtonTest : public UiFrameworkTest {
  protected:
    void SetUp() override {
        // The base set-up must run first, since the objects below need the runtime it creates.
        UiFrameworkTest::SetUp();
        GameObject* root = CreateUIObject("Canvas");
        root->AddComponent<Canvas>();
        GameObject* go = CreateUIObject("Multiply", root->transform());
        go->SetActive(false);  // fields first, then it wakes
        go->AddComponent<Canvas>();
        button_ = go->AddComponent<UIShinyButton>();
        GameObject* image = CreateUIObject("Image", go->transform());
        button_->ButtonImage = image->AddComponent<Image>();
        // The shine is a child of the pulsing image. Its anchored position is relative to that
        // parent, so ShineX reads the same whatever the current scale.
        GameObject* shine = CreateUIObject("Shine", image->transform());
        button_->ShineImage = shine->AddComponent<Image>();
        go->SetActive(true);
    }
    float ShineX() const { return button_->ShineImage->rectTransform()->AnchoredPosition().x; }
    float Scale() const { return button_->ButtonImage->transform()->LocalScale().x; }
    UIShinyButton* button_ = nullptr;
};

TEST_F(ShinyButtonTest, DeactivateThenActivateShowsItStillAtTheRestPose) {
    button_->Animate();
    // Half a second in, the shine has left its start and the pulse is between its ends, so the
    // rest pose checked below has to be restored, not merely left alone.
    runtime_->StepFrames(30);
    button_->Deactivate();
    EXPECT_FALSE(button_->GetComponent<Canvas>()->Enabled());
    button_->Activate();
    EXPECT_TRUE(button_->GetComponent<Canvas>()->Enabled());
    EXPECT_FALSE(button_->IsAnimating());
    // Another half second after Activate would expose a tween that survived Deactivate and still
    // moved the shine or the scale.
    runtime_->StepFrames(30);
    EXPECT_EQ(ShineX(), -520);
    EXPECT_FLOAT_EQ(Scale(), 0.94f);
}

TEST_F(ShinyButtonTest, AnimateSweepsTheShineEvery2Point4SecondsAndPulsesBetween1And094) {
    button_->Activate();
    button_->Animate();
    // The steps add up from Animate at 60 frames a second: 21, 24, 42 and finally 145 frames, one
    // more than the 144 that make 2.4 s.
    runtime_->StepFrames(21);  // 0.35 s: the pulse is up
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);
    runtime_->StepFrames(3);  // 0.4 s: the shine has crossed
    EXPECT_NEAR(ShineX(), 520, 1e-3f);
    runtime_->StepFrames(18);  // 0.7 s: the pulse is down again
    EXPECT_NEAR(Scale(), 0.94f, 1e-4f);
    runtime_->StepFrames(102 + 1);  // just past 2.4 s: the sweep starts over from -520
    // One frame into a new 0.4 s sweep, an even pace would cover 1040 / 24, about 43 units,
    // putting the shine near -477. The bound of -400 leaves some room, yet rules out a shine still
    // parked at 520.
    EXPECT_LT(ShineX(), -400);
    button_->KillAnim();
    // KillAnim puts the shine back at its start instead of leaving it where the sweep had got to.
    EXPECT_EQ(ShineX(), -520);
}

TEST_F(UiFrameworkTest, ALogoFadesTo35PercentAndBackUntilDisabled) {
    GameObject* root = CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    GameObject* logo = CreateUIObject("Logo", root->transform());
    auto* text = logo->AddComponent<Text>();
    auto* anim = logo->AddComponent<LogoAnim>();
    runtime_->StepFrame();  // Start builds the fade
    // Each direction of the fade takes 30 frames, half a second.
    runtime_->StepFrames(30);
    EXPECT_NEAR(text->Alpha(), 0.35f, 1e-4f);
    runtime_->StepFrames(30);
    EXPECT_NEAR(text->Alpha(), 1.0f, 1e-4f);
    // Stops a quarter of a second into the next fade, while the alpha is changing, so a fade that
    // went on running would show up below.
    runtime_->StepFrames(15);
    anim->SetEnabled(false);
    const float held = text->Alpha();
    runtime_->StepFrames(30);
    // Disabling freezes the alpha where it was; it does not go back to 1. Nothing writes to it any
    // more, so the comparison can be exact.
    EXPECT_EQ(text->Alpha(), held);
    EXPECT_FALSE(anim->anim.IsActive());
}

}  // namespace
