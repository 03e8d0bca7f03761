#pragma once
// The chest reward screen: three closed chests and one key. The right chest wins a piece material
// that only chests give (equipped at once); a wrong one pays a few consolation coins and uses the
// key up. A rewarded video gives another key with better odds; after two videos the next chest
// opened is always the right one. The screen closes after a win, or when the player declines, and
// the next level loads.
//
//   chest->Activate();            // the level manager, 2.8 s after a won chest level
//   chest->OnChestClicked(1);     // the middle chest's button (ids 0, 1, 2)
//
// Its chests' "ChestEntry" and "Open" animations are UIChestAnimator components, its particle
// effects UIBurst components (both in ui_chest_effects.h). Main thread only.

#include <cstdint>
#include <memory>

#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/screens.h"
#include "game/ui/ui_chest_effects.h"
#include "game/ui/ui_shiny_button.h"

namespace pinwood {

class UIChest : public ChestScreen {
  public:
    /// Where the coupon and the sad face start (anchored y), and where they rise to.
    static constexpr float kRiseFromY = 190;
    static constexpr float kRiseToY = 390;
    /// Seconds (real time) from the tap to the chest's result.
    static constexpr float kOpenDelay = 0.3f;
    /// Seconds (real time) from a loss to the decline text.
    static constexpr float kNoThanksDelay = 2.0f;

    /// Burst at opening; the effect played on the right chest.
    engine::Ref<UIBurst> SunParticle;
    engine::Ref<UIBurst> CorrectBoxParticle;
    /// The title banner and its caption.
    engine::Ref<engine::Image> TitleBackImage;
    engine::Ref<engine::Text> TitleText;
    /// The won material's picture; the consolation picture (it carries a canvas of its own, which
    /// shows or hides it); the coupon that flies out of the right chest; the key indicator.
    engine::Ref<engine::Image> RewardImage;
    engine::Ref<engine::Image> SadFaceImage;
    engine::Ref<engine::Image> FreeCouponImage;
    engine::Ref<engine::Image> KeyImage;
    /// Offers a rewarded video for another key.
    engine::Ref<UIShinyButton> WatchRewardedButton;
    /// The three chests' canvases. Each chest object also carries its picture, a UIChestAnimator
    /// and a child text that is shown once that chest has been opened wrongly.
    engine::Ref<engine::Canvas> Chest1;
    engine::Ref<engine::Canvas> Chest2;
    engine::Ref<engine::Canvas> Chest3;
    engine::Ref<engine::Text> OpenChestDescText;
    engine::Ref<engine::Text> NoThanksText;
    engine::Ref<engine::Text> CoinRewardText;
    engine::Ref<engine::Text> TotalCoinText;
    /// Title banner variants and the key's two pictures.
    std::shared_ptr<engine::Sprite> LoseSprite;
    std::shared_ptr<engine::Sprite> WinSprite;
    std::shared_ptr<engine::Sprite> EntrySprite;
    std::shared_ptr<engine::Sprite> FullKeySprite;
    std::shared_ptr<engine::Sprite> EmptyKeySprite;

    /// The player holds a key.
    bool CanOpenChest = false;

    /// Resets the three chests, the key and the captions, plays each chest's entry and shows
    /// the screen.
    void Activate() override;
    /// Stops every pending animation, hides the screen and loads the next level.
    void Deactivate() override;

    /// A chest's button: 0, 1, 2 (anything else means the first). An opened chest ignores it;
    /// without a key a loaded video is offered, and completing it opens this chest.
    void OnChestClicked(int id);
    void OnChestClickedWithNoKeys(engine::Canvas* chest);
    /// The video button: a completed video gives a new key.
    void OnWatchRewarded();
    /// Back to holding a key, with one more video counted.
    void OnRewardedWatched();
    /// The decline text: closes the screen.
    void OnNoThanks();
    void OnChestOpen(engine::Canvas* chest, bool isRightChest);

    /// Whether the chest opened now is the right one, by the videos completed on this opening.
    bool DecideChest() const;
    /// A chest material the player does not own yet, picked at random; 0 when there is none.
    int32_t GetRandomChestItem() const;

    int32_t TotalWatchedRewardedCount() const { return _totalWatchedRewardedCount; }
    /// The chest of a button id (0, 1, 2; anything else is the first).
    engine::Canvas* ChestOf(int id) const;
    bool NextTap(engine::Vec2& screenPoint) const override;
    /// Whether this chest's "opened wrongly" text is shown.
    static bool IsOpened(const engine::Canvas* chest);

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call OnChestClicked(int), OnWatchRewarded, OnNoThanks and the base's handlers.
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void OpenChest(engine::Canvas* chest);
    void RewardAnim(engine::Canvas* chest);
    void LoseAnim(engine::Canvas* chest);
    void ShowEntryTitle();

    engine::Tween _noThanksTween;
    engine::Sequence _sadFaceAnim;
    engine::Sequence _freeCouponAnim;
    engine::Tween _coinCountTween;
    engine::Tween _openCall;
    float _countedCoins = 0;
    int32_t _totalWatchedRewardedCount = 0;
};

}  // namespace pinwood

namespace pinwood {

/// The chest screen's shots: the entry, a win, a loss, and out of keys (the video offer).
void AddChestScreenShots();

}  // namespace pinwood
