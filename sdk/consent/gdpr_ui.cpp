/*
 * Creates the consent canvas from its layout template and switches between its panels.
 * InstantiateGDPRCanvas registers the component types, loads the template, and then finds the
 * canvas through the instance that GDPRUI::Awake registers. A screen switch hides the exclusive
 * screens, hands over any consent flags and shows one panel, while the support banner appears
 * without hiding anything. Handler calls reach the parameterless methods by name through
 * OnHandlerCall.
 */
#include "sdk/consent/gdpr_ui.h"

#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/ui/fields.h"
#include "engine/ui/ui.h"
#include "sdk/consent/gdpr.h"
#include "sdk/core/log.h"

namespace vesk {

using engine::GameObject;

namespace {

// A panel reference that is unset or whose object is gone is skipped, so a layout lacking a screen
// doesn't break the switch.
template <class P>
void Show(const engine::Ref<P>& panel, bool shown) {
    if (P* p = panel.Get()) p->gameObject()->SetActive(shown);
}

}  // namespace

void RegisterConsentComponents() {
    // The static's initialiser runs once per process, so repeated calls register nothing twice;
    // the bool exists only to trigger it.
    static const bool registered = [] {
        engine::UI::RegisterComponents();
        engine::ComponentRegistry::Register<GDPRUI>("GDPRUI");
        engine::ComponentRegistry::Register<UIToggleButton>("UIToggleButton");
        engine::ComponentRegistry::Register<UILinkText>("UILinkText");
        engine::ComponentRegistry::Register<UIInitialGDPR>("UIInitialGDPR");
        engine::ComponentRegistry::Register<UIFirstConsentGDPR>("UIFirstConsentGDPR");
        engine::ComponentRegistry::Register<UILearnMoreGDPR>("UILearnMoreGDPR");
        engine::ComponentRegistry::Register<UIWarningGDPR>("UIWarningGDPR");
        engine::ComponentRegistry::Register<UIDidNotSharePanelGDPR>("UIDidNotSharePanelGDPR");
        engine::ComponentRegistry::Register<UISettingsPanelGDPR>("UISettingsPanelGDPR");
        engine::ComponentRegistry::Register<UISettingsPanelGDPROn>("UISettingsPanelGDPROn");
        engine::ComponentRegistry::Register<UIDeleteGDPR>("UIDeleteGDPR");
        engine::ComponentRegistry::Register<UISupportBannerGDPR>("UISupportBannerGDPR");
        return true;
    }();
    (void)registered;
}

GDPRUI* InstantiateGDPRCanvas() {
    if (GDPRUI* ui = GDPRUI::NullableInstance()) return ui;
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt || !rt->IsPlaying()) {
        Log::Instance().Error("the engine runtime is not running: no consent screens",
                              "InstantiateGDPRCanvas");
        return nullptr;
    }
    // The types must be known before the layout is loaded, since the loader finds them by their
    // registered names.
    RegisterConsentComponents();
    // A successful load is not enough: the template must also contain a GDPRUI whose Awake
    // registered itself, or there is nothing to return.
    if (!engine::UI::LoadLayout(kGDPRCanvasTemplate) || !GDPRUI::NullableInstance()) {
        Log::Instance().Error(std::string("the consent canvas (") + kGDPRCanvasTemplate + ") is missing",
                              "InstantiateGDPRCanvas");
        return nullptr;
    }
    return GDPRUI::NullableInstance();
}

// Goes through the template rather than the inherited Instance(), which would attach a GDPRUI to a
// new object without loading the layout.
GDPRUI* GDPRUI::Resident() {
    if (GDPRUI* ui = NullableInstance()) return ui;
    return InstantiateGDPRCanvas();
}

void GDPRUI::Awake() {
    // The base call registers this canvas, which InstantiateGDPRCanvas looks up as soon as the
    // layout has loaded.
    AutoSceneSingleton::Awake();
    _canvas = GetComponent<engine::Canvas>();
    engine::DontDestroyOnLoad(gameObject());
    // The canvas draws over the screen in screen space: there is no camera to hand it.
}

void GDPRUI::DeactivateAllScreens() {
    Show(InitialScreen, false);
    Show(WarningScreen, false);
    Show(LastScreen, false);
    Show(SettingsPanelOn, false);
    Show(SettingsPanelOff, false);
    Show(DeletePanel, false);
}

void GDPRUI::ActivateInitialScreen() {
    DeactivateAllScreens();
    Show(InitialScreen, true);
}

void GDPRUI::ActivateFirstConsentScreen() {
    ActivateInitialScreen();
}

void GDPRUI::ActivateWarningScreen(bool adOption, bool analyticOption, bool isForFirstConsent) {
    DeactivateAllScreens();
    // The flags are stored while the panel is still hidden, so whatever runs on activation already
    // sees this call's choices and not those of an earlier showing.
    if (UIWarningGDPR* w = WarningScreen.Get()) {
        w->AdConsentGiven = adOption;
        w->AnalyticConsentGiven = analyticOption;
        w->IsForFirstConsent = isForFirstConsent;
    }
    Show(WarningScreen, true);
}

void GDPRUI::ActivateLastScreen(bool adConsent, bool analyticsConsent) {
    DeactivateAllScreens();
    if (UIDidNotSharePanelGDPR* last = LastScreen.Get()) {
        last->AdConsentGiven = adConsent;
        last->AnalyticConsentGiven = analyticsConsent;
    }
    Show(LastScreen, true);
}

void GDPRUI::ActivateSettingsPanel() {
    DeactivateAllScreens();
    const auto& outcome = GDPR::Instance().SessionConsentResult();
    if (outcome && outcome->AdsConsent)
        Show(SettingsPanelOn, true);
    else
        Show(SettingsPanelOff, true);
}

void GDPRUI::ActivateDeleteScreen() {
    DeactivateAllScreens();
    Show(DeletePanel, true);
}

void GDPRUI::ActivateSupportBanner() {
    Show(SupportBanner, true);
}

void GDPRUI::Load(const engine::Json& fields, engine::TemplateContext& context) {
    engine::FieldReader f(fields, context, this);
    f.ReadRef("InitialScreen", InitialScreen);
    f.ReadRef("WarningScreen", WarningScreen);
    f.ReadRef("SupportBanner", SupportBanner);
    f.ReadRef("LastScreen", LastScreen);
    f.ReadRef("SettingsPanelOff", SettingsPanelOff);
    f.ReadRef("SettingsPanelOn", SettingsPanelOn);
    f.ReadRef("DeletePanel", DeletePanel);
}

// The first Match that returns true ends the chain, and false comes back when no name fits. The
// warning and last screens take arguments and can't be reached by name here.
bool GDPRUI::OnHandlerCall(engine::HandlerCall& call) {
    return call.Match("DeactivateAllScreens", [this] { DeactivateAllScreens(); }) ||
           call.Match("ActivateInitialScreen", [this] { ActivateInitialScreen(); }) ||
           call.Match("ActivateFirstConsentScreen", [this] { ActivateFirstConsentScreen(); }) ||
           call.Match("ActivateSettingsPanel", [this] { ActivateSettingsPanel(); }) ||
           call.Match("ActivateDeleteScreen", [this] { ActivateDeleteScreen(); }) ||
           call.Match("ActivateSupportBanner", [this] { ActivateSupportBanner(); }) ||
           call.Match("ActivateLearnMoreScreen", [this] { ActivateLearnMoreScreen(); }) ||
           call.Match("ActivateConsentScreen", [this] { ActivateConsentScreen(); });
}

}  // namespace vesk
