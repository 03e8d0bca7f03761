#pragma once
// The consent screens' panels, one per screen of the resident consent canvas (gdpr_ui.h says how
// they are shown). Each panel sets its texts from the texts the consent service sent (stored
// under "Vesk.GDPR", see gdpr_texts.h) when it first starts, keeps the layout's text for a field
// the service left empty, and offers the handlers its layout's buttons and toggles call:
//
//   {"type": "Button", "fields": {"onClick": [{"target": "InitialScreen", "handler": "OnToggleAds"}]}}
//
// First start: UIInitialGDPR (or UIFirstConsentGDPR), UILearnMoreGDPR, UIWarningGDPR,
// UIDidNotSharePanelGDPR. Later: UISettingsPanelGDPR (ads consent off), UISettingsPanelGDPROn (on),
// UIDeleteGDPR and the small UISupportBannerGDPR. Controls: UIToggleButton, UILinkText.
// Main thread only.

#include <memory>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"
#include "engine/ui/text.h"
#include "sdk/core/vesk_behaviour.h"

namespace vesk {

// [SECTION] Controls

/// A two-state switch drawn by one image: `Base` shows TurnedOnSprite while State is on, else
/// TurnedOffSprite; applied at creation and after every change.
class UIToggleButton : public VeskBehaviour, public engine::IHandlerTarget {
  public:
    engine::Ref<engine::Image> Base;
    std::shared_ptr<engine::Sprite> TurnedOffSprite, TurnedOnSprite;
    bool State = false;

    void Toggle();
    void SetState(bool state);

    void Awake() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void Refresh();
};

/// A text that is a web address: tapping it opens the address (http and https only).
class UILinkText : public VeskBehaviour, public engine::IHandlerTarget {
  public:
    void OnLinkClicked();

    void Awake() override;
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    engine::Ref<engine::Text> _text;
};

// [SECTION] First start

/// The first screen: what the data is for, three toggles (privacy policy read, personalised ads,
/// age), and the start button, usable once the privacy and age toggles are both on.
class UIInitialGDPR : public VeskBehaviour, public engine::IHandlerTarget {
  public:
    engine::Ref<engine::Text> TitleText, DescText, RowAdvertisingText, RowAnalyticsText, RowPrivacyText,
        AcceptButtonText;
    engine::Ref<UIToggleButton> TarnPrivacyToggle, AdsToggle, AgeToggle;
    engine::Ref<engine::Button> StartButton;

    void OnTogglePrivacy();
    void OnToggleAds();
    /// Flips the age toggle (the row's name is the layout's).
    void OnToggleAnalytics();
    /// Ads on: consent given, screens closed. Off: the warning screen.
    void OnAcceptButton();
    void OnPrivacyPolicyButton();
    void OnAdLinkButton();
    void OnAnalyticsButton();

    void Start() override;
    void OnDisable() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void SetTogglesOff();
    void UpdateStartButton();
};

/// The two-switch variant of the first screen: advertising and analytics.
class UIFirstConsentGDPR : public VeskBehaviour, public engine::IHandlerTarget {
  public:
    engine::Ref<UIToggleButton> AdvertisingToggle, AnalyticsToggle;

    void OnToggleAdvertising();
    void OnToggleAnalytics();
    /// Both on: this panel closes and consent is given. Otherwise: the warning screen.
    void OnSaveButtonClicked();
    void OnBackButtonClicked();

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;
};

/// How the data is used, in three rows; its button goes back to the first screen.
class UILearnMoreGDPR : public VeskBehaviour, public engine::IHandlerTarget {
  public:
    engine::Ref<engine::Text> GameTitle, DescText, Row1Text, Row2Text, Row3Text, Desc2Text, AcceptButtonText;

    void OnPrivacySettingsButtonClicked();

    void Start() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;
};

/// The fields the warning and the did-not-share screens share: the choice so far (set by
/// GDPRUI before showing) and four texts.
class UIWarningPanelBase : public VeskBehaviour, public engine::IHandlerTarget {
  public:
    bool AdConsentGiven = false;
    bool AnalyticConsentGiven = false;
    bool IsForFirstConsent = false;
    engine::Ref<engine::Text> TitleText, DescText, BackButtonText, ConfirmText;

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
};

/// "Are you sure?": back to the settings, or on to the last screen (ads off).
class UIWarningGDPR : public UIWarningPanelBase {
  public:
    void OnCancelButtonClicked();
    void OnAcceptButtonClicked();

    void Start() override;
    bool OnHandlerCall(engine::HandlerCall& call) override;
};

/// The refusal confirmed: accepting records it and shows the support banner.
class UIDidNotSharePanelGDPR : public UIWarningPanelBase {
  public:
    void OnCancelButtonClicked();
    void OnAcceptButtonClicked();

    void Start() override;
    bool OnHandlerCall(engine::HandlerCall& call) override;
};

// [SECTION] Later: privacy settings

/// The privacy settings while ads consent is off: one advertising switch (off whenever shown),
/// save, and links to the partners, to access or change the data, and to deleting it.
class UISettingsPanelGDPR : public VeskBehaviour, public engine::IHandlerTarget {
  public:
    engine::Ref<engine::Text> TitleText, DescText, ButtonText, AdvertisingToggleText, AccessOrModifyText,
        DeleteMyDataText;
    engine::Ref<UIToggleButton> AdvertisingToggle;

    void OnToggleAdvertising();
    /// Switch on: consent given, screens closed. Off: the warning screen.
    void OnSaveButtonClicked();
    void OnLinkClicked();
    void OnAccessModifyClicked();
    void OnDeleteMyDataClicked();

    void OnEnable() override;
    void Start() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;
};

/// The privacy settings while ads consent is on. A link in the description switches it to the
/// withdrawal wording; saving then leads to the warning screen, otherwise it just closes.
class UISettingsPanelGDPROn : public VeskBehaviour,
                              public engine::IHandlerTarget,
                              public engine::IPointerClickHandler {
  public:
    engine::Ref<engine::Text> TitleText, DescText, ButtonText;

    /// The withdrawal wording, from the texts under "Tarn.GdprText" when there are any.
    void OnHyperLinkClicked();
    void OnSaveButtonClicked();
    bool IsHyperLinkClicked() const { return _isHyperLinkClicked; }

    /// Where the withdrawal wording is looked for.
    static constexpr const char* kWithdrawalTextsKey = "Tarn.GdprText";

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(engine::PointerEventData& data) override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    bool _isHyperLinkClicked = false;
    /// The title, description and button texts as laid out.
    std::string _layoutTexts[3];
    bool _layoutTextsKept = false;
};

/// How to have the data deleted; a link in its description opens that link's address.
class UIDeleteGDPR : public VeskBehaviour,
                     public engine::IHandlerTarget,
                     public engine::IPointerClickHandler {
  public:
    engine::Ref<engine::Text> TitleText, DescText, BackButtonText;
    bool AdsConsent = false;        ///< not read
    bool AnalyticsConsent = false;  ///< not read

    void OnClose();

    void Start() override;
    void OnPointerClick(engine::PointerEventData& data) override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;
};

/// The small banner for users who refused ads data sharing: privacy settings, or close.
class UISupportBannerGDPR : public VeskBehaviour, public engine::IHandlerTarget {
  public:
    engine::Ref<engine::Text> Text;

    /// Its text when the service sent none.
    static constexpr const char* kDefaultText = "Support us by allowing data sharing";

    void OnPrivacyButtonClicked();
    void OnCloseButtonClicked();

    void Start() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;
};

}  // namespace vesk
