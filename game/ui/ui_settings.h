#pragma once
// The settings screen: the vibration switch, the privacy-policy link and a restore-purchases
// button. While it is open the board ignores touches; closing it gives them back 0.3 s of real
// time later, so the tap that closes the screen never reaches the board. A control of the game's
// layout opens it:
//
//   if (UISettings* settings = UIContext::GetElement<UISettings>()) settings->Activate();

#include <memory>

#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "game/ui_element.h"

namespace pinwood {

class UISettings : public UIElement {
  public:
    /// The knob's anchored x with vibration on and off.
    static constexpr float kKnobOnX = 55;
    static constexpr float kKnobOffX = -55;
    /// Real seconds between closing the screen and the board taking touches again.
    static constexpr float kInputGuardSeconds = 0.3f;

    /// The knob of the vibration switch.
    engine::Ref<engine::Image> VibrationKnobImage;
    /// The switch's track (optional): ToggleOnSprite with vibration on, ToggleOffSprite off.
    engine::Ref<engine::Image> VibrationTrackImage;
    std::shared_ptr<engine::Sprite> ToggleOnSprite, ToggleOffSprite;

    /// Blocks board input at once, shows the switch as stored, and shows the screen.
    void Activate() override;
    /// Hides the screen; board input comes back 0.3 s of real time later.
    void Deactivate() override;
    /// Flips and saves the player's vibration switch; switching it on gives one light pulse.
    void ToggleVibration();
    /// Opens the game's privacy-policy page in the system browser.
    void OnPrivacyPolicyButton();
    /// Nothing to restore: the game sells nothing.
    void OnRestorePurchase() {}

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may also call ToggleVibration, OnPrivacyPolicyButton and OnRestorePurchase.
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void ShowSwitch(bool vibrationOn);

    /// The pending call that gives the board its input back.
    engine::Tween _inputTween;
};

/// Shots of the settings and rating screens (screen_shots.h).
void AddSettingsScreenShots();

}  // namespace pinwood
