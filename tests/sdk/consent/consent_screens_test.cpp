// The consent screens on their canvas: texts from the stored consent texts, the first screen's
// start-button rule, the first-start flow tapped through, and the privacy settings reopened later.

#include <gtest/gtest.h>

#include <string>

#include "consent_fixture.h"
#include "engine/application.h"
#include "engine/log.h"
#include "sdk/consent/gdpr_texts.h"
#include "sdk/core/session_consent.h"

namespace vesk {
namespace {

using engine::LogCapture;
using engine::LogChannel;

// Each test starts with no canvas of its own making: it calls `UI()` or `FreshUI()` first, then
// drives the panels through taps on the canvas or by calling their handlers directly. The
// `Started` template below hides the base fixture's `Started()` by name, so inside these tests the
// name means showing a panel, not starting the facade.
class ConsentScreensTest : public pinwood_test::ConsentFixture {
  protected:
    /// A fresh canvas: the last one's panels have set their texts already.
    GDPRUI& FreshUI() {
        if (GDPRUI* old = GDPRUI::NullableInstance()) {
            engine::DestroyImmediate(old->gameObject());
            rt->StepFrame();
        }
        return UI();
    }
    /// The panel shown and started (its texts set), with its text elements laid out.
    template <class P>
    P& Started(const engine::Ref<P>& panel) {
        // The panel has to be active before the frames run, since it sets its texts as it starts.
        // The reference returned points into the current canvas, so it must not be used after the
        // next `FreshUI()`.
        panel->gameObject()->SetActive(true);
        rt->StepFrames(2);
        return *panel.Get();
    }
    // Returns a reference to the element's live string. A test that needs the wording from before
    // a change has to copy it into a `std::string` first.
    static const std::string& Of(const engine::Ref<engine::Text>& text) { return text->Content(); }
};

TEST_F(ConsentScreensTest, PanelsTakeTheStoredTextsAndKeepTheLayoutsWhereThereAreNone) {
    const std::string name = engine::Application::ProductName();
    const struct {
        const char* what;
        // The JSON handed to `StoreTexts`. In the first case the raw literal holds `one\\ntwo`,
        // which JSON reads as a backslash followed by n; the panel then turns that pair into a
        // real line break, giving the expected "one\ntwo\r".
        const char* stored;
        // An empty `desc` stands for "the layout's own description", which the loop reads from the
        // canvas. The title and the accept text are spelled out even where they come from the
        // layout.
        std::string title, desc, accept;
        // True when reading the texts must log one exception; the panel still has to show the
        // layout's wording in that case.
        bool unreadable;
    } cases[] = {
        {"texts with the placeholder and escaped line breaks",
         R"({"initial_text_title": "Hello [REPLACE_GAME_NAME]!", "initial_text_desc": "one\\ntwo\\r",)"
         R"( "initial_text_accept_button": "Go"})",
         "Hello " + name + "!", "one\ntwo\r", "Go", false},
        {"Chinese texts",
         R"({"initial_text_title": "欢迎来到[REPLACE_GAME_NAME]", "initial_text_accept_button": "开始"})",
         "欢迎来到" + name, "", "开始", false},
        {"empty fields keep the layout's", R"({"initial_text_title": "", "lang": "en"})",
         "Welcome to " + name, "", "Start", false},
        {"nothing stored", "", "Welcome to " + name, "", "Start", false},
        {"stored null", "null", "Welcome to " + name, "", "Start", false},
        {"not JSON", "{not json", "Welcome to " + name, "", "Start", true},
        {"a text of the wrong kind", R"({"initial_text_title": 7})", "Welcome to " + name, "", "Start", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The texts must be in storage before the panel starts, and a panel that has started does
        // not set them again, so every case stores first and then builds a new canvas.
        StoreTexts(c.stored);
        GDPRUI& ui = FreshUI();
        // Copied while the panel has not started yet, because starting it may overwrite the
        // description.
        const std::string layoutDesc = Of(ui.InitialScreen->DescText);
        LogCapture log;
        UIInitialGDPR& initial = Started(ui.InitialScreen);
        EXPECT_EQ(Of(initial.TitleText), c.title);
        EXPECT_EQ(Of(initial.DescText), c.desc.empty() ? layoutDesc : c.desc);
        EXPECT_EQ(Of(initial.AcceptButtonText), c.accept);
        // Counted before the banner is started, so the number covers the first screen alone: one
        // exception for the whole unreadable text, not one for each element that falls back.
        EXPECT_EQ(log.Count(LogChannel::Exception), c.unreadable ? 1u : 0u);
        // None of the cases stores a "banner_desc", so the banner shows its built-in text
        // throughout.
        EXPECT_EQ(Of(Started(ui.SupportBanner).Text), UISupportBannerGDPR::kDefaultText);
    }
}

TEST_F(ConsentScreensTest, EachPanelShowsItsOwnFields) {
    // Each field gets a different value, so a panel that reads a neighbour's field shows the wrong
    // word and fails.
    StoreTexts(
        R"({"learn_more_title": "[REPLACE_GAME_NAME] data", "learn_more_row_1": "r1", "learn_more_row_2": "r2",)"
        R"( "warning_accept_button": "wb", "warning_result_confirm": "rc", "privacy_desc_off": "off",)"
        R"( "privacy_desc": "on", "privacy_button_first_phase": "turn off", "am_title": "am",)"
        R"( "delete_desc": "gone", "am_back_btn": "back", "banner_desc": "help us\\n"})");
    GDPRUI& ui = UI();
    // Looked up by type in the canvas's tree and then wrapped in a `Ref`, which is what `Started`
    // takes.
    auto* learn = ui.GetComponentInChildren<UILearnMoreGDPR>(true);
    ASSERT_NE(learn, nullptr);
    Started(engine::Ref<UILearnMoreGDPR>(learn));
    EXPECT_EQ(Of(learn->GameTitle), engine::Application::ProductName() + " data");
    EXPECT_EQ(Of(learn->Row1Text) + Of(learn->Row2Text), "r1r2");
    EXPECT_EQ(Of(Started(ui.WarningScreen).BackButtonText), "wb");
    EXPECT_EQ(Of(Started(ui.LastScreen).ConfirmText), "rc");
    EXPECT_EQ(Of(Started(ui.SettingsPanelOff).DescText), "off");
    EXPECT_EQ(Of(ui.SettingsPanelOff->AccessOrModifyText), "am");
    EXPECT_EQ(Of(Started(ui.SettingsPanelOn).ButtonText), "turn off");
    EXPECT_EQ(Of(Started(ui.DeletePanel).DescText) + Of(ui.DeletePanel->BackButtonText), "goneback");
    EXPECT_EQ(Of(Started(ui.SupportBanner).Text), "help us\\n") << "the banner's text is used as stored";
}

TEST_F(ConsentScreensTest, StartWaitsForThePrivacyAndAgeTogglesWhateverTheAdsToggle) {
    GDPRUI& ui = UI();
    ui.ActivateFirstConsentScreen();
    rt->StepFrames(2);
    UIInitialGDPR& initial = *ui.InitialScreen.Get();
    // Each letter flips its toggle once, so a repeated letter switches it off again. "pgg" ends
    // with age off and "gpap" with privacy off, and both leave the button disabled; "pg" and "pga"
    // end with privacy and age on, and the ads toggle makes no difference.
    const struct {
        const char* flips;  ///< p: privacy, a: ads, g: age (OnToggleAnalytics)
        bool interactable;
    } cases[] = {
        {"", false},   {"p", false}, {"g", false},  {"a", false},   {"pa", false},
        {"ag", false}, {"pg", true}, {"pga", true}, {"pgg", false}, {"gpap", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flips);
        // All cases share one canvas, so the toggles must be back to off here. Otherwise the "p"
        // case would leave privacy on, the "g" case after it would complete the pair, and the
        // button would be enabled where the table says it is not.
        ui.ActivateInitialScreen();
        ui.DeactivateAllScreens();  // hidden and shown again: starts over
        ui.ActivateInitialScreen();
        for (const char* f = c.flips; *f; ++f) {
            if (*f == 'p') initial.OnTogglePrivacy();
            if (*f == 'a') initial.OnToggleAds();
            if (*f == 'g') initial.OnToggleAnalytics();
        }
        // No frame runs between the flips and this check, so the toggle handlers have to update
        // the button themselves.
        EXPECT_EQ(initial.StartButton->Interactable(), c.interactable);
    }
}

TEST_F(ConsentScreensTest, FirstStartWithoutAdsTappedThroughRecordsTheRefusalAndShowsTheBanner) {
    GDPRUI& ui = UI();
    // The service's answer is handed to the flow directly, without a request. `Start` is never
    // called, so no handler is waiting and the outcome is read from `SessionConsent` instead.
    GDPR::Instance().OnGetConsentSuccess(GetConsentResponse{true, false, false, GDPRLocalization{}});
    rt->StepFrames(2);
    EXPECT_EQ(ShownScreens(ui), "InitialScreen");
    // Taken after the screen's show event has gone out; the same count further down proves that
    // nothing more is sent before the final choice.
    const size_t sent = transport->sent.size();
    EXPECT_EQ(transport->Types().back(), "gdpr_consent_screen_show");

    Tap(ui, "InitialScreen/Card/Start");
    EXPECT_EQ(ShownScreens(ui), "InitialScreen") << "the start button waits for its toggles";
    Tap(ui, "InitialScreen/Card/PrivacyToggle");
    Tap(ui, "InitialScreen/Card/AgeToggle");
    // This tap lands on the text beside the toggle and opens the terms page. It must not flip the
    // age toggle back, or the start button tapped next would be disabled.
    Tap(ui, "InitialScreen/Card/AgeText");
    EXPECT_EQ(urls->opened, (std::vector<std::string>{"https://privacy.example/site/terms"}));
    Tap(ui, "InitialScreen/Card/Start");
    EXPECT_EQ(ShownScreens(ui), "WarningScreen");
    // The ads toggle was never tapped, while the age toggle is the one that sets the analytics
    // consent, hence false and true.
    EXPECT_FALSE(ui.WarningScreen->AdConsentGiven);
    EXPECT_TRUE(ui.WarningScreen->AnalyticConsentGiven);
    EXPECT_FALSE(ui.WarningScreen->IsForFirstConsent);

    Tap(ui, "WarningScreen/Card/Confirm");
    EXPECT_EQ(ShownScreens(ui), "LastScreen");
    // This checks that there is no outcome at all, which differs from the `{true, false}` expected
    // after the last confirm: that one is a recorded refusal.
    EXPECT_FALSE(SessionConsent::Current()) << "no outcome until the choice";
    EXPECT_EQ(transport->sent.size(), sent);
    Tap(ui, "LastScreen/Card/Confirm");
    EXPECT_EQ(ShownScreens(ui), "SupportBanner");
    EXPECT_EQ(SessionConsent::Current(), (SessionConsentResult{true, false}));
    EXPECT_EQ(transport->Last().EventType(), "gdpr_gave_consent");
    EXPECT_EQ(DataOf(transport->Last(), "consent"), "0");

    // The banner leads to the settings for users without ads consent; switching ads on there and
    // saving gives consent.
    Tap(ui, "SupportBanner/Privacy");
    EXPECT_EQ(ShownScreens(ui), "SettingsPanelOff");
    Tap(ui, "SettingsPanelOff/Card/Save");
    EXPECT_EQ(ShownScreens(ui), "WarningScreen") << "saving with the switch off asks again";
    Tap(ui, "WarningScreen/Card/Back");
    EXPECT_EQ(ShownScreens(ui), "SettingsPanelOff");
    // With the switch on, saving skips the warning and the last screen: the outcome goes straight
    // from `{true, false}` to `{true, true}` and the canvas closes.
    Tap(ui, "SettingsPanelOff/Card/AdvertisingToggle");
    Tap(ui, "SettingsPanelOff/Card/Save");
    EXPECT_EQ(ShownScreens(ui), "none");
    EXPECT_EQ(SessionConsent::Current(), (SessionConsentResult{true, true}));
    EXPECT_EQ(DataOf(transport->Last(), "consent"), "1");
}

TEST_F(ConsentScreensTest, AcceptingWithAdsOnGivesConsentAndClosesTheScreens) {
    GDPRUI& ui = UI();
    ui.ActivateFirstConsentScreen();
    rt->StepFrames(2);
    // The same path as the refusal but with ads on as well, so the start button records the
    // consent at once instead of leading to the warning.
    for (const char* toggle : {"PrivacyToggle", "AdsToggle", "AgeToggle"})
        Tap(ui, std::string("InitialScreen/Card/") + toggle);
    Tap(ui, "InitialScreen/Card/Start");
    EXPECT_EQ(ShownScreens(ui), "none");
    EXPECT_EQ(SessionConsent::Current(), (SessionConsentResult{true, true}));
}

TEST_F(ConsentScreensTest, TheSettingsPanelFollowsTheOutcomeAndNoneMeansWithoutAdsConsent) {
    GDPRUI& ui = UI();
    // The second value of the outcome, ads allowed, picks the panel: `{false, true}` opens the
    // "on" panel although no consent was needed, and a missing outcome counts as ads off.
    const struct {
        const char* what;
        std::optional<SessionConsentResult> outcome;
        const char* shown;
    } cases[] = {
        {"before any outcome", std::nullopt, "SettingsPanelOff"},
        {"ads refused", SessionConsentResult{true, false}, "SettingsPanelOff"},
        {"ads allowed", SessionConsentResult{true, true}, "SettingsPanelOn"},
        {"no consent needed", SessionConsentResult{false, true}, "SettingsPanelOn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the "before any outcome" state would depend on what ran earlier, and a case
        // with no outcome would inherit the last one.
        SessionConsent::Clear();
        if (c.outcome) SessionConsent::Set(*c.outcome);
        // Another screen is put up first so that the settings panel has to replace it; if it
        // stayed, `ShownScreens` would return two names and the comparison would fail.
        ui.ActivateInitialScreen();
        ui.ActivateSettingsPanel();
        EXPECT_EQ(ShownScreens(ui), c.shown);
    }
}

TEST_F(ConsentScreensTest, TheLinkInTheOnPanelSwitchesToTheWithdrawalWording) {
    GDPRUI& ui = UI();
    // Ads must be allowed for `ActivateSettingsPanel` to choose the "on" panel. No case confirms
    // the warning it reaches, so this outcome holds for the whole loop.
    SessionConsent::Set({true, true});
    // The case without texts has to come first: the loop never deletes the stored key, so texts
    // from one case stay until the next overwrites them.
    const struct {
        const char* what;
        const char* withdrawalTexts;  ///< under "Tarn.GdprText"; null: none
        std::string desc, button;
        bool exception;
    } cases[] = {
        {"no withdrawal texts", nullptr,
         "\n\n\nYou will stop sharing information for Advertising purposes. Please click on 'Save my "
         "choice.'",
         "Save my choice", false},
        {"withdrawal texts",
         R"({"privacy_desc": "A", "privacy_desc_2": "B", "privacy_button_second_phase": "C"})", "A\n\n\nB",
         "C", false},
        {"unreadable ones", "[", "\n\n\nYou will stop sharing", "Save my choice", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withdrawalTexts)
            EngineStorage::Instance().SetString(UISettingsPanelGDPROn::kWithdrawalTextsKey,
                                                c.withdrawalTexts);
        ui.ActivateSettingsPanel();
        rt->StepFrames(2);
        UISettingsPanelGDPROn& on = *ui.SettingsPanelOn.Get();
        // Copied because the tap changes the text. After the second case the description is
        // "A\n\n\nB" with no link in it, so the panel must have its layout wording back by the
        // time it is shown again, or the link lookup below finds nothing.
        const std::string before = Of(on.DescText);
        const std::vector<engine::Rect> link = on.DescText->LinkRects("withdraw");
        ASSERT_FALSE(link.empty()) << "the layout's description has the link";
        LogCapture log;
        finger.Tap({link[0].x + link[0].width * 0.5f, link[0].y + link[0].height * 0.5f});
        rt->StepFrames(3);
        EXPECT_TRUE(on.IsHyperLinkClicked());
        on.OnHyperLinkClicked();  // a second tap changes nothing
        // Without usable texts the withdrawal wording is appended to the description, so the check
        // is that the text begins with `before + desc`; `rfind` from position 0 is a prefix test,
        // and the unreadable case lists just the start of the wording. With texts the description
        // is replaced as a whole: "A", three line breaks, "B".
        if (!c.withdrawalTexts || c.exception)
            EXPECT_EQ(Of(on.DescText).rfind(before + c.desc, 0), 0u) << Of(on.DescText);
        else
            EXPECT_EQ(Of(on.DescText), c.desc);
        EXPECT_EQ(Of(on.ButtonText), c.button);
        // The link handler ran twice, by the tap and by the direct call, yet an unreadable text is
        // logged once.
        EXPECT_EQ(log.Count(LogChannel::Exception), c.exception ? 1u : 0u);
        on.OnSaveButtonClicked();
        EXPECT_EQ(ShownScreens(ui), "WarningScreen");
        EXPECT_FALSE(on.IsHyperLinkClicked()) << "hidden, the panel forgets the click";
        // Reopened without touching the link, the panel has no withdrawal to confirm, which shows
        // that the earlier click did not carry over.
        ui.ActivateSettingsPanel();
        on.OnSaveButtonClicked();
        EXPECT_EQ(ShownScreens(ui), "none") << "without the link, saving just closes";
    }
}

TEST_F(ConsentScreensTest, LinksOpenThePrivacySitesPagesAndOnlyWebAddresses) {
    GDPRUI& ui = UI();
    UIInitialGDPR& initial = *ui.InitialScreen.Get();
    // The handlers are called on panels that were never shown, since opening a page needs no
    // started screen. The ads link and the settings panel's link share the "consent" page, so it
    // appears twice in the list.
    initial.OnPrivacyPolicyButton();
    initial.OnAdLinkButton();
    ui.SettingsPanelOff->OnAccessModifyClicked();
    ui.SettingsPanelOff->OnLinkClicked();
    EXPECT_EQ(urls->opened,
              (std::vector<std::string>{
                  "https://privacy.example/site/privacy", "https://privacy.example/site/consent",
                  "https://privacy.example/site/request", "https://privacy.example/site/consent"}));
    // Emptied so that the checks below see just what is opened from here on.
    urls->opened.clear();
    engine::Debug::SetStderrEnabled(false);
    // An address with another scheme is refused with false and never reaches the opener.
    EXPECT_FALSE(OpenWebLink("market://details?id=x"));
    EXPECT_FALSE(OpenWebLink("file:///etc/passwd"));
    EXPECT_TRUE(urls->opened.empty());

    // The delete panel's description links out to its own address.
    ui.ActivateDeleteScreen();
    rt->StepFrames(2);
    // The link's target is read from the text itself and compared with what was opened, so the
    // test holds whatever address the layout carries.
    const auto link = ui.DeletePanel->DescText->Links();
    ASSERT_EQ(link.size(), 1u);
    const auto rects = ui.DeletePanel->DescText->LinkRects(link[0]);
    ASSERT_FALSE(rects.empty());
    finger.Tap({rects[0].x + rects[0].width * 0.5f, rects[0].y + rects[0].height * 0.5f});
    rt->StepFrames(3);
    EXPECT_EQ(urls->opened, link);
    Tap(ui, "DeletePanel/Card/Back");
    EXPECT_EQ(ShownScreens(ui), "SettingsPanelOff");
}

}  // namespace
}  // namespace vesk
