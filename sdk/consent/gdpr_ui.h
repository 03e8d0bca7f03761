#pragma once
// GDPRUI: the resident consent canvas, one panel object per screen (gdpr_panels.h). The SDK's
// start instantiates it from the template "Prefabs/GDPRCanvas"; it then survives scene loads.
// The consent flow (gdpr.h) opens the first screen or the support banner; the game's debug
// options open the privacy settings:
//
//   InstantiateGDPRCanvas();                       // once, at start
//   GDPRUI::Instance()->ActivateSettingsPanel();   // ads consent on or off, as the outcome says
//
// Each Activate* hides the other screens first (DeactivateAllScreens); the support banner and the
// first-start variants without a field here are left as they are. Main thread only.

#include "engine/ui/canvas.h"
#include "engine/ui/handlers.h"
#include "sdk/consent/gdpr_panels.h"
#include "sdk/core/auto_scene_singleton.h"

namespace vesk {

class GDPRUI : public AutoSceneSingleton<GDPRUI>, public engine::IHandlerTarget {
  public:
    engine::Ref<UIInitialGDPR> InitialScreen;
    engine::Ref<UIWarningGDPR> WarningScreen;
    engine::Ref<UISupportBannerGDPR> SupportBanner;
    engine::Ref<UIDidNotSharePanelGDPR> LastScreen;
    engine::Ref<UISettingsPanelGDPR> SettingsPanelOff;
    engine::Ref<UISettingsPanelGDPROn> SettingsPanelOn;
    engine::Ref<UIDeleteGDPR> DeletePanel;

    /// Hides the initial, warning, last, both settings and the delete screens.
    void DeactivateAllScreens();
    void ActivateInitialScreen();
    /// The same as ActivateInitialScreen.
    void ActivateFirstConsentScreen();
    void ActivateWarningScreen(bool adOption, bool analyticOption, bool isForFirstConsent);
    void ActivateLastScreen(bool adConsent, bool analyticsConsent);
    /// The "on" settings when the outcome so far has ads consent, else the "off" ones (also
    /// before any outcome).
    void ActivateSettingsPanel();
    void ActivateDeleteScreen();
    /// Shows the banner; the other screens stay as they are.
    void ActivateSupportBanner();
    // Screens this canvas has no panel for: each only hides the others.
    void ActivateLearnMoreScreen() { DeactivateAllScreens(); }
    void ActivateConsentScreen() { DeactivateAllScreens(); }
    void ActivatePartnersPanel(bool /*toAnalytics*/) { DeactivateAllScreens(); }
    void ActivateAccessModifyScreen(bool /*adsConsent*/, bool /*analyticsConsent*/) {
        DeactivateAllScreens();
    }
    void ActivatePopup(const std::string& /*title*/, const std::string& /*desc*/) {}
    void ShowPopup(const std::string& /*title*/, const std::string& /*desc*/) {}

    /// The registered canvas, instantiating the template when there is none; null when it can't be.
    static GDPRUI* Resident();

    void Awake() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    engine::Ref<engine::Canvas> _canvas;
};

/// The resident template of the consent canvas.
inline constexpr const char* kGDPRCanvasTemplate = "Prefabs/GDPRCanvas";

/// Registers the consent screens' components with the layout loader (idempotent).
void RegisterConsentComponents();
/// Instantiates "Prefabs/GDPRCanvas" (its components registered first) unless a consent canvas is
/// already registered; returns the registered GDPRUI, or null (logged) when the template is
/// missing or the engine is not running.
GDPRUI* InstantiateGDPRCanvas();

}  // namespace vesk
