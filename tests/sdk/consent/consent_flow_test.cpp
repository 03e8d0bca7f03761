// The consent flow against the real emulator on loopback: what the consent service answers
// settles the outcome at once or opens the consent screens; the user's choice goes back to the
// service and to the analytics transport; a failed request goes on as if no consent were needed.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../analytics/transport_fixture.h"
#include "consent_fixture.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "sdk/consent/gdpr_texts.h"
#include "tests/support/emulator_suite.h"

namespace vesk {
namespace {

class ConsentFlowTest : public pinwood_test::EmulatorSuite<pinwood_test::ConsentFixture> {
  protected:
    void SetUp() override {
        EmulatorSuite::SetUp();
        if (IsSkipped()) return;
        ApplySettings(pinwood_test::TransportSettings(Emulator().BaseUrl()));
        Facade().SetAdvertisingIdentifier("idfa-7");
    }

    /// Steps frames until `done` holds, for at most 10 s of real time.
    template <class Pred>
    bool StepUntil(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt->StepFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // let the service answer
        }
        return true;
    }
    /// The flow started and its get-consent answer handled: the flow is settled, or it put up the
    /// first screen (which logs its show). That the emulator has the request says nothing yet of
    /// its answer's arrival.
    void StartAndAwaitAnswer() {
        const size_t shows = EventsOfType("gdpr_consent_screen_show");
        GDPR::Instance().Start("idfa-1", Recorder());
        ASSERT_TRUE(StepUntil([&] {
            return !GDPR::Instance().IsWaiting() || EventsOfType("gdpr_consent_screen_show") > shows;
        }));
        rt->StepFrames(3);  // the screens it opened start
    }
    size_t EventsOfType(const std::string& type) const {
        size_t n = 0;
        for (const std::string& t : transport->Types()) n += t == type;
        return n;
    }
};

TEST_F(ConsentFlowTest, TheServicesAnswerSettlesTheOutcomeOrAsksTheUser) {
    const Json texts{{"initial_text_title", "Hi [REPLACE_GAME_NAME]"}, {"banner_desc", "Please"}};
    const struct {
        const char* what;
        Json answer;
        bool waits;  ///< the screens ask the user
        SessionConsentResult outcome;
        const char* shown;
        bool stored;
    } cases[] = {
        {"a recorded refusal",
         Json{{"needs_consent", true}, {"has_consent", true}, {"ads_consent", false}},
         false,
         {true, false},
         "SupportBanner",
         false},
        {"no consent needed",
         Json{{"needs_consent", false}, {"has_consent", false}},
         false,
         {false, true},
         "none",
         false},
        {"consent needed",
         Json{{"needs_consent", true}, {"has_consent", false}, {"text", texts}},
         true,
         {true, true},
         "InitialScreen",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GDPR::Instance().Reset();
        outcomes.clear();
        EngineStorage::Instance().Delete(Constants::GDPRPrefKey);
        if (GDPRUI* old = GDPRUI::NullableInstance()) engine::DestroyImmediate(old->gameObject());
        GDPRUI& ui = UI();
        ASSERT_TRUE(Emulator().Admin("PUT", "answers/GDPRGetConsent", c.answer).is_object());
        const size_t shows = EventsOfType("gdpr_consent_screen_show");

        StartAndAwaitAnswer();
        EXPECT_EQ(ShownScreens(ui), c.shown);
        EXPECT_EQ(EngineStorage::Instance().HasKey(Constants::GDPRPrefKey), c.stored);
        EXPECT_EQ(EventsOfType("gdpr_consent_screen_show"), shows + (c.waits ? 1 : 0));
        if (c.waits) {
            EXPECT_TRUE(outcomes.empty()) << "the start-up chain waits for the user";
            EXPECT_EQ(ReadStoredTexts()->initial_text_title, "Hi [REPLACE_GAME_NAME]");
            EXPECT_EQ(ui.InitialScreen->TitleText->Content(), "Hi " + engine::Application::ProductName());
            GDPR::Instance().GiveConsent(true);
        }
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0], c.outcome);
        EXPECT_EQ(SessionConsent::Current(), c.outcome);
    }
    const Json sent = Emulator().Requests("GDPRGetConsent").back()["request"];
    EXPECT_EQ(sent["idfa"], "idfa-1");
    EXPECT_EQ(sent["gdpr_version"], "v3");
    EXPECT_EQ(sent["os"], "android");
    EXPECT_EQ(sent["sdk_version"], "3.1.0");
    EXPECT_EQ(sent["tarn_id"], vesk::Settings::Instance().TarnGameId);
}

TEST_F(ConsentFlowTest, AChoiceGoesToTheServiceAndTheTransportAndLaterOnesReachNoHandler) {
    UI();
    ASSERT_TRUE(Emulator()
                    .Admin("PUT", "answers/GDPRGetConsent",
                           Json{{"needs_consent", true}, {"has_consent", false}, {"text", Json::object()}})
                    .is_object());
    StartAndAwaitAnswer();
    engine::LogCapture log;
    GDPR::Instance().GiveConsent(false);
    ASSERT_TRUE(StepUntil([&] { return log.Contains("GDPRSetConsent success"); }));
    const Json set = Emulator().Requests("GDPRSetConsent").back()["request"];
    EXPECT_EQ(set["ac"], false);
    EXPECT_EQ(set["idfa"], "idfa-7") << "the advertising id of the analytics user";
    EXPECT_EQ(transport->Last().EventType(), "gdpr_gave_consent");
    EXPECT_EQ(DataOf(transport->Last(), "consent"), "0");
    ASSERT_EQ(outcomes.size(), 1u);

    // Later, from the settings: the service fails to take it, which is only logged.
    ASSERT_TRUE(Emulator().Admin("PUT", "faults/GDPRSetConsent", Json{{"status", 500}}).is_object());
    GDPR::Instance().GiveConsent(true);
    ASSERT_TRUE(StepUntil([&] { return log.Contains("GDPRSetConsent failed"); }));
    EXPECT_EQ(outcomes.size(), 1u) << "the start-up handler heard the first choice only";
    EXPECT_EQ(SessionConsent::Current(), (SessionConsentResult{true, true}));
    EXPECT_EQ(DataOf(transport->Last(), "consent"), "1");
}

TEST_F(ConsentFlowTest, AFailedRequestGoesOnAsIfNoConsentWereNeeded) {
    GDPRUI& ui = UI();
    ASSERT_TRUE(Emulator().Admin("PUT", "faults/GDPRGetConsent", Json{{"status", 503}}).is_object());
    GDPR::Instance().Start("idfa-1", Recorder());
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, (std::vector<SessionConsentResult>{{false, true}}));
    EXPECT_EQ(ShownScreens(ui), "none");
    EXPECT_FALSE(GDPR::Instance().IsWaiting());
}

TEST_F(ConsentFlowTest, WithoutTheConsentScreensTheStartGoesOnSharingNothingForAds) {
    engine::Resources::Get().ClearRoots();  // no "Prefabs/GDPRCanvas" to put up
    ASSERT_TRUE(Emulator().Admin("PUT", "answers/GDPRGetConsent", Json{{"needs_consent", true}}).is_object());
    engine::LogCapture log;
    StartAndAwaitAnswer();
    EXPECT_EQ(outcomes, (std::vector<SessionConsentResult>{{true, false}}))
        << "nobody to ask: no ads consent";
    EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "The consent screens are missing"));
    EXPECT_TRUE(Emulator().Requests("GDPRSetConsent").empty()) << "no choice was made to report";
}

}  // namespace
}  // namespace vesk
