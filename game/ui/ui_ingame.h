#pragma once
// The HUD of a level in play: the level caption, the restart button (or, in hard mode, the result
// picture with its own restart button), the shop button until the level's first touch, and a
// skip-level button that slides in from the right edge once the level has been restarted
// SkipLevelRestartCount times and wins the level through a rewarded video. It also owns the
// confetti of a win. It is always shown; the level manager and the game manager drive it.

#include "engine/render/particle_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/screens.h"

namespace pinwood {

class UIIngame : public IngameScreen {
  public:
    /// The skip button's anchored x while hidden past the right edge, and once slid in.
    static constexpr float kSkipHiddenX = 150;
    static constexpr float kSkipShownX = -150;
    static constexpr float kSkipSlideSeconds = 0.4f;

    /// The confetti burst the win plays.
    engine::Ref<engine::ParticleSystem> ConfettiParticle;
    /// "关卡 {n}".
    engine::Ref<engine::Text> LevelText;
    engine::Ref<engine::Image> ShopButton;
    engine::Ref<engine::Image> RestartButton;
    /// Hard mode's restart button, the frame behind the result picture, and the picture.
    engine::Ref<engine::Image> HardRestartButton;
    engine::Ref<engine::Image> HardBaseImage;
    engine::Ref<engine::Image> HardModeResultImage;
    engine::Ref<engine::Image> SkipLevelButton;

    /// After each level is made: skip button out (and in again once the restarts have reached
    /// SkipLevelRestartCount), the caption, the shop button, the hard-mode pictures.
    void OnLevelStart() override;
    /// The level's first touch hides the shop button.
    void OnFirstInput() override;
    void PlayConfetti() override;

    void OnRestartButton();
    /// Reports the click, then opens the shop.
    void OnShopButton();
    /// Opens the settings screen.
    void OnSettingsButton();
    /// A completed rewarded video wins the level (every piece goes to its place).
    void OnSkipLevelButton();

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call OnRestartButton, OnShopButton, OnSettingsButton and OnSkipLevelButton.
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void ShowHardMode(int hardMode);
};

}  // namespace pinwood
