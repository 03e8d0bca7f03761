/*
 * Keeps the vibration switch in step with the saved progress and blocks board input while the
 * settings are open. Activate turns the input off and Deactivate schedules its return through
 * _inputTween. The stored flag is VibrationDisabled, the inverse of what the switch shows, so each
 * reader negates it.
 */
#include "game/ui/ui_settings.h"

#include "engine/log.h"
#include "engine/ui/fields.h"
#include "engine/ui/rect_transform.h"
#include "game/game_igniter.h"
#include "game/haptic.h"
#include "game/input_manager.h"
#include "game/ui/web_addresses.h"
#include "platform/url_opener.h"

namespace pinwood {

using namespace engine;

namespace {

void SetBoardInputDisabled(bool disabled) {
    if (InputManager* input = InputManager::Instance()) input->IsInputDisabled = disabled;
}

// The pointer is borrowed from the igniter and fetched anew for each use; null means there is no
// progress to read or write.
PlayerData* Progress() {
    GameIgniter* igniter = GameIgniter::Instance();
    return igniter ? igniter->PlayerData.get() : nullptr;
}

}  // namespace

void UISettings::ShowSwitch(bool vibrationOn) {
    if (Image* knob = VibrationKnobImage.Get())
        if (RectTransform* rt = knob->rectTransform())
            rt->SetAnchoredPosition3D({vibrationOn ? kKnobOnX : kKnobOffX, 0, 0});
    if (Image* track = VibrationTrackImage.Get()) {
        const std::shared_ptr<Sprite>& sprite = vibrationOn ? ToggleOnSprite : ToggleOffSprite;
        // A layout without toggle sprites keeps the track's present picture, and only the knob
        // moves.
        if (sprite) track->SetSprite(sprite);
    }
}

void UISettings::Activate() {
    // Reopening during the guard delay would otherwise let the pending call turn board input back
    // on beneath the open screen.
    _inputTween.Kill();
    SetBoardInputDisabled(true);
    const PlayerData* progress = Progress();
    // Without progress the switch shows on.
    ShowSwitch(!(progress && progress->Model.VibrationDisabled));
    SetEnabled(true);
    ActivateCanvas();
}

void UISettings::Deactivate() {
    // Closing twice restarts the delay instead of queuing a second call. The callback captures
    // nothing and looks up the input manager when it fires, so it does not depend on this screen
    // still existing.
    _inputTween.Kill();
    // Real time: a paused game still gets its input back.
    _inputTween = DelayedCall(kInputGuardSeconds, [] { SetBoardInputDisabled(false); });
    SetEnabled(false);
    DeactivateCanvas();
}

void UISettings::ToggleVibration() {
    PlayerData* progress = Progress();
    // Returning before ShowSwitch leaves the picture unchanged when nothing could be stored.
    if (!progress) {
        Debug::LogError("UISettings: no player progress to store the vibration switch in");
        return;
    }
    progress->Model.VibrationDisabled = !progress->Model.VibrationDisabled;
    progress->SaveData();
    // Read after the flip, so the haptic tick comes only when vibration has just been turned on.
    const bool on = !progress->Model.VibrationDisabled;
    if (on) HapticRequest(HapticType::LightImpact);
    ShowSwitch(on);
}

void UISettings::OnPrivacyPolicyButton() {
    platform::OpenUrl(PrivacyPolicyUrl(), platform::UrlSchemes::Web);
}

void UISettings::Load(const Json& fields, TemplateContext& context) {
    UIElement::Load(fields, context);
    FieldReader f(fields, context, this);
    f.ReadRef("VibrationKnobImage", VibrationKnobImage);
    f.ReadRef("VibrationTrackImage", VibrationTrackImage);
    f.ReadSprite("ToggleOnSprite", ToggleOnSprite);
    f.ReadSprite("ToggleOffSprite", ToggleOffSprite);
}

bool UISettings::OnHandlerCall(HandlerCall& call) {
    return call.Match("ToggleVibration", [this] { ToggleVibration(); }) ||
           call.Match("OnPrivacyPolicyButton", [this] { OnPrivacyPolicyButton(); }) ||
           call.Match("OnRestorePurchase", [this] { OnRestorePurchase(); }) || UIElement::OnHandlerCall(call);
}

}  // namespace pinwood
