// The ad mediation simulator, driven the way the SDK's ad units drive it: load adapters, request,
// show, and listen to notifications that name their ad unit. Time is a ManualClock stepped in
// 1/60 s frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/render/screen.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/ui/ui.h"
#include "platform/desktop_ad_mediation.h"
#include "platform/fakes.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace platform {
namespace {

// Every notification as one line: "interstitialLoaded inter-1", "rewardedFailed rv-1 No fill".
struct Recorder {
    // Notifications in the order they were raised, so tests can check order as well as presence.
    // Tests may clear it between phases.
    std::vector<std::string> lines;
    // The full impression records with their unit. Each is also written to lines, but the typed
    // fields (revenue, prices, placement) can only be checked here.
    std::vector<std::pair<std::string, ImpressionData>> impressions;

    // The handlers capture this and are never removed, so a Recorder must stay at its address and
    // must not be destroyed while the simulator can still raise something.
    explicit Recorder(AdMediation& m) {
        // Builds a handler for the notifications that carry just a unit. The name is kept as a
        // bare pointer, which is fine for the string literals passed below but would dangle for a
        // temporary string's text.
        auto unit = [this](const char* name) { return [this, name](const std::string& u) { Add(name, u); }; };
        auto unitText = [this](const char* name) {
            return [this, name](const std::string& u, const std::string& e) { Add(name, u + " " + e); };
        };
        m.interstitialLoaded.Add(unit("interstitialLoaded"));
        m.interstitialFailed.Add(unitText("interstitialFailed"));
        m.interstitialShown.Add(unit("interstitialShown"));
        m.interstitialClicked.Add(unit("interstitialClicked"));
        m.interstitialDismissed.Add(unit("interstitialDismissed"));
        m.interstitialExpired.Add(unit("interstitialExpired"));
        m.rewardedLoaded.Add(unit("rewardedLoaded"));
        m.rewardedFailed.Add(unitText("rewardedFailed"));
        m.rewardedFailedToPlay.Add(unitText("rewardedFailedToPlay"));
        m.rewardedShown.Add(unit("rewardedShown"));
        m.rewardedClicked.Add(unit("rewardedClicked"));
        m.rewardReceived.Add(unit("rewardReceived"));
        m.rewardedClosed.Add(unit("rewardedClosed"));
        m.rewardedExpired.Add(unit("rewardedExpired"));
        m.rewardedLeftApplication.Add(unit("rewardedLeftApplication"));
        // The height is cut to a whole number of pixels, so 150.0 becomes "150" and tests can
        // compare plain text.
        m.bannerLoaded.Add(
            [this](const std::string& u, float h) { Add("bannerLoaded", u + " " + std::to_string(int(h))); });
        m.bannerFailed.Add(unitText("bannerFailed"));
        m.bannerClicked.Add(unit("bannerClicked"));
        m.initialized.Add([this] { lines.push_back("initialized"); });
        // The line includes the JSON text as well, so comparing two runs line by line also
        // compares their randomly drawn revenues.
        m.impressionTracked.Add([this](const std::string& u, const ImpressionData& d) {
            impressions.emplace_back(u, d);
            Add("impression", u + " " + d.adFormat + " " + d.networkName + " " + d.jsonRepresentation);
        });
    }
    void Add(const char* name, const std::string& rest) { lines.push_back(std::string(name) + " " + rest); }
    // Matches a complete line, error text included; use CountPrefix when the tail is unknown or
    // irrelevant.
    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // rfind with position 0 can match only at the start, which makes it a starts-with test whose
    // bool adds 0 or 1. A prefix also catches longer names: "rewardedFailed" counts
    // "rewardedFailedToPlay" lines too, unless the unit follows it.
    size_t CountPrefix(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

// Settings with fixed latencies, certain fills and headless viewers who watch to the end.
AdSimulatorSettings Certain() {
    // The tests' run times are worked out from these numbers. In the three per-format lists the
    // order is fill rate, lowest and highest latency, showing time in seconds, lowest and highest
    // revenue. So an interstitial loads in 1 s and shows for 5 s, and a rewarded video loads in 2
    // s and plays for 15 s.
    AdSimulatorSettings s;
    s.initializedDelaySeconds = 0.5;
    s.expirySeconds = 600;
    s.interstitial = {1, 1, 1, 5, 0.002, 0.02};
    s.rewarded = {1, 2, 2, 15, 0.01, 0.05};
    s.banner = {1, 0.25, 0.25, 0, 0.0001, 0.001};
    // With one network in the list the weighted choice has a single outcome, so tests can name the
    // network they expect.
    s.networks = {{"AppLovin", 1, "applovin-1"}};
    s.presentation = AdPresentation::Headless;
    return s;
}

// Gives each test its own runtime on a manual clock, so time passes only when a test steps frames.
// Start may be called several times in one test; every call replaces the simulator and the
// recorder while the runtime and its clock carry on.
class AdMediationTest : public ::testing::Test {
  protected:
    // 480 dpi makes one dp three pixels (480 / 160), which is why a banner 50 dp high is reported
    // as 150.
    void SetUp() override {
        runtime_ = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        engine::Screen::SetResolution(540, 960);
        engine::Screen::SetDpi(480);
    }
    // The simulator goes first, while the runtime it ticks in still exists. The recorder is left
    // for the fixture's own destruction, because the simulator's handlers point into it.
    void TearDown() override {
        sim_.reset();
        runtime_.reset();
    }

    /// A simulator, initialised, with adapters loaded for the given units of each kind.
    DesktopAdMediation& Start(AdSimulatorSettings settings) {
        // The new simulator is built before the old one is destroyed, and the old recorder is
        // replaced only on the next line. Swapping the two lines would leave the old simulator
        // with handlers into a dead recorder.
        sim_ = std::make_unique<DesktopAdMediation>(std::move(settings));
        rec_ = std::make_unique<Recorder>(*sim_);
        sim_->Initialize({"inter-1", {}, true, AdMediationLogLevel::None});
        // The extra 0.05 s is three frames, enough to be past the delay whatever the rounding.
        // Tests use the same margin after other delays.
        Run(sim_->Settings().initializedDelaySeconds + 0.05);
        EXPECT_TRUE(sim_->IsInitialized());
        // A request for a unit without adapters is answered with a failure, so every unit the
        // tests use is registered here. A test that needs another unit must load its adapters
        // itself.
        for (const char* u : {"inter-1", "inter-2"}) sim_->LoadInterstitialAdapters(u);
        sim_->LoadRewardedAdapters("rv-1");
        sim_->LoadBannerAdapters("banner-1");
        // Drops "initialized", so a test sees nothing but what its own calls cause. The returned
        // reference is good until the next Start or TearDown.
        rec_->lines.clear();
        return *sim_;
    }
    // Rounds up to whole frames, so at least the asked time passes: 0.5 s is 30 frames, 0.51 s is
    // 31. Checks just before a deadline therefore keep a few frames of distance from it.
    void Run(double seconds) { runtime_->StepFrames(int(std::ceil(seconds * 60))); }

    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<DesktopAdMediation> sim_;
    std::unique_ptr<Recorder> rec_;
};

// Builds its own simulator instead of calling Start, since Start returns only after initialisation
// and this test looks at the time before it.
TEST_F(AdMediationTest, InitialisesAfterItsDelayAndRefusesLoadsBefore) {
    AdSimulatorSettings s = Certain();
    s.initializedDelaySeconds = 2;
    DesktopAdMediation sim(s);
    Recorder rec(sim);
    // Pre-initialising alone must not open the service: the request below is still refused.
    sim.PreInitialize({"inter-1", {{"AppLovin", {{"sdk_key", "k"}}, {}}}, true, AdMediationLogLevel::None});
    sim.LoadInterstitialAdapters("inter-1");
    sim.RequestInterstitial("inter-1", "");
    runtime_->StepFrame();
    EXPECT_TRUE(rec.Has("interstitialFailed inter-1 The mediation service is not initialised"));

    sim.Initialize(
        {"inter-1", {{"AdMob", {{"appid", "x"}}, {{"npa", "1"}}}}, true, AdMediationLogLevel::Debug});
    // 1.9 s and then 0.2 s put the 2 s delay between the two checks. The delay counts from
    // Initialize, so the frame stepped earlier does not shorten it.
    Run(1.9);
    EXPECT_FALSE(sim.IsInitialized());
    EXPECT_FALSE(rec.Has("initialized"));
    Run(0.2);
    EXPECT_TRUE(sim.IsInitialized());
    EXPECT_EQ(rec.CountPrefix("initialized"), 1u);
    // The two configurations are kept separately: the later Initialize names a different network
    // and must not overwrite what PreInitialize was given. ASSERT stops the test here before the
    // lines below dereference a missing configuration.
    ASSERT_TRUE(sim.InitializeConfig());
    EXPECT_EQ(sim.InitializeConfig()->networks.at(0).mediationSettings.at("npa"), "1");
    EXPECT_EQ(sim.PreInitializeConfig()->networks.at(0).networkConfiguration.at("sdk_key"), "k");

    EXPECT_FALSE(sim.Consent());
    sim.GrantConsent();
    EXPECT_EQ(sim.Consent(), true);
    sim.RevokeConsent();
    EXPECT_EQ(sim.Consent(), false);

    // Initialised by now, so the refusal must give the missing adapters as its reason and not the
    // uninitialised service.
    sim.RequestInterstitial("no-adapters", "");
    runtime_->StepFrame();
    EXPECT_TRUE(rec.Has("interstitialFailed no-adapters No adapters loaded for ad unit no-adapters"));
}

// Runs the same timing check for all three formats, once with a certain fill and once with a
// certain failure. A failure has to wait out the latency just as a fill does.
TEST_F(AdMediationTest, LoadsFillOrFailAfterTheirLatency) {
    struct Case {
        const char* name;
        double fillRate;
        std::string expect;  // the one notification after the latency
    };
    // Fill rates of 1 and 0 take chance out of it, so each case has exactly one correct answer.
    const Case cases[] = {
        {"interstitial", 1, "interstitialLoaded inter-1"},
        {"interstitial", 0, "interstitialFailed inter-1 No fill"},
        {"rewarded", 1, "rewardedLoaded rv-1"},
        {"rewarded", 0, "rewardedFailed rv-1 No fill"},
        {"banner", 1, "bannerLoaded banner-1 150"},  // 50 dp at 480 dpi
        {"banner", 0, "bannerFailed banner-1 No fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " fill " + std::to_string(c.fillRate));
        AdSimulatorSettings s = Certain();
        s.interstitial.fillRate = s.rewarded.fillRate = s.banner.fillRate = c.fillRate;
        // Equal lower and upper bounds pin the latency to 1.5 s for every format; the checks at
        // 1.45 s and 1.55 s then sit on either side of it.
        s.interstitial.minLatencySeconds = s.rewarded.minLatencySeconds = s.banner.minLatencySeconds = 1.5;
        s.interstitial.maxLatencySeconds = s.rewarded.maxLatencySeconds = s.banner.maxLatencySeconds = 1.5;
        DesktopAdMediation& sim = Start(s);
        const std::string kind = c.name;
        // Each format has its own readiness query. A banner has no separate show call, so being
        // visible is its form of ready.
        auto ready = [&] {
            return kind == "interstitial" ? sim.IsInterstitialReady("inter-1")
                   : kind == "rewarded"   ? sim.HasRewardedVideo("rv-1")
                                          : sim.IsBannerVisible("banner-1");
        };
        if (kind == "interstitial") sim.RequestInterstitial("inter-1", "");
        if (kind == "rewarded")
            sim.RequestRewardedVideo("rv-1", "", AdMediation::kNoLocation, AdMediation::kNoLocation);
        if (kind == "banner") sim.RequestBanner("banner-1", BannerPosition::BottomCenter, 320, 50);
        Run(1.45);
        // The streamed message is evaluated only when the check fails, which means the list has an
        // element; front() is never reached on an empty list.
        EXPECT_TRUE(rec_->lines.empty()) << "nothing before the latency: " << rec_->lines.front();
        EXPECT_FALSE(ready());
        Run(0.1);
        ASSERT_FALSE(rec_->lines.empty());
        // Compares the first line only, because a banner counts as shown once loaded and its
        // impression is recorded alongside the load.
        EXPECT_EQ(rec_->lines.front(), c.expect);
        EXPECT_EQ(ready(), c.fillRate > 0);
    }
}

// Checks the rate statistically. With 200 loads at 0.3 about 60 should fill, with a standard
// deviation of about 6.5 (the root of 200 * 0.3 * 0.7). The limits of 30 and 90 lie more than four
// deviations away, so a different seed or draw order should not upset the test.
TEST_F(AdMediationTest, FillRateIsAChancePerLoad) {
    AdSimulatorSettings s = Certain();
    s.interstitial.fillRate = 0.3;
    DesktopAdMediation& sim = Start(s);
    for (int i = 0; i < 200; ++i) {
        sim.RequestInterstitial("inter-1", "");
        // Longer than the 1 s latency, so each request has its answer before the next one is made.
        Run(1.05);
    }
    const size_t filled = rec_->CountPrefix("interstitialLoaded");
    EXPECT_EQ(filled + rec_->CountPrefix("interstitialFailed"), 200u) << "one answer per load";
    EXPECT_GT(filled, 30u);
    EXPECT_LT(filled, 90u);
}

TEST_F(AdMediationTest, ALoadedAdExpiresUnlessShownFirst) {
    AdSimulatorSettings s = Certain();
    s.expirySeconds = 30;
    DesktopAdMediation& sim = Start(s);
    sim.RequestInterstitial("inter-1", "");
    sim.RequestRewardedVideo("rv-1", "", AdMediation::kNoLocation, AdMediation::kNoLocation);
    // The interstitial loads at 1 s and the video at 2 s, so the interstitial's 30 s are up at 31
    // s. The three runs up to the expiry check add up to 2.1 + 15.1 + 14 = 31.2 s.
    Run(2.1);
    ASSERT_TRUE(sim.IsInterstitialReady("inter-1"));
    ASSERT_TRUE(sim.HasRewardedVideo("rv-1"));
    sim.ShowRewardedVideo("rv-1");
    Run(15.1);  // the video plays to its end
    ASSERT_TRUE(rec_->Has("rewardedClosed rv-1"));

    Run(14);  // 30.2 s after the interstitial loaded
    EXPECT_TRUE(rec_->Has("interstitialExpired inter-1"));
    EXPECT_FALSE(sim.IsInterstitialReady("inter-1"));
    EXPECT_FALSE(rec_->Has("rewardedExpired rv-1")) << "a shown ad no longer expires";

    // A reload starts a fresh life: the old expiry does not cut it short.
    rec_->lines.clear();
    sim.RequestInterstitial("inter-1", "");
    // The reload takes 1 s, so the new ad is 28 s old here, two seconds short of its own expiry.
    Run(29);
    EXPECT_TRUE(sim.IsInterstitialReady("inter-1"));
    EXPECT_EQ(rec_->CountPrefix("interstitialExpired"), 0u);
}

// Two units of the same format are loaded side by side, so state kept per format instead of per
// unit would show up as a wrong name or a lost ad.
TEST_F(AdMediationTest, NotificationsNameTheirUnitAndShowsAffectOnlyIt) {
    DesktopAdMediation& sim = Start(Certain());
    sim.RequestInterstitial("inter-1", "");
    sim.RequestInterstitial("inter-2", "");
    Run(1.05);
    EXPECT_TRUE(rec_->Has("interstitialLoaded inter-1"));
    EXPECT_TRUE(rec_->Has("interstitialLoaded inter-2"));

    sim.ShowInterstitial("inter-2");
    // The ad has to be on show before it can be clicked. Together with the run after the click
    // this makes 5.1 s, just past the interstitial's 5 s, so it dismisses itself.
    Run(0.1);
    sim.ClickShowingAd();
    Run(5);
    const std::vector<std::string> expected = {"interstitialShown inter-2", "interstitialClicked inter-2",
                                               "interstitialDismissed inter-2"};
    std::vector<std::string> shown;
    // Leaves out loads and impressions and keeps everything else, so a stray notification for
    // inter-1 would make the comparison fail as surely as a missing one for inter-2.
    for (const auto& l : rec_->lines)
        if (l.rfind("impression", 0) != 0 && l.rfind("interstitialLoaded", 0) != 0) shown.push_back(l);
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(sim.IsInterstitialReady("inter-1")) << "the other unit keeps its ad";
    // Showing used up the ad; another show needs another request, as the failure below confirms.
    EXPECT_FALSE(sim.IsInterstitialReady("inter-2"));

    // Showing with nothing loaded answers with a failure for that unit only.
    rec_->lines.clear();
    sim.ShowInterstitial("inter-2");
    sim.ShowRewardedVideo("rv-1");
    runtime_->StepFrame();
    EXPECT_TRUE(rec_->Has("interstitialFailed inter-2 No ad is ready for inter-2"));
    EXPECT_TRUE(rec_->Has("rewardedFailedToPlay rv-1 No ad is ready for rv-1"));
    // A refused show must not leave the unit marked as showing.
    EXPECT_TRUE(sim.ShowingUnit().empty());
}

// Covers both ways of ending a video, in both presentations. Whatever the ending, there is one
// close notification; the reward comes only with a full viewing.
TEST_F(AdMediationTest, TheRewardOnlyForAVideoWatchedToTheEnd) {
    struct Case {
        const char* name;
        AdPresentation presentation;
        bool viewerWatches;
        double closeAfter;  // window: close after this long; < 0: never press close
        bool rewarded;
    };
    const Case cases[] = {
        {"headless viewer watches", AdPresentation::Headless, true, -1, true},
        {"headless viewer closes early", AdPresentation::Headless, false, -1, false},
        {"window, closed at 3 s of 15", AdPresentation::Window, true, 3, false},
        {"window, countdown runs out", AdPresentation::Window, true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdSimulatorSettings s = Certain();
        s.presentation = c.presentation;
        s.viewerWatchesToEnd = c.viewerWatches;
        // Makes the impatient headless viewer certain to leave early, so that case does not depend
        // on the seed.
        s.viewerCloseEarlyChance = 1;
        DesktopAdMediation& sim = Start(s);
        sim.RequestRewardedVideo("rv-1", "", AdMediation::kNoLocation, AdMediation::kNoLocation);
        Run(2.05);
        sim.ShowRewardedVideo("rv-1");
        Run(0.05);
        EXPECT_EQ(sim.ShowingUnit(), "rv-1");
        if (c.closeAfter >= 0) {
            Run(c.closeAfter);
            // Proves the close is really early: time is still left on the countdown when the
            // button is pressed.
            EXPECT_GT(sim.CountdownSeconds(), 0);
            // The close button, pressed as a tap would.
            engine::GameObject* close = runtime_->Find("Close");
            ASSERT_NE(close, nullptr);
            close->GetComponent<engine::Button>()->Press();
        }
        // Runs a full video length even when the ad was closed early, so a reward or second close
        // that arrived late would still be caught.
        Run(15.1);
        EXPECT_TRUE(sim.ShowingUnit().empty());
        EXPECT_EQ(rec_->Has("rewardReceived rv-1"), c.rewarded);
        EXPECT_EQ(rec_->CountPrefix("rewardedClosed rv-1"), 1u);
        if (c.rewarded) {
            // Both searches run over the same vector, so comparing the iterators compares the
            // order in which the notifications were raised.
            const auto reward = std::find(rec_->lines.begin(), rec_->lines.end(), "rewardReceived rv-1");
            const auto closed = std::find(rec_->lines.begin(), rec_->lines.end(), "rewardedClosed rv-1");
            EXPECT_LT(reward, closed) << "the reward comes before the close";
        }
        // The overlay is looked up by name after one more frame, which gives its objects time to
        // leave the scene.
        runtime_->StepFrame();
        EXPECT_EQ(runtime_->Find("AdMediationSimulator Ad"), nullptr) << "the overlay is gone";
    }
}

// The overlay is inspected as ordinary engine objects, found by name. Renaming them in the
// simulator breaks this test and the close button lookup in the reward test.
TEST_F(AdMediationTest, AWindowedAdIsACanvasWithPictureNetworkCountdownAndClose) {
    AdSimulatorSettings s = Certain();
    s.presentation = AdPresentation::Window;
    DesktopAdMediation& sim = Start(s);
    sim.RequestInterstitial("inter-1", "");
    sim.RequestBanner("banner-1", BannerPosition::BottomCenter, 320, 50);
    // Long enough for both loads: the banner takes 0.25 s and the interstitial 1 s.
    Run(1.05);
    sim.ShowInterstitial("inter-1");
    Run(1.5);
    engine::GameObject* ad = runtime_->Find("AdMediationSimulator Ad");
    ASSERT_NE(ad, nullptr);
    EXPECT_NE(ad->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_NE(ad->GetComponentInChildren<engine::RawImage>(), nullptr) << "the test picture";
    // Labels are matched by their text, not by position or object name, so the layout may change
    // freely. The countdown is rounded up, so it reads 4 when 3.5 s are left.
    std::vector<std::string> texts;
    std::vector<engine::Text*> labels;
    ad->GetComponentsInChildren(labels);
    for (engine::Text* t : labels) texts.push_back(t->Content());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "AppLovin"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "4"), texts.end())
        << "3.5 s left of 5, shown whole: " << ::testing::PrintToString(texts);

    // The banner is a strip at the bottom, as high as the notification said.
    engine::GameObject* banner = runtime_->Find("AdMediationSimulator Banner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(rec_->Has("bannerLoaded banner-1 150"));
    sim.HideBanner("banner-1");
    // Hiding takes the strip out of the scene within a frame, and visibility follows it.
    runtime_->StepFrame();
    EXPECT_EQ(runtime_->Find("AdMediationSimulator Banner"), nullptr);
    EXPECT_FALSE(sim.IsBannerVisible("banner-1"));
}

// Checks each impression twice, as typed fields and as JSON, because both carry the same facts and
// must agree. Networks that disclose revenue and those that don't fill in different fields.
TEST_F(AdMediationTest, ImpressionRecordsPerFormat) {
    struct Case {
        const char* format;
        std::string network;
        double minRevenue, maxRevenue;
    };
    // The revenue ranges repeat those in Certain() and must change with them. The zeros for
    // undisclosed are not used, as that branch checks price limits from the settings instead.
    const Case cases[] = {
        {"Fullscreen", "AppLovin", 0.002, 0.02}, {"Rewarded Video", "AppLovin", 0.01, 0.05},
        {"Banner", "AppLovin", 0.0001, 0.001},   {"Fullscreen", "undisclosed", 0, 0},
        {"Rewarded Video", "undisclosed", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " from " + c.network);
        AdSimulatorSettings s = Certain();
        // A single network makes the choice certain. The name alone selects the undisclosed
        // behaviour.
        s.networks = {{c.network, 1, c.network + "-placement"}};
        DesktopAdMediation& sim = Start(s);
        const std::string format = c.format;
        const std::string unit = format == "Fullscreen" ? "inter-1"
                                 : format == "Banner"   ? "banner-1"
                                                        : "rv-1";
        if (format == "Fullscreen") sim.RequestInterstitial(unit, "");
        if (format == "Rewarded Video") sim.RequestRewardedVideo(unit, "", 0, 0);
        if (format == "Banner") sim.RequestBanner(unit, BannerPosition::BottomCenter, 320, 50);
        // Covers the slowest load, the 2 s of a rewarded video, for every format.
        Run(2.05);
        // Banners are exempt since they appear as soon as they load; the other formats must wait
        // for their show call.
        EXPECT_TRUE(rec_->impressions.empty() || format == "Banner") << "loading alone is no impression";
        if (format == "Fullscreen") sim.ShowInterstitial(unit);
        if (format == "Rewarded Video") sim.ShowRewardedVideo(unit);
        Run(0.05);
        // ASSERT and not EXPECT, because front() on the next line needs an element. The exact
        // count also rules out a second record for one showing.
        ASSERT_EQ(rec_->impressions.size(), 1u);
        const auto& [impressionUnit, d] = rec_->impressions.front();
        EXPECT_EQ(impressionUnit, unit);
        EXPECT_EQ(d.adFormat, format);
        EXPECT_EQ(d.networkName, c.network);
        EXPECT_EQ(d.networkPlacementId, c.network + "-placement");
        // With exceptions turned off, malformed text gives a discarded value that is not an
        // object, so the test fails on the next line with the text printed instead of throwing.
        const auto j = nlohmann::json::parse(d.jsonRepresentation, nullptr, false);
        ASSERT_TRUE(j.is_object()) << d.jsonRepresentation;
        // value() returns the given default when the key is missing. An empty string matches none
        // of the expected values, so a missing key fails just like a wrong one.
        EXPECT_EQ(j.value("adunit_id", ""), unit);
        EXPECT_EQ(j.value("adunit_format", ""), format);
        EXPECT_EQ(j.value("network_name", ""), c.network);
        if (c.network == "undisclosed") {
            EXPECT_FALSE(d.publisherRevenue) << "undisclosed networks keep their revenue to themselves";
            EXPECT_EQ(d.encryptedCpm.size(), 32u);
            EXPECT_EQ(j.value("encrypted_cpm", ""), d.encryptedCpm);
            EXPECT_GE(d.clearingPrice, s.minUndisclosedCpm);
            EXPECT_LE(d.clearingPrice, s.maxUndisclosedCpm);
            EXPECT_GE(d.lastCpm, s.minUndisclosedCpm);
            EXPECT_LE(d.lastCpm, s.maxUndisclosedCpm);
            EXPECT_FALSE(j.contains("publisher_revenue"));
        } else {
            ASSERT_TRUE(d.publisherRevenue);
            EXPECT_GE(*d.publisherRevenue, c.minRevenue);
            EXPECT_LE(*d.publisherRevenue, c.maxRevenue);
            // The fallback of -1 lies below every revenue range, so a missing key cannot pass for
            // a real amount.
            EXPECT_DOUBLE_EQ(j.value("publisher_revenue", -1.0), *d.publisherRevenue);
            EXPECT_TRUE(d.encryptedCpm.empty());
        }
    }
}

// The same calls at the same times, in two simulators: the same run when the seeds agree.
std::vector<std::string> Script(uint64_t seed) {
    // Plays a fixed scenario in a runtime of its own and returns the log. Every setting that
    // leaves room for chance is opened up here (fill, latency, network, early closing), so the
    // seed has many places to show its effect.
    engine::Runtime runtime(std::make_unique<engine::ManualClock>());
    AdSimulatorSettings s = Certain();
    s.seed = seed;
    s.interstitial.fillRate = s.rewarded.fillRate = 0.5;
    s.interstitial.minLatencySeconds = 0.1;
    s.interstitial.maxLatencySeconds = 3;
    s.viewerWatchesToEnd = false;
    s.viewerCloseEarlyChance = 0.5;
    // The second number is the weight: out of a total of 4, AppLovin has 2 and the others 1 each.
    s.networks = {{"AppLovin", 2, "a"}, {"Facebook", 1, "f"}, {"undisclosed", 1, "u"}};
    DesktopAdMediation sim(s);
    Recorder rec(sim);
    sim.Initialize({"inter-1", {}, true, AdMediationLogLevel::None});
    sim.LoadInterstitialAdapters("inter-1");
    sim.LoadRewardedAdapters("rv-1");
    // One second, past the 0.5 s initialisation delay, so the first round's requests are not
    // refused.
    runtime.StepFrames(60);
    for (int i = 0; i < 12; ++i) {
        sim.RequestInterstitial("inter-1", "");
        sim.RequestRewardedVideo("rv-1", "", 0, 0);
        // 200 frames are 3.3 s, longer than the slowest interstitial (3 s) and the rewarded
        // video's 2 s, so both answers are in. The 400 frames (6.7 s) and 1000 frames (16.7 s)
        // below outlast the 5 s interstitial and the 15 s video, so nothing is still showing when
        // the next round begins.
        runtime.StepFrames(200);
        if (sim.IsInterstitialReady("inter-1")) sim.ShowInterstitial("inter-1");
        runtime.StepFrames(400);
        if (sim.HasRewardedVideo("rv-1")) sim.ShowRewardedVideo("rv-1");
        runtime.StepFrames(1000);
        // Marks the end of each round, so a notification that slips into another round changes the
        // log even if the order of notifications stays the same.
        rec.lines.push_back("at frame " + std::to_string(engine::Time::FrameCount()));
    }
    return rec.lines;
}

TEST(AdMediationDeterminism, TheSeedDecidesTheRun) {
    const auto a = Script(7);
    EXPECT_EQ(a, Script(7));
    EXPECT_NE(a, Script(8));
    // Guards against an empty success: two runs in which no ad was ever shown could also be equal.
    EXPECT_GT(
        std::count_if(a.begin(), a.end(), [](const std::string& l) { return l.rfind("impression", 0) == 0; }),
        0);
}

TEST_F(AdMediationTest, TheAllFailSwitchFailsEveryLoad) {
    // The switch comes through the parser, so its JSON name is tested as well. Latencies and fill
    // rates are then taken from Certain(), where every load would fill; any failure is therefore
    // the switch's doing.
    const AdSimulatorSettings s = [] {
        AdSimulatorSettings p = AdSimulatorSettings::Parse(R"({"failAllLoads": true})");
        const AdSimulatorSettings c = Certain();
        p.interstitial = c.interstitial;
        p.rewarded = c.rewarded;
        p.banner = c.banner;
        p.initializedDelaySeconds = c.initializedDelaySeconds;
        p.presentation = AdPresentation::Headless;
        return p;
    }();
    ASSERT_TRUE(s.failAllLoads);
    DesktopAdMediation& sim = Start(s);
    for (int round = 0; round < 3; ++round) {
        sim.RequestInterstitial("inter-1", "");
        sim.RequestRewardedVideo("rv-1", "", 0, 0);
        sim.RequestBanner("banner-1", BannerPosition::BottomCenter, 320, 50);
        Run(2.05);
    }
    // Starts with a space because it is joined straight onto the notification and unit. The text
    // differs from an ordinary "No fill", so a log shows which of the two happened.
    const std::string error = " No fill (every load fails in this run)";
    EXPECT_EQ(rec_->CountPrefix("interstitialFailed inter-1" + error), 3u);
    EXPECT_EQ(rec_->CountPrefix("rewardedFailed rv-1" + error), 3u);
    EXPECT_EQ(rec_->CountPrefix("bannerFailed banner-1" + error), 3u);
    // Three rounds of three formats make nine failures; a tenth line would be a load or a show
    // that should not have happened.
    EXPECT_EQ(rec_->lines.size(), 9u) << "nothing loaded, nothing shown";

    // The switch can be turned off on a running simulator, and the next load fills without a new
    // Start.
    sim.SetFailAllLoads(false);
    sim.RequestInterstitial("inter-1", "");
    Run(1.05);
    EXPECT_TRUE(sim.IsInterstitialReady("inter-1"));
}

// Fields fall back one at a time: a bad value costs only itself, is logged, and leaves its
// neighbours as read. Text that is not a JSON object at all gives the defaults throughout.
TEST_F(AdMediationTest, BadSettingsFallBackToDefaultsWithALoggedError) {
    const AdSimulatorSettings d;
    struct Case {
        const char* name;
        std::string text;
        bool logsError;
        double fillRate;  // interstitial's, after parsing
        uint64_t seed;
    };
    // The mixed cases show the fallback per field. A fill rate of "high" returns to the default
    // while seed 5 is kept, and a seed of -3 returns to the default while the fill rate of 0.25 is
    // kept.
    const Case cases[] = {
        {"not JSON", "{ fill rates: lots", true, d.interstitial.fillRate, d.seed},
        {"not an object", "[1, 2]", true, d.interstitial.fillRate, d.seed},
        {"a fill rate that is text", R"({"interstitial": {"fillRate": "high"}, "seed": 5})", true,
         d.interstitial.fillRate, 5},
        {"a fill rate above 1", R"({"interstitial": {"fillRate": 1.5}})", true, d.interstitial.fillRate,
         d.seed},
        {"a negative seed", R"({"seed": -3, "interstitial": {"fillRate": 0.25}})", true, 0.25, d.seed},
        {"latencies the wrong way round", R"({"interstitial": {"latencySeconds": [3, 1]}})", true,
         d.interstitial.fillRate, d.seed},
        {"networks without names", R"({"networks": [{"weight": 2}]})", true, d.interstitial.fillRate, d.seed},
        {"good fields", R"({"interstitial": {"fillRate": 0.25}, "seed": 99})", false, 0.25, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so an error logged by one case is not counted in the next.
        engine::LogCapture log;
        const AdSimulatorSettings s = AdSimulatorSettings::Parse(c.text);
        EXPECT_EQ(log.Count(engine::LogChannel::Error) > 0, c.logsError);
        EXPECT_DOUBLE_EQ(s.interstitial.fillRate, c.fillRate);
        EXPECT_EQ(s.seed, c.seed);
        // No case supplies a usable network list, so the default list must come through whole,
        // also when the given entry has a weight but no name.
        EXPECT_EQ(s.networks.size(), d.networks.size());
        // Latencies given as [3, 1] are rejected as a pair: the lower bound must be the default,
        // not 3 and not a swapped 1.
        EXPECT_DOUBLE_EQ(s.interstitial.minLatencySeconds, d.interstitial.minLatencySeconds);
    }
}

// The shipped file has to be read first, because the roots that lead to it are cleared afterwards.
// The missing and the broken file are then tried in an empty directory.
TEST_F(AdMediationTest, TheShippedFileLoadsAndAMissingOneIsLogged) {
    {
        engine::LogCapture log;
        const AdSimulatorSettings s = AdSimulatorSettings::Load();
        EXPECT_EQ(log.Count(engine::LogChannel::Error), 0u) << "the shipped resource is valid";
        // Ties the test to the order of the shipped list: a network added after this one makes the
        // check fail.
        EXPECT_EQ(s.networks.back().name, "undisclosed");
    }
    const auto dir = pinwood_test::FreshDir("ad_mediation", pinwood_test::CurrentTestName());
    engine::Resources::Get().ClearRoots();
    engine::Resources::Get().AddRoot(dir.string());
    {
        engine::LogCapture log;
        const AdSimulatorSettings s = AdSimulatorSettings::Load();
        EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "AdMediationSimulator.json not found"));
        EXPECT_EQ(s.seed, AdSimulatorSettings().seed);
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it. The text breaks off in the middle of the object on purpose.
    std::ofstream(dir / "AdMediationSimulator.json") << "{\"seed\": ";
    {
        engine::LogCapture log;
        const AdSimulatorSettings s = AdSimulatorSettings::Load();
        EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "not a JSON object"));
        EXPECT_EQ(s.seed, AdSimulatorSettings().seed);
    }
}

// The simulator outlives one runtime and goes on in the next, whose clock starts again from zero.
// A load stored as a point on the old clock, at about 11 s, would not arrive within this test; it
// has to keep its remaining time.
TEST(AdMediationRuntimes, PendingLoadsKeepTheTimeTheyHadLeftInANewRuntime) {
    AdSimulatorSettings s = Certain();
    s.initializedDelaySeconds = 0;
    s.interstitial.minLatencySeconds = s.interstitial.maxLatencySeconds = 1;
    auto first = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
    first->StepFrames(600);  // this runtime's clock is 10 s in
    DesktopAdMediation sim(s);
    Recorder rec(sim);
    sim.Initialize({"inter-1", {}, true, AdMediationLogLevel::None});
    // Even with a delay of zero, initialisation gets one frame to complete before adapters and
    // requests follow.
    first->StepFrame();
    sim.LoadInterstitialAdapters("inter-1");
    sim.LoadInterstitialAdapters("inter-2");
    sim.RequestInterstitial("inter-1", "");
    // 30 frames use up 0.5 s of the 1 s latency, leaving 0.5 s for the second runtime.
    first->StepFrames(30);
    first.reset();

    engine::Runtime second(std::make_unique<engine::ManualClock>());
    sim.RequestInterstitial("inter-2", "");  // any call brings the simulator's ticking along
    // In the second runtime inter-1 is due at frame 30 and inter-2, requested there, at frame 60.
    // The checks come at frames 27, 33 and 63, so each load is seen shortly after its due time and
    // not before.
    second.StepFrames(27);
    EXPECT_FALSE(rec.Has("interstitialLoaded inter-1"));
    second.StepFrames(6);
    EXPECT_TRUE(rec.Has("interstitialLoaded inter-1")) << "half a second was left";
    EXPECT_FALSE(rec.Has("interstitialLoaded inter-2"));
    second.StepFrames(30);
    EXPECT_TRUE(rec.Has("interstitialLoaded inter-2"));
}

// The fake answers nothing by itself: it keeps the calls and their arguments, and a test raises
// the notifications it wants.
TEST(RecordingAdMediation, RecordsCallsAndRaisesWhatATestAsks) {
    RecordingAdMediation fake;
    std::vector<std::string> seen;
    fake.rewardReceived.Add([&](const std::string& u) { seen.push_back("reward " + u); });
    const auto id = fake.rewardedClosed.Add([&](const std::string& u) { seen.push_back("closed " + u); });
    fake.RequestRewardedVideo("rv-1", "", AdMediation::kNoLocation, AdMediation::kNoLocation);
    fake.RequestBanner("b", BannerPosition::BottomCenter, 320, 50);
    fake.rewardReceived.Raise("rv-1");
    // After removal by id the second Raise reaches nobody, so the list holds the reward alone.
    fake.rewardedClosed.Remove(id);
    fake.rewardedClosed.Raise("rv-1");
    EXPECT_EQ(seen, std::vector<std::string>{"reward rv-1"});
    EXPECT_EQ(fake.CountCalls("RequestRewardedVideo rv-1"), 1u);
    EXPECT_EQ(fake.rewardedRequests.at(0).latitude, AdMediation::kNoLocation);
    EXPECT_EQ(fake.bannerRequests.at(0).maxHeight, 50);
}

// Covers changes to the handler list during a Raise. A handler removed before its turn must not
// run any more, and those behind it must be neither skipped nor called twice.
TEST(AdNotificationTest, AHandlerMayRemoveItselfAndOthersWhileRaised) {
    AdNotification<const std::string&> n;
    std::vector<std::string> calls;
    // Declared ahead of the handlers because the first one captures both ids by reference. They
    // get their real values when Add returns, which is before anything is raised.
    AdNotification<const std::string&>::Id second = 0;
    AdNotification<const std::string&>::Id first = 0;
    first = n.Add([&](const std::string& u) {
        calls.push_back("first " + u);
        n.Remove(first);
        n.Remove(second);
    });
    second = n.Add([&](const std::string& u) { calls.push_back("second " + u); });
    n.Add([&](const std::string& u) { calls.push_back("third " + u); });
    n.Raise("a");
    n.Raise("b");
    // In the first round "first" removes itself and "second", so "second" never runs although it
    // was registered when the round began, while "third" still gets its turn. The next round finds
    // "third" alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "third a", "third b"}));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Given a stepback configuration, the simulator tells each load's outcome and each expiry as the
// stepback component would: a fill as a line item filled and an ad load (its duration the load's
// latency), a failure as a line item failed, an expiry with the expired line. Without one, or with
// one it can't read or that turns stepback off, it tells nothing.
TEST_F(AdMediationTest, AStepbackConfigurationTellsFillsFailuresAndExpiries) {
    // Interstitials always fill and rewarded videos never do, so one simulator provides both
    // outcomes, and the 30 s expiry brings the third kind of notification within reach.
    AdSimulatorSettings s = Certain();
    s.expirySeconds = 30;
    s.rewarded.fillRate = 0;
    DesktopAdMediation& sim = Start(s);
    std::vector<std::pair<std::string, nlohmann::json>> told;
    // Makes a handler that stores the payload under a short name. Parsing throws on malformed text
    // here, so a payload that is not valid JSON fails the test at once.
    const auto hear = [&](const char* name) {
        return
            [&told, name](const std::string& json) { told.emplace_back(name, nlohmann::json::parse(json)); };
    };
    sim.lineItemFilled.Add(hear("filled"));
    sim.lineItemFailed.Add(hear("failed"));
    sim.lineItemExpired.Add(hear("expired"));
    sim.stepbackAdLoad.Add(hear("adLoad"));

    sim.RequestBanner("banner-1", BannerPosition::BottomCenter, 320, 50);
    Run(0.5);
    EXPECT_TRUE(rec_->Has("bannerLoaded banner-1 150"));
    EXPECT_TRUE(told.empty()) << "no configuration, no stepback notifications";

    // One configuration is unreadable and the other turns the feature off while still giving a
    // level; neither may switch stepback on.
    for (const char* config : {"not json", R"({"enable_stepback": false, "interstitial_stepback": 2})"}) {
        sim.ApplyStepback(config);
        EXPECT_FALSE(sim.StepbackOn()) << config;
    }
    sim.ApplyStepback(R"({"error_code": 0, "enable_stepback": true, "interstitial_stepback": 2,
                          "rewarded_stepback": 1, "interstitial_average_cpm": 4.0, "is_user_lat": true})");
    ASSERT_TRUE(sim.StepbackOn());
    sim.RequestInterstitial("inter-1", "");
    Run(1.05);
    // One fill gives two notifications, the line item first and the ad load second.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].first, "filled");
    const nlohmann::json& fill = told[0].second;
    EXPECT_EQ(fill["ad_type"], "INTERSTITIAL");
    EXPECT_EQ(fill["stepback"], 2);
    // The first fill has index 0 and nothing before it, which is told as a previous index of -1
    // and an empty previous floor. The current floor of "8.00" agrees with the average of 4.0
    // times the stepback of 2.
    EXPECT_EQ(fill["fill_index"], 0);
    EXPECT_EQ(fill["previous_fill_index"], -1);
    EXPECT_EQ(fill["is_lat"], true);
    EXPECT_EQ(fill["network"], "AppLovin");
    EXPECT_EQ(fill["line"], "AppLovin-INTERSTITIAL-0");
    EXPECT_EQ(fill["current_floor"], "8.00");
    EXPECT_EQ(fill["previous_floor"], "");
    // Durations are in milliseconds. The latency is 1000, and the allowance of 20 leaves room for
    // one frame (16.7 ms), since time advances in whole frames.
    EXPECT_GE(fill["duration"].get<int64_t>(), 1000);
    EXPECT_LE(fill["duration"].get<int64_t>(), 1020);
    EXPECT_EQ(told[1].first, "adLoad");
    // The same time appears under another key in the ad load, and the line item's key must not be
    // there as well.
    EXPECT_EQ(told[1].second["total_duration"], fill["duration"]);
    EXPECT_FALSE(told[1].second.contains("duration"));

    told.clear();
    sim.RequestRewardedVideo("rv-1", "", AdMediation::kNoLocation, AdMediation::kNoLocation);
    Run(2.05);
    // A failed load is told once, with no ad load notification after it.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "failed");
    EXPECT_EQ(told[0].second["ad_type"], "REWARDED_VIDEO");
    EXPECT_EQ(told[0].second["stepback"], 1);

    told.clear();
    Run(28);  // 30 s after the interstitial loaded
    ASSERT_TRUE(rec_->Has("interstitialExpired inter-1"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "expired");
    // Compares the whole object, so an additional field in the expiry payload fails the test as
    // well as a missing one.
    EXPECT_EQ(told[0].second,
              nlohmann::json::parse(R"({"line": "AppLovin-INTERSTITIAL-0", "network": "AppLovin",
                                                       "stepback": 2, "is_lat": true, "ad_type": "INTERSTITIAL"})"));
}

}  // namespace
}  // namespace platform
