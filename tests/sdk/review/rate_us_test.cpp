// The rate-us prompt: its rules (level, session, both, neither, once per device), the facts it
// reads from the configuration (with remote overrides) and the analytics user record, and the
// prompt taking an interstitial's place through the ads facade's seam: the SDK panel from the
// resident template with its buttons tapped through the real touch path, its timing and events,
// and the store's review flow started directly.

#include "sdk/review/vesk_review.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ads/ads_fixture.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "tests/support/tap_finger.h"

namespace vesk {
namespace {

using pinwood_test::kInterUnit;

// A rule set to -1 is off, and each rule matches by equality, not from a threshold on: with
// ShowLevel 5, play count 5 is due while 4 and 6 are not. The session rule needs both the
// configured session and exactly one completed level in it: ShowSession 3 with Session 3 is due at
// SessionCompleted 1, but not at 0 or 2. Setting both rules cancels them, even when each would
// match by itself, as the last row does.
TEST(RateUsRules, DueExactlyAsTheLevelOrTheSessionRuleSays) {
    struct Case {
        const char* name;
        RateUsFacts facts;
        bool due;
    };
    // ShownBefore, ShowLevel, ShowSession, PlayCount, Session, SessionCompleted
    const Case cases[] = {
        {"defaults never", {false, -1, -1, 0, 1, 1}, false},
        {"defaults never, later", {false, -1, -1, 5, 3, 1}, false},
        {"level rule at 5", {false, 5, -1, 5, 1, 0}, true},
        {"level rule before 5", {false, 5, -1, 4, 1, 0}, false},
        {"level rule after 5", {false, 5, -1, 6, 1, 0}, false},
        {"level rule, shown before", {true, 5, -1, 5, 1, 0}, false},
        {"session rule, first completed level of session 3", {false, -1, 3, 9, 3, 1}, true},
        {"session rule, second completed level", {false, -1, 3, 9, 3, 2}, false},
        {"session rule, nothing completed yet", {false, -1, 3, 9, 3, 0}, false},
        {"session rule, another session", {false, -1, 3, 9, 2, 1}, false},
        {"session rule, shown before", {true, -1, 3, 9, 3, 1}, false},
        {"both rules set never", {false, 5, 3, 5, 3, 1}, false},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the streamed name
    // tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(RateUsDue(c.facts), c.due) << c.name;
}

using Finger = pinwood_test::TapFinger;

// Runs the resident prompt against the base fixture's fake mediation and recorded analytics. A
// test sets the configuration first, then calls Prompt() to build the panel and the ads facade.
// Completed levels may be logged before or after that, since the prompt reads the counts afresh at
// each check.
class RateUsTest : public pinwood_test::AdsFixture {
  protected:
    void SetUp() override {
        AdsFixture::SetUp();
        Started();
        // A fixed resolution gives the layout a known screen, from which Tap takes its touch
        // positions.
        engine::Screen::SetResolution(540, 960);
        rt->AddInputSource(&finger);
        // Stands in for the store's flow and only counts the starts. The co_return makes the
        // lambda a coroutine, as the Routine return type needs. It captures this fixture, so
        // TearDown has to take it out again.
        VeskReview::SetStoreReviewStarter([this]() -> engine::Routine {
            ++storeReviews;
            co_return;
        });
    }
    void TearDown() override {
        VeskReview::SetStoreReviewStarter(nullptr);
        // The runtime was handed a pointer to a member of this fixture, so it is withdrawn before
        // the base is torn down and the member destroyed.
        rt->RemoveInputSource(&finger);
        AdsFixture::TearDown();
    }
    // The facade exists only after Prompt(); for a test that never called it, the reset does
    // nothing.
    void DropObjects() override { facade.reset(); }

    /// The resident prompt from its template, and an ads facade ready with a loaded interstitial
    /// whose seam is the prompt's.
    VeskReview& Prompt() {
        // Registration precedes the layout load, because the review instance looked up below has
        // to come out of that template.
        RegisterReviewComponents();
        engine::GameObject* go = engine::UI::LoadLayout(kRateUsTemplate);
        EXPECT_NE(go, nullptr);
        VeskReview* review = VeskReview::NullableInstance();
        EXPECT_NE(review, nullptr);
        facade = std::make_unique<ads::VeskAds>();
        facade->SetRateUsPrompt(VeskReview::Prompt());
        facade->PreInitializeMediation();
        facade->Init(ads::MediationMode::Mediated);
        // The fake mediation does not initialise or load by itself: its state is set and its
        // events raised by hand, so the facade both hears of the ad and finds it ready. Here ads
        // is the fixture's member; in ads::VeskAds the name before the :: still means the
        // namespace.
        ads->initializedFlag = true;
        ads->initialized.Raise();
        ads->interstitialLoaded.Raise(kInterUnit);
        ads->readyInterstitials.insert(kInterUnit);
        rt->StepFrame();
        return *review;
    }
    // Level numbers restart at 1 on every call, yet the play count goes on rising: four levels and
    // then one more give a count of 5, although level 1 is logged twice.
    void FinishLevels(int n) {
        for (int i = 0; i < n; ++i) Facade().LogLevelEvent(i + 1, analytics::LevelStatus::Success);
    }
    bool PanelOpen(const VeskReview& review) const {
        return review.RateUsPanel && review.RateUsPanel->gameObject()->ActiveSelf();
    }
    engine::Transform* Find(const VeskReview& review, const std::string& path) const {
        return review.transform()->Find(path);
    }
    // A missing object gives -1, so it can pass neither for a hidden item (0) nor for a fully
    // grown one (1).
    float ScaleOf(const VeskReview& review, const std::string& path) const {
        engine::Transform* t = Find(review, path);
        return t ? t->LocalScale().x : -1;
    }
    // Aims at the middle of the element's screen rectangle: x 100 and width 80 give 140. The
    // ASSERT leaves only this helper, so after a wrong path the calling test still runs on to its
    // own checks. The frames stepped at the end let the touch be processed before the caller looks
    // at the result.
    void Tap(const VeskReview& review, const std::string& path) {
        engine::Transform* t = Find(review, path);
        ASSERT_NE(t, nullptr) << path;
        const engine::Rect r = t->gameObject()->GetComponent<engine::RectTransform>()->ScreenRect();
        finger.Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
        rt->StepFrames(3);
    }
    size_t Sent(const std::string& type) const {
        size_t n = 0;
        for (const auto& t : transport->Types()) n += t == type;
        return n;
    }
    // Searches from the newest event back. The event stays owned by the transport, and null means
    // none was sent, so callers assert the count with Sent before dereferencing.
    const analytics::EventBase* LastOf(const std::string& type) const {
        for (auto it = transport->sent.rbegin(); it != transport->sent.rend(); ++it)
            if ((*it)->EventType() == type) return it->get();
        return nullptr;
    }

    std::unique_ptr<ads::VeskAds> facade;
    Finger finger;
    int storeReviews = 0;
};

TEST_F(RateUsTest, TheFactsComeFromTheConfigurationItsOverridesAndTheUserRecord) {
    Configure({{"rate_us_show_level", "5"}, {"rate_us_show_session", "7"}, {"rate_us_type", "0"}});
    // The remote-config service's value wins over the configuration's for the same key.
    auto* remote = static_cast<platform::FakeRemoteConfig*>(&platform::RemoteConfigService());
    // If this override were ignored, level 5 and session 7 would both be set, which is never due,
    // and the check at play count 5 below would fail.
    remote->active["rate_us_show_session"] = "-1";
    FinishLevels(4);
    VeskReview& review = Prompt();
    engine::LogCapture log;
    EXPECT_FALSE(review.ShouldShowThisLevel()) << "play count 4";
    const int32_t session = Facade().UserData()->AmountSession;
    EXPECT_TRUE(
        log.Contains("Trying to show RateUS: ShowedBefore: False ShowType: 0 ShowLevel: 5 ShowSession: -1 "
                     "PlayCount: 4 CurrentSession: " +
                     std::to_string(session)))
        << "the line names every fact";
    FinishLevels(1);
    EXPECT_TRUE(review.ShouldShowThisLevel()) << "play count 5";
    // Only the flag is written here; no panel was shown, and the play count still matches the
    // level rule.
    EngineStorage::Instance().SetInt(Constants::RateUs, 1);
    EXPECT_FALSE(review.ShouldShowThisLevel()) << "the stored flag is enough";
}

TEST_F(RateUsTest, TheSessionRuleShowsAfterTheFirstCompletedLevelOfThatSession) {
    // The rule is set to whatever session the user record holds, so the test does not depend on
    // its number. The completed count then goes 0, 1, 2, and only 1 is due.
    const int32_t session = Facade().UserData()->AmountSession;
    Configure({{"rate_us_show_session", std::to_string(session)}});
    VeskReview& review = Prompt();
    EXPECT_FALSE(review.ShouldShowThisLevel());
    FinishLevels(1);
    EXPECT_TRUE(review.ShouldShowThisLevel());
    FinishLevels(1);
    EXPECT_FALSE(review.ShouldShowThisLevel());
}

TEST_F(RateUsTest, ThePanelTakesOneInterstitialsPlaceAndYesLeadsToTheStoreReview) {
    Configure({{"rate_us_show_level", "2"}, {"rate_us_type", "0"}, {"rate_us_title_text", "Enjoying it?"}});
    FinishLevels(2);
    VeskReview& review = Prompt();
    bool closed = false;
    facade->ShowInterstitial([&] { closed = true; }, true);
    EXPECT_EQ(ads->CountCalls("ShowInterstitial"), 0u) << "the prompt stands in for the ad";
    EXPECT_TRUE(PanelOpen(review));
    EXPECT_EQ(Find(review, "Panel/Card/Title")->gameObject()->GetComponent<engine::Text>()->Content(),
              "Enjoying it?");
    EXPECT_EQ(review.LastShowedLevel(), 2);
    EXPECT_TRUE(EngineStorage::Instance().HasKey(Constants::RateUs));
    ASSERT_EQ(Sent("rate_us_impression"), 1u);
    const analytics::EventBase& impression = *LastOf("rate_us_impression");
    EXPECT_EQ(DataOf(impression, "config_show_level"), "2");
    EXPECT_EQ(DataOf(impression, "config_show_session"), "-1");
    EXPECT_EQ(DataOf(impression, "config_show_type"), "0");

    // The opening: the background fades in first, then the title and the buttons grow.
    Step(0.1, 1.0 / 60);
    EXPECT_EQ(ScaleOf(review, "Panel/Card/Title"), 0.0f);
    // Together with the step before, 0.45 s have passed, by which time the opening has finished.
    Step(0.35, 1.0 / 60);
    EXPECT_NEAR(review.RateUsPanel->gameObject()
                    ->transform()
                    ->Find("Bg")
                    ->gameObject()
                    ->GetComponent<engine::Image>()
                    ->GetColor()
                    .a,
                RateUsPanelMiddle::kBackgroundAlpha, 1e-4);
    EXPECT_EQ(ScaleOf(review, "Panel/Card/Title"), 1.0f);
    EXPECT_EQ(ScaleOf(review, "Panel/Card/Yes"), 1.0f);
    EXPECT_EQ(ScaleOf(review, "Panel/Card/ReviewText"), 0.0f) << "the review text waits for a yes";

    Tap(review, "Panel/Card/Yes");
    ASSERT_EQ(Sent("rate_us_choice"), 1u);
    const analytics::EventBase& choice = *LastOf("rate_us_choice");
    EXPECT_EQ(DataOf(choice, "choice"), "1");
    EXPECT_EQ(DataOf(choice, "showed_level"), "2");
    EXPECT_EQ(DataOf(choice, "showed_session"), std::to_string(Facade().UserData()->AmountSession));
    EXPECT_EQ(DataOf(choice, "config_show_type"), "0");
    // The farewell takes about 1.3 s of real time; the store's review follows the close.
    Step(1.1, 1.0 / 60);
    // The two steps bracket the farewell: still open after 1.1 s, closed after 1.35 s, with the
    // store's review counted only at the second check.
    EXPECT_TRUE(PanelOpen(review));
    EXPECT_EQ(ScaleOf(review, "Panel/Card/ReviewText"), 1.0f);
    EXPECT_EQ(storeReviews, 0);
    Step(0.25, 1.0 / 60);
    EXPECT_FALSE(PanelOpen(review));
    EXPECT_EQ(storeReviews, 1);

    // Shown once per device: the next request is an interstitial again.
    facade->ShowInterstitial([&] { closed = true; }, true);
    EXPECT_EQ(ads->CountCalls("ShowInterstitial"), 1u);
    EXPECT_EQ(Sent("rate_us_impression"), 1u);
    EXPECT_FALSE(closed) << "the prompt never calls the interstitial's completion";
}

TEST_F(RateUsTest, NoClosesThePanelAtOnceWithoutTheStoreReview) {
    Configure({{"rate_us_show_level", "1"}, {"rate_us_type", "0"}});
    FinishLevels(1);
    VeskReview& review = Prompt();
    facade->ShowInterstitial([] {}, false);
    // Longer than the 0.45 s after which the buttons are known to be at full size, so the tap
    // meets a finished panel.
    Step(0.5, 1.0 / 60);
    Tap(review, "Panel/Card/No");
    EXPECT_FALSE(PanelOpen(review));
    ASSERT_EQ(Sent("rate_us_choice"), 1u);
    EXPECT_EQ(DataOf(*LastOf("rate_us_choice"), "choice"), "0");
    // Well past the 1.35 s within which a yes reaches the store's review, so a late start would be
    // counted too.
    Step(2, 1.0 / 60);
    EXPECT_EQ(storeReviews, 0);
}

TEST_F(RateUsTest, AnyOtherTypeStartsTheStoreReviewDirectly) {
    Configure({{"rate_us_show_level", "1"}});  // "rate_us_type" keeps its default, 1
    FinishLevels(1);
    VeskReview& review = Prompt();
    facade->ShowInterstitial([] {}, false);
    // No time is stepped: the review starts within the ShowInterstitial call. The impression is
    // still sent and the flag stored, but without a panel there is no button to send a choice.
    EXPECT_EQ(storeReviews, 1);
    EXPECT_FALSE(PanelOpen(review));
    EXPECT_EQ(Sent("rate_us_impression"), 1u);
    EXPECT_EQ(Sent("rate_us_choice"), 0u);
    EXPECT_TRUE(EngineStorage::Instance().HasKey(Constants::RateUs));
    EXPECT_EQ(ads->CountCalls("ShowInterstitial"), 0u);
}

}  // namespace
}  // namespace vesk
