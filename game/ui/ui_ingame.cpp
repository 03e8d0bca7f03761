/*
 * Resets the HUD at each level start from the game config and the player's progress, then turns
 * button taps into calls on the game manager, the shop, the settings screen or a rewarded video.
 * OnLevelStart puts back what the previous level changed: the skip button's place, the caption,
 * the shop button and the hard-mode pictures. OnFirstInput undoes one part of that when play
 * begins. Widget references are tested before use, so a layout may leave some of them out.
 */
#include "game/ui/ui_ingame.h"

#include <string>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/ui/fields.h"
#include "engine/ui/ui_tweens.h"
#include "game/analytic_manager.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/level_data.h"
#include "game/level_manager.h"
#include "game/ui/screen_ads.h"
#include "game/ui/ui_settings.h"
#include "game/ui/ui_shop.h"
#include "game/ui_context.h"

namespace pinwood {

using namespace engine;

namespace {

void SetShown(Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

/// The picture at a resource path, or none (silently: a level without a picture shows none).
std::shared_ptr<Sprite> OptionalPicture(const std::string& path) {
    std::shared_ptr<Texture> texture = Resources::Get().LoadTexture(path);
    return texture ? Sprite::FromTexture(std::move(texture), path) : nullptr;
}

}  // namespace

// Without a GameIgniter there is neither config nor progress to read, so the HUD keeps its
// previous look.
void UIIngame::OnLevelStart() {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return;
    const GameConfigModel& config = igniter->Config->Model;

    // A slide still running from the previous level would go on moving the button after the reset,
    // so it is killed before the position is set. Only x changes; y and z stay as they were. A
    // SkipLevelRestartCount of 0 turns the offer off. With 3, restart counts 0 to 2 leave the
    // button at x 150, and 3 or more slide it to -150.
    if (Image* skip = SkipLevelButton.Get()) {
        RectTransform* rect = skip->rectTransform();
        Tweens::Get().KillTarget(rect);
        const Vec3 p = rect->AnchoredPosition3D();
        rect->SetAnchoredPosition3D({kSkipHiddenX, p.y, p.z});
        const GameManager* gm = GameManager::Instance();
        if (config.SkipLevelRestartCount != 0 && gm && gm->RestartCount >= config.SkipLevelRestartCount)
            AnchorPosXTo(rect, kSkipShownX, kSkipSlideSeconds);
    }
    // LevelsPassed counts finished levels, so 0 passed shows level 1. The cast comes before the
    // addition so that the sum is made in 64 bits.
    if (Text* caption = LevelText.Get())
        caption->SetText("关卡 " + std::to_string(int64_t(igniter->PlayerData->Model.LevelsPassed) + 1));
    SetShown(ShopButton.Get(), true);
    ShowHardMode(config.HardMode);
}

// Swaps the two restart buttons and, for modes 1 and 2, refreshes the result picture. Both
// branches set every widget they share, because the previous level may have used the other mode.
void UIIngame::ShowHardMode(int hardMode) {
    if (hardMode == 0) {
        SetShown(RestartButton.Get(), true);
        SetShown(HardRestartButton.Get(), false);
        SetShown(HardBaseImage.Get(), false);
        SetShown(HardModeResultImage.Get(), false);
        return;
    }
    if (hardMode != 1 && hardMode != 2) return;  // a mode this HUD does not know leaves it as it is
    SetShown(RestartButton.Get(), false);
    SetShown(HardRestartButton.Get(), true);
    SetShown(HardBaseImage.Get(), true);
    Image* result = HardModeResultImage.Get();
    if (!result) return;
    SetShown(result, true);
    result->SetColor(hardMode == 1 ? Color::White() : Color::Black());
    const LevelManager* lm = LevelManager::Instance();
    // Level id 12 loads "LevelSprites/12"; with no level manager the id falls back to 0. The
    // sprite is assigned even when none was found, so the previous level's picture does not
    // linger. The rotation likewise returns to 0 when there is no level.
    result->SetSprite(OptionalPicture("LevelSprites/" + std::to_string(lm ? lm->CurrentLevelId : 0)));
    const LevelData* level = lm ? lm->Level.Get() : nullptr;
    result->transform()->SetEulerAngles({0, 0, level ? level->FinalSpriteRotation : 0.0f});
}

void UIIngame::OnFirstInput() {
    SetShown(ShopButton.Get(), false);
}

void UIIngame::PlayConfetti() {
    if (ParticleSystem* confetti = ConfettiParticle.Get()) confetti->Play();
}

void UIIngame::OnRestartButton() {
    if (GameManager* gm = GameManager::Instance()) gm->RestartGame();
}

void UIIngame::OnShopButton() {
    // The click is reported before the shop is looked up, so it counts even when no shop screen
    // exists.
    if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->OnSkinButtonClicked();
    if (UIShop* shop = UIContext::GetElement<UIShop>()) {
        shop->Activate();
        return;
    }
    Debug::LogWarning("UIIngame: there is no shop screen to open");
}

void UIIngame::OnSettingsButton() {
    if (UISettings* settings = UIContext::GetElement<UISettings>()) {
        settings->Activate();
        return;
    }
    Debug::LogWarning("UIIngame: there is no settings screen to open");
}

void UIIngame::OnSkipLevelButton() {
    Ref<UIIngame> self(this);
    // The callback runs when the video reports back, by which time the HUD may be gone; it
    // therefore holds a Ref and checks it instead of capturing this. An unfinished video changes
    // nothing. The shop button is hidden first because a skip can come before the level's first
    // touch.
    ScreenAds::Current().ShowRewardedVideo(
        [self](bool completed) {
            UIIngame* hud = self.Get();
            if (!completed || !hud) return;
            hud->OnFirstInput();
            if (LevelManager* lm = LevelManager::Instance()) lm->WinGame();
        },
        "skip_level");
}

void UIIngame::Load(const Json& fields, TemplateContext& context) {
    UIElement::Load(fields, context);
    FieldReader f(fields, context, this);
    f.ReadRef("ConfettiParticle", ConfettiParticle);
    f.ReadRef("LevelText", LevelText);
    f.ReadRef("ShopButton", ShopButton);
    f.ReadRef("RestartButton", RestartButton);
    f.ReadRef("HardRestartButton", HardRestartButton);
    f.ReadRef("HardBaseImage", HardBaseImage);
    f.ReadRef("HardModeResultImage", HardModeResultImage);
    f.ReadRef("SkipLevelButton", SkipLevelButton);
}

bool UIIngame::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnRestartButton", [this] { OnRestartButton(); }) ||
           call.Match("OnShopButton", [this] { OnShopButton(); }) ||
           call.Match("OnSettingsButton", [this] { OnSettingsButton(); }) ||
           call.Match("OnSkipLevelButton", [this] { OnSkipLevelButton(); }) || UIElement::OnHandlerCall(call);
}

}  // namespace pinwood
