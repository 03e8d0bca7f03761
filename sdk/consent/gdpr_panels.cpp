/*
 * Carries the user through the consent panels and turns taps into an outcome. Layout buttons reach
 * a panel by handler name through OnHandlerCall; a handler changes the panel's own state, opens a
 * web link, asks the shared GDPRUI canvas for another screen or calls GDPR::GiveConsent. Agreeing
 * to ads leads to GiveConsent(true), while a refusal passes the warning and the did-not-share
 * screen before it is recorded. Panels do not call one another: the choice travels as arguments to
 * GDPRUI. Load binds the layout's elements, which the text and toggle code then relies on.
 */
#include "sdk/consent/gdpr_panels.h"

#include <exception>
#include <optional>

#include "engine/ui/fields.h"
#include "sdk/consent/gdpr.h"
#include "sdk/consent/gdpr_texts.h"
#include "sdk/consent/gdpr_ui.h"
#include "sdk/core/log.h"

namespace vesk {

using engine::FieldReader;
using engine::HandlerCall;
using engine::Json;
using engine::TemplateContext;
using Texts = std::optional<GDPRLocalization>;

namespace {

/// The consent canvas the panel belongs to; null (nothing happens) without one.
template <class F>
void WithUI(F&& f) {
    if (GDPRUI* ui = GDPRUI::NullableInstance()) f(*ui);
}

/// The stored texts; none, with an exception line under `tag`, when they do not read.
Texts StoredTexts(const char* tag) {
    // A failed read becomes nullopt, which Field passes on for each field, so a panel falls back
    // to its layout's wording instead of letting the exception escape from Start.
    try {
        return ReadStoredTexts();
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, tag);
        return std::nullopt;
    }
}

/// The field of the texts, or none.
OptString Field(const Texts& texts, OptString GDPRLocalization::*field) {
    // Two kinds of absence look the same to the caller: no texts at all, and texts that lack this
    // one field.
    return texts ? (*texts).*field : std::nullopt;
}

bool IsOn(const engine::Ref<UIToggleButton>& toggle) {
    // A toggle that is not bound counts as off, so a layout without it can never be read as
    // agreement.
    const UIToggleButton* t = toggle.Get();
    return t && t->State;
}

void Flip(const engine::Ref<UIToggleButton>& toggle) {
    if (UIToggleButton* t = toggle.Get()) t->Toggle();
}

void SetOff(const engine::Ref<UIToggleButton>& toggle) {
    // Goes through SetState instead of writing State, so the image is redrawn together with the
    // value.
    if (UIToggleButton* t = toggle.Get()) t->SetState(false);
}

/// The link under the pointer in `text`, or "".
std::string LinkUnder(const engine::Ref<engine::Text>& text, const engine::PointerEventData& data) {
    engine::Text* t = text.Get();
    return t ? t->LinkAt(data.position) : std::string();
}

}  // namespace

// [SECTION] Controls

void UIToggleButton::Awake() {
    // State may come from the layout as true, so the image is matched to it once before any
    // change.
    Refresh();
}

void UIToggleButton::Toggle() {
    State = !State;
    Refresh();
}

void UIToggleButton::SetState(bool state) {
    State = state;
    Refresh();
}

void UIToggleButton::Refresh() {
    engine::Image* base = Base.Get();
    // A missing image or sprite only skips the drawing. State has already changed by then, so the
    // panel still reads the right value.
    if (!base) return;
    const std::shared_ptr<engine::Sprite>& sprite = State ? TurnedOnSprite : TurnedOffSprite;
    if (sprite) base->SetSprite(sprite);
}

void UIToggleButton::Load(const Json& fields, TemplateContext& context) {
    // The strings are the keys a layout uses under "fields"; renaming one here means changing the
    // layouts too.
    FieldReader f(fields, context, this);
    f.ReadRef("Base", Base);
    f.ReadSprite("TurnedOffSprite", TurnedOffSprite);
    f.ReadSprite("TurnedOnSprite", TurnedOnSprite);
    f.Read("State", State);
}

bool UIToggleButton::OnHandlerCall(HandlerCall& call) {
    // The chain stops at the first Match that returns true. A new handler has to be listed here
    // under the exact name the layout's onClick entry uses, or the button cannot reach it.
    return call.Match("Toggle", [this] { Toggle(); }) ||
           call.Match("SetState", [this](bool state) { SetState(state); });
}

void UILinkText::Awake() {
    // Found once on this same object and kept; if there is no text there, a tap does nothing.
    _text = GetComponent<engine::Text>();
}

void UILinkText::OnLinkClicked() {
    if (engine::Text* text = _text.Get()) OpenWebLink(text->PlainText());
}

bool UILinkText::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnLinkClicked", [this] { OnLinkClicked(); });
}

// [SECTION] First start

void UIInitialGDPR::Start() {
    const Texts texts = StoredTexts("Start");
    SetText(TitleText, Field(texts, &GDPRLocalization::initial_text_title), ReplaceName::Yes);
    SetText(DescText, Field(texts, &GDPRLocalization::initial_text_desc));
    SetText(RowPrivacyText, Field(texts, &GDPRLocalization::initial_text_privacy_policy));
    SetText(RowAdvertisingText, Field(texts, &GDPRLocalization::initial_text_ads_consent));
    SetText(RowAnalyticsText, Field(texts, &GDPRLocalization::initial_text_analytics));
    SetText(AcceptButtonText, Field(texts, &GDPRLocalization::initial_text_accept_button));
    // Overrides any State the layout loaded. With all toggles off the start button's condition is
    // false, which is why the next line can disable it directly instead of calling
    // UpdateStartButton.
    SetTogglesOff();
    if (engine::Button* start = StartButton.Get()) start->SetInteractable(false);
}

void UIInitialGDPR::OnDisable() {
    // Shown again, the screen starts over: all three off, so the start button waits again.
    SetTogglesOff();
    // Has to follow the reset, since it computes the button's state from the toggles as they are
    // now.
    UpdateStartButton();
}

void UIInitialGDPR::SetTogglesOff() {
    SetOff(TarnPrivacyToggle);
    SetOff(AdsToggle);
    SetOff(AgeToggle);
}

void UIInitialGDPR::UpdateStartButton() {
    // The ads toggle is left out of the condition on purpose of choice: privacy on, age on and ads
    // off still enables the button, and accepting then leads to the warning screen.
    if (engine::Button* start = StartButton.Get())
        start->SetInteractable(IsOn(TarnPrivacyToggle) && IsOn(AgeToggle));
}

void UIInitialGDPR::OnTogglePrivacy() {
    Flip(TarnPrivacyToggle);
    UpdateStartButton();
}

void UIInitialGDPR::OnToggleAds() {
    Flip(AdsToggle);
    UpdateStartButton();
}

void UIInitialGDPR::OnToggleAnalytics() {
    Flip(AgeToggle);
    UpdateStartButton();
}

void UIInitialGDPR::OnAcceptButton() {
    // Only the ads toggle decides here. Privacy and age are not checked again; they are enforced
    // by keeping StartButton disabled.
    if (IsOn(AdsToggle)) {
        // The waiting start-up handler runs inside this call, so it runs before the screens are
        // closed.
        GDPR::Instance().GiveConsent(true);
        WithUI([](GDPRUI& ui) { ui.DeactivateAllScreens(); });
    } else {
        // Read before the screen changes, because OnDisable switches the toggles off and a later
        // read would give false. The value goes in the position where UIFirstConsentGDPR passes
        // its analytics switch.
        const bool age = IsOn(AgeToggle);
        WithUI([age](GDPRUI& ui) { ui.ActivateWarningScreen(false, age, false); });
    }
}

void UIInitialGDPR::OnPrivacyPolicyButton() {
    OpenWebLink(PrivacyPolicyLink());
}

void UIInitialGDPR::OnAdLinkButton() {
    OpenWebLink(ConsentLink());
}

void UIInitialGDPR::OnAnalyticsButton() {
    OpenWebLink(TermsLink());
}

void UIInitialGDPR::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("TitleText", TitleText);
    f.ReadRef("DescText", DescText);
    f.ReadRef("RowAdvertisingText", RowAdvertisingText);
    f.ReadRef("RowAnalyticsText", RowAnalyticsText);
    f.ReadRef("RowPrivacyText", RowPrivacyText);
    f.ReadRef("AcceptButtonText", AcceptButtonText);
    f.ReadRef("TarnPrivacyToggle", TarnPrivacyToggle);
    f.ReadRef("AdsToggle", AdsToggle);
    f.ReadRef("AgeToggle", AgeToggle);
    f.ReadRef("StartButton", StartButton);
}

bool UIInitialGDPR::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnTogglePrivacy", [this] { OnTogglePrivacy(); }) ||
           call.Match("OnToggleAds", [this] { OnToggleAds(); }) ||
           call.Match("OnToggleAnalytics", [this] { OnToggleAnalytics(); }) ||
           call.Match("OnAcceptButton", [this] { OnAcceptButton(); }) ||
           call.Match("OnPrivacyPolicyButton", [this] { OnPrivacyPolicyButton(); }) ||
           call.Match("OnAdLinkButton", [this] { OnAdLinkButton(); }) ||
           call.Match("OnAnalyticsButton", [this] { OnAnalyticsButton(); });
}

void UIFirstConsentGDPR::OnToggleAdvertising() {
    // The panel does not reset its switches when hidden, unlike UIInitialGDPR, so it leaves them
    // as the user last set them.
    Flip(AdvertisingToggle);
}

void UIFirstConsentGDPR::OnToggleAnalytics() {
    Flip(AnalyticsToggle);
}

void UIFirstConsentGDPR::OnSaveButtonClicked() {
    const bool ads = IsOn(AdvertisingToggle), analytics = IsOn(AnalyticsToggle);
    // One switch alone is not enough to finish here. With advertising on and analytics off, the
    // warning screen is opened with (true, false, true), and accepting there gives ads consent
    // without passing the did-not-share screen.
    if (ads && analytics) {
        gameObject()->SetActive(false);
        GDPR::Instance().GiveConsent(true);
    } else {
        WithUI([ads, analytics](GDPRUI& ui) { ui.ActivateWarningScreen(ads, analytics, true); });
    }
}

void UIFirstConsentGDPR::OnBackButtonClicked() {
    WithUI([](GDPRUI& ui) { ui.DeactivateAllScreens(); });
}

void UIFirstConsentGDPR::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("AdvertisingToggle", AdvertisingToggle);
    f.ReadRef("AnalyticsToggle", AnalyticsToggle);
}

bool UIFirstConsentGDPR::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnToggleAdvertising", [this] { OnToggleAdvertising(); }) ||
           call.Match("OnToggleAnalytics", [this] { OnToggleAnalytics(); }) ||
           call.Match("OnSaveButtonClicked", [this] { OnSaveButtonClicked(); }) ||
           call.Match("OnBackButtonClicked", [this] { OnBackButtonClicked(); });
}

void UILearnMoreGDPR::Start() {
    // Desc2Text is bound in Load but gets no service text here, so this method leaves it with the
    // layout's wording.
    const Texts texts = StoredTexts("Start");
    SetText(GameTitle, Field(texts, &GDPRLocalization::learn_more_title), ReplaceName::Yes);
    SetText(DescText, Field(texts, &GDPRLocalization::learn_more_desc));
    SetText(Row1Text, Field(texts, &GDPRLocalization::learn_more_row_1));
    SetText(Row2Text, Field(texts, &GDPRLocalization::learn_more_row_2));
    SetText(Row3Text, Field(texts, &GDPRLocalization::learn_more_row_3));
    SetText(AcceptButtonText, Field(texts, &GDPRLocalization::learn_more_accept_button));
}

void UILearnMoreGDPR::OnPrivacySettingsButtonClicked() {
    WithUI([](GDPRUI& ui) { ui.ActivateInitialScreen(); });
}

void UILearnMoreGDPR::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("GameTitle", GameTitle);
    f.ReadRef("DescText", DescText);
    f.ReadRef("Row1Text", Row1Text);
    f.ReadRef("Row2Text", Row2Text);
    f.ReadRef("Row3Text", Row3Text);
    f.ReadRef("Desc2Text", Desc2Text);
    f.ReadRef("AcceptButtonText", AcceptButtonText);
}

bool UILearnMoreGDPR::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnPrivacySettingsButtonClicked", [this] { OnPrivacySettingsButtonClicked(); });
}

void UIWarningPanelBase::Load(const Json& fields, TemplateContext& context) {
    // Serves both derived panels, which add no fields of their own. The three consent flags are
    // not read from the layout; they must be set before a handler uses them.
    FieldReader f(fields, context, this);
    f.ReadRef("TitleText", TitleText);
    f.ReadRef("DescText", DescText);
    f.ReadRef("BackButtonText", BackButtonText);
    f.ReadRef("ConfirmText", ConfirmText);
}

void UIWarningGDPR::Start() {
    const Texts texts = StoredTexts("Start");
    SetText(TitleText, Field(texts, &GDPRLocalization::warning_title));
    SetText(DescText, Field(texts, &GDPRLocalization::warning_desc));
    // The back button takes the field named for accept, and ConfirmText the one named for confirm;
    // UIDidNotSharePanelGDPR pairs its fields in the same way.
    SetText(BackButtonText, Field(texts, &GDPRLocalization::warning_accept_button));
    SetText(ConfirmText, Field(texts, &GDPRLocalization::warning_confirm));
}

void UIWarningGDPR::OnCancelButtonClicked() {
    WithUI([](GDPRUI& ui) { ui.ActivateSettingsPanel(); });
}

void UIWarningGDPR::OnAcceptButtonClicked() {
    // Decides by the choice handed to this panel. UIInitialGDPR always passes false for ads, so
    // from there accepting opens the last screen and nothing is recorded yet.
    if (AdConsentGiven) {
        WithUI([](GDPRUI& ui) { ui.DeactivateAllScreens(); });
        GDPR::Instance().GiveConsent(true);
    } else {
        WithUI([](GDPRUI& ui) { ui.ActivateLastScreen(false, true); });
    }
}

bool UIWarningGDPR::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnCancelButtonClicked", [this] { OnCancelButtonClicked(); }) ||
           call.Match("OnAcceptButtonClicked", [this] { OnAcceptButtonClicked(); });
}

void UIDidNotSharePanelGDPR::Start() {
    const Texts texts = StoredTexts("Start");
    SetText(TitleText, Field(texts, &GDPRLocalization::warning_result_title));
    SetText(DescText, Field(texts, &GDPRLocalization::warning_result_desc));
    SetText(BackButtonText, Field(texts, &GDPRLocalization::warning_result_accept_button));
    SetText(ConfirmText, Field(texts, &GDPRLocalization::warning_result_confirm));
}

void UIDidNotSharePanelGDPR::OnCancelButtonClicked() {
    WithUI([](GDPRUI& ui) { ui.ActivateSettingsPanel(); });
}

void UIDidNotSharePanelGDPR::OnAcceptButtonClicked() {
    // Passes on the choice this panel was given instead of a fixed false. UIWarningGDPR opens the
    // last screen with false for ads, which makes the stored outcome {true, false}.
    GDPR::Instance().GiveConsent(AdConsentGiven);
    WithUI([](GDPRUI& ui) {
        ui.DeactivateAllScreens();
        ui.ActivateSupportBanner();
    });
}

bool UIDidNotSharePanelGDPR::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnCancelButtonClicked", [this] { OnCancelButtonClicked(); }) ||
           call.Match("OnAcceptButtonClicked", [this] { OnAcceptButtonClicked(); });
}

// [SECTION] Later: privacy settings

void UISettingsPanelGDPR::OnEnable() {
    // Done here and not in Start, because Start runs once while this runs at each showing. A
    // switch turned on and then abandoned therefore does not count as a choice next time.
    SetOff(AdvertisingToggle);
}

void UISettingsPanelGDPR::Start() {
    const Texts texts = StoredTexts("Start");
    SetText(TitleText, Field(texts, &GDPRLocalization::privacy_title));
    // This is the wording for ads consent being off; UISettingsPanelGDPROn uses privacy_desc for
    // the same place.
    SetText(DescText, Field(texts, &GDPRLocalization::privacy_desc_off));
    SetText(ButtonText, Field(texts, &GDPRLocalization::privacy_desc_button));
    SetText(AdvertisingToggleText, Field(texts, &GDPRLocalization::privacy_row_1));
    SetText(AccessOrModifyText, Field(texts, &GDPRLocalization::am_title));
    SetText(DeleteMyDataText, Field(texts, &GDPRLocalization::delete_title));
}

void UISettingsPanelGDPR::OnToggleAdvertising() {
    Flip(AdvertisingToggle);
}

void UISettingsPanelGDPR::OnSaveButtonClicked() {
    // Saving with the switch off records nothing by itself. The refusal is stored only once the
    // user has accepted both the warning and the did-not-share screen.
    if (IsOn(AdvertisingToggle)) {
        WithUI([](GDPRUI& ui) { ui.DeactivateAllScreens(); });
        GDPR::Instance().GiveConsent(true);
    } else {
        WithUI([](GDPRUI& ui) { ui.ActivateWarningScreen(false, true, true); });
    }
}

void UISettingsPanelGDPR::OnLinkClicked() {
    OpenWebLink(ConsentLink());
}

void UISettingsPanelGDPR::OnAccessModifyClicked() {
    OpenWebLink(DataRequestLink());
}

void UISettingsPanelGDPR::OnDeleteMyDataClicked() {
    WithUI([](GDPRUI& ui) { ui.ActivateDeleteScreen(); });
}

void UISettingsPanelGDPR::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("TitleText", TitleText);
    f.ReadRef("DescText", DescText);
    f.ReadRef("ButtonText", ButtonText);
    f.ReadRef("AdvertisingToggle", AdvertisingToggle);
    f.ReadRef("AdvertisingToggleText", AdvertisingToggleText);
    f.ReadRef("AccessOrModifyText", AccessOrModifyText);
    f.ReadRef("DeleteMyDataText", DeleteMyDataText);
}

bool UISettingsPanelGDPR::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnToggleAdvertising", [this] { OnToggleAdvertising(); }) ||
           call.Match("OnSaveButtonClicked", [this] { OnSaveButtonClicked(); }) ||
           call.Match("OnLinkClicked", [this] { OnLinkClicked(); }) ||
           call.Match("OnAccessModifyClicked", [this] { OnAccessModifyClicked(); }) ||
           call.Match("OnDeleteMyDataClicked", [this] { OnDeleteMyDataClicked(); });
}

void UISettingsPanelGDPROn::OnEnable() {
    // Each showing starts from the layout's wording: a link clicked last time changed it.
    engine::Text* elements[] = {TitleText.Get(), DescText.Get(), ButtonText.Get()};
    // Captured on the first showing only, before this panel has written anything. Later the
    // elements may hold service or withdrawal wording, and keeping that would lose the layout's
    // own text.
    if (!_layoutTextsKept)
        for (int i = 0; i < 3; ++i) _layoutTexts[i] = elements[i] ? elements[i]->Content() : std::string();
    _layoutTextsKept = true;
    // Restoring comes before the service texts because a missing field leaves its element
    // untouched; without this step the withdrawal wording would stay on screen at the next
    // showing.
    for (int i = 0; i < 3; ++i)
        if (elements[i]) elements[i]->SetText(_layoutTexts[i]);
    const Texts texts = StoredTexts("OnEnable");
    SetText(TitleText, Field(texts, &GDPRLocalization::privacy_title));
    SetText(DescText, Field(texts, &GDPRLocalization::privacy_desc));
    SetText(ButtonText, Field(texts, &GDPRLocalization::privacy_button_first_phase));
}

void UISettingsPanelGDPROn::OnDisable() {
    // Forgets the tap when the panel is hidden, so the next showing starts in the first phase and
    // saving simply closes it.
    _isHyperLinkClicked = false;
}

void UISettingsPanelGDPROn::OnPointerClick(engine::PointerEventData& data) {
    // The link works as a switch: which link was hit does not matter and its address is not
    // opened, in contrast to UIDeleteGDPR.
    if (!LinkUnder(DescText, data).empty()) OnHyperLinkClicked();
}

void UISettingsPanelGDPROn::OnHyperLinkClicked() {
    // The wording switches once per showing; another tap on the link must not append it again.
    if (_isHyperLinkClicked) return;
    // Set before the texts are read, so saving leads to the warning screen even when the read
    // fails and the built-in wording is used.
    _isHyperLinkClicked = true;
    Texts texts;
    try {
        // Read directly because StoredTexts has no parameter for the key. A failure is handled the
        // same way: logged, then treated as no texts.
        texts = ReadStoredTexts(kWithdrawalTextsKey);
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "OnHyperLinkClicked");
        texts.reset();
    }
    engine::Text* desc = DescText.Get();
    engine::Text* button = ButtonText.Get();
    // Stored wording replaces the description instead of adding to it. A privacy_desc of "A" and a
    // privacy_desc_2 of "B" give "A", three line breaks, then "B"; a missing field counts as
    // empty.
    if (texts) {
        if (desc)
            desc->SetText(texts->privacy_desc.value_or("") + "\n\n\n" + texts->privacy_desc_2.value_or(""));
        if (button) button->SetText(texts->privacy_button_second_phase.value_or(""));
        return;
    }
    // Without stored wording the current description stays and the English sentence is added
    // beneath it.
    if (desc)
        desc->SetText(
            desc->Content() +
            "\n\n\nYou will stop sharing information for Advertising purposes. Please click on 'Save "
            "my choice.'");
    if (button) button->SetText("Save my choice");
}

void UISettingsPanelGDPROn::OnSaveButtonClicked() {
    // After the link was tapped, saving means withdrawing, so false is passed for ads and the
    // warning follows. Otherwise the screens close without GiveConsent, and the outcome stays as
    // it was.
    if (_isHyperLinkClicked)
        WithUI([](GDPRUI& ui) { ui.ActivateWarningScreen(false, true, true); });
    else
        WithUI([](GDPRUI& ui) { ui.DeactivateAllScreens(); });
}

void UISettingsPanelGDPROn::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("TitleText", TitleText);
    f.ReadRef("DescText", DescText);
    f.ReadRef("ButtonText", ButtonText);
}

bool UISettingsPanelGDPROn::OnHandlerCall(HandlerCall& call) {
    // The withdrawal step can be reached by a layout button as well as by the link in the
    // description; both share the flag, so the wording still switches once.
    return call.Match("OnHyperLinkClicked", [this] { OnHyperLinkClicked(); }) ||
           call.Match("OnSaveButtonClicked", [this] { OnSaveButtonClicked(); });
}

void UIDeleteGDPR::Start() {
    const Texts texts = StoredTexts("Start");
    SetText(TitleText, Field(texts, &GDPRLocalization::delete_title));
    SetText(DescText, Field(texts, &GDPRLocalization::delete_desc));
    SetText(BackButtonText, Field(texts, &GDPRLocalization::am_back_btn));
}

void UIDeleteGDPR::OnPointerClick(engine::PointerEventData& data) {
    const std::string link = LinkUnder(DescText, data);
    // A tap beside any link yields an empty string and is ignored.
    if (!link.empty()) OpenWebLink(link);
}

void UIDeleteGDPR::OnClose() {
    WithUI([](GDPRUI& ui) { ui.ActivateSettingsPanel(); });
}

void UIDeleteGDPR::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("TitleText", TitleText);
    f.ReadRef("DescText", DescText);
    f.ReadRef("BackButtonText", BackButtonText);
}

bool UIDeleteGDPR::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnClose", [this] { OnClose(); });
}

void UISupportBannerGDPR::Start() {
    const Texts texts = StoredTexts("Start");
    // A missing field is turned into an empty string, so missing and empty both end in
    // kDefaultText. The layout's own text is therefore replaced in each case, which differs from
    // the other panels.
    const std::string desc = Field(texts, &GDPRLocalization::banner_desc).value_or("");
    if (engine::Text* text = Text.Get()) text->SetText(desc.empty() ? kDefaultText : desc);
}

void UISupportBannerGDPR::OnPrivacyButtonClicked() {
    // The banner hides itself first, so it goes away even when there is no consent canvas and
    // WithUI does nothing.
    gameObject()->SetActive(false);
    WithUI([](GDPRUI& ui) { ui.ActivateSettingsPanel(); });
}

void UISupportBannerGDPR::OnCloseButtonClicked() {
    // Closing only hides the banner; the stored outcome is not touched.
    gameObject()->SetActive(false);
}

void UISupportBannerGDPR::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("Text", Text);
}

bool UISupportBannerGDPR::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnPrivacyButtonClicked", [this] { OnPrivacyButtonClicked(); }) ||
           call.Match("OnCloseButtonClicked", [this] { OnCloseButtonClicked(); });
}

}  // namespace vesk
