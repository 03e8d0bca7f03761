#pragma once
// The screen after a won level when no chest is due. It pays the level's coins and fills the bar
// towards the next unlockable piece material, in one of three variants chosen by where the win
// falls in the current progress segment:
//   unlock    the win reaches the material: the bar fills up, the material is revealed and
//             EarnButton claims it (through a rewarded video when one is loaded);
//   multiply  the segment's CoinRewardGap-th win: MultiplyButton's rewarded video pays the coins
//             CoinRewardMultiplier times in all;
//   plain     every other win: the bar moves one step and the screen closes by itself (1.6 s).
// In the two offer variants the decline text (LoseText) appears 3 s after the offer button.
// Every way out loads the next level first, then hides the screen. Once the player has passed
// every progress segment a win goes straight to the next level: no screen, no coins.

#include <memory>

#include "engine/render/particle_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/screens.h"
#include "game/ui/ui_shiny_button.h"

namespace pinwood {

class UIGameEnd : public LevelEndScreen {
  public:
    enum class Variant { Plain, Multiply, Unlock };

    static constexpr float kCountDelay = 0.15f;
    static constexpr float kCountSeconds = 0.5f;
    /// Real seconds from a completed multiply video to the next level.
    static constexpr float kMultiplyCloseSeconds = 2.0f;
    /// Haptic ticks that accompany the bar fill.
    static constexpr int kFillTicks = 12;
    /// LoseText's anchored y under the unlock and the multiply offers.
    static constexpr float kLoseTextUnlockY = -807;
    static constexpr float kLoseTextMultiplyY = -987;

    /// A glow behind the material when it is reached.
    engine::Ref<engine::ParticleSystem> SunParticle;
    engine::Ref<UIShinyButton> EarnButton;
    engine::Ref<UIShinyButton> MultiplyButton;
    /// The material's base picture (with a canvas of its own) and its fill picture on top, whose
    /// fill amount is the progress bar.
    engine::Ref<engine::Image> UnlockBaseImage;
    engine::Ref<engine::Image> UnlockFillImage;
    engine::Ref<engine::Image> CoinIcon;
    /// "+{coins of this level}".
    engine::Ref<engine::Text> EarnedCoinText;
    engine::Ref<engine::Text> TotalCoinText;
    /// "x{multiplier}".
    engine::Ref<engine::Text> MultiplyText;
    /// The tappable "no thanks" that moves on.
    engine::Ref<engine::Text> LoseText;
    /// "关卡 {n}\n完成!".
    engine::Ref<engine::Text> CompletedText;

    /// Opens the screen for the level just won (LevelsPassed already counts it), pays its coins
    /// and plays the bar.
    void Activate() override;
    void Deactivate() override;
    void NextLevel();
    void OnLoseIt();
    /// EarnButton: the material, through a rewarded video when one is loaded, else at once.
    void OnClaimButton();
    /// Equip the reached material, own it, save, next level.
    void MaterialAccepted();
    /// MultiplyButton: a completed video pays CoinRewardByLevel x (CoinRewardMultiplier - 1) more.
    void OnMultiplyButton();
    /// LevelsPassed is past every progress segment.
    bool ContentIsCompleted() const;
    /// The material the current progress segment leads to.
    int GetMaterialId() const;

    /// The variant a level end with these values takes (step = the win's place in its segment).
    static Variant ChooseVariant(int step, int coinRewardGap);
    /// The variant of the last Activate.
    Variant ShownVariant() const { return _variant; }

    /// Makes SunParticle a soft glow that stays put (its size, colour and life come from the layout).
    void Awake() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call NextLevel, OnLoseIt, OnClaimButton and OnMultiplyButton (and the base's).
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void CountCoins(engine::Text* text, float from, float to, const char* prefix);
    void SetCanvasOf(engine::Component* c, bool on);

    engine::Sequence _anim;
    int32_t _vibCounter = 0;
    float _fillTicks = 0;
    Variant _variant = Variant::Plain;
    std::shared_ptr<engine::Sprite> _revealSprite;
    // The multiply video pays once per opening, and its close is cancelled by any other exit.
    bool _multiplied = false;
    engine::Tween _closeCall;
};

}  // namespace pinwood
