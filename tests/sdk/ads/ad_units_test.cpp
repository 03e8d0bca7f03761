// The ad units over the recording mediation service: the retry backoff on the routine host, the
// per-unit notification filter, the rewarded result decided by the first of reward and close,
// the banner's events, and the strip behind the banner.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "engine/render/screen.h"
#include "engine/ui/ui.h"
#include "sdk/ads/banner_background.h"
#include "sdk/ads/mediated_ads.h"

namespace vesk::ads {
namespace {

using pinwood_test::kBannerUnit;
using pinwood_test::kInterUnit;
using pinwood_test::kRewardedUnit;

// The tests play the mediation service: they raise its notifications by hand, fill its sets of
// ready ads, and read back the calls and requests that the units made.
class AdUnitsTest : public pinwood_test::AdsFixture {
  protected:
    // The units would otherwise live until the fixture object is destroyed, which is after
    // TearDown has removed the services they subscribe to.
    void DropObjects() override {
        inter.reset();
        rewarded.reset();
        banner.reset();
    }
    // Matches the unit id along with the call name, so requests of other units are not counted.
    size_t InterRequests() const { return ads->CountCalls(std::string("RequestInterstitial ") + kInterUnit); }

    std::unique_ptr<MediatedInterstitialAd> inter;
    std::unique_ptr<MediatedRewardedAd> rewarded;
    std::unique_ptr<MediatedBannerAd> banner;
};

TEST_F(AdUnitsTest, FailedLoadsBackOffLogarithmicallyAndASuccessResetsTheCount) {
    inter = std::make_unique<MediatedInterstitialAd>(kInterUnit, true);
    EXPECT_EQ(ads->CountCalls(std::string("LoadInterstitialAdapters ") + kInterUnit), 1u);
    ASSERT_EQ(InterRequests(), 1u) << "the first load goes out at once";

    // After n consecutive failures the next load waits ln(n + 1) seconds.
    const double delays[] = {0.6931472, 1.0986123, 1.3862944};
    for (size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE("failure " + std::to_string(n + 1));
        ads->interstitialFailed.Raise(kInterUnit, "no fill");
        EXPECT_EQ(inter->RetryCount(), static_cast<int32_t>(n + 1));
        // Stops 2 ms short of the delay, and the next step ends 2 ms beyond it. Step moves in
        // frames of at most 1 ms, fine enough for that window; longer frames could jump over it.
        Step(delays[n] - 0.002);
        EXPECT_EQ(InterRequests(), n + 1) << "still backing off";
        Step(0.004);
        EXPECT_EQ(InterRequests(), n + 2);
    }

    ads->interstitialLoaded.Raise(kInterUnit);
    EXPECT_EQ(inter->RetryCount(), 0);
    ads->readyInterstitials.insert(kInterUnit);
    EXPECT_TRUE(inter->IsLoaded());

    ads->interstitialFailed.Raise(kInterUnit, "no fill");
    // 0.690 s and then 0.696 s enclose ln 2 = 0.693. Had the count gone on, the fourth failure
    // would wait ln 5 = 1.609 s.
    Step(0.690);
    EXPECT_EQ(InterRequests(), 4u);
    Step(0.006);
    EXPECT_EQ(InterRequests(), 5u) << "after a success the first failure waits 0.693 s again";
}

// The service's notifications are shared by all units and carry the unit id, so every handler has
// to compare it first. All three units are alive at once and are sent the notifications of a
// stranger.
TEST_F(AdUnitsTest, NotificationsForAnotherUnitChangeNothing) {
    inter = std::make_unique<MediatedInterstitialAd>(kInterUnit, true);
    rewarded = std::make_unique<MediatedRewardedAd>(kRewardedUnit, true);
    banner = std::make_unique<MediatedBannerAd>(kBannerUnit);
    int events = 0;
    inter->OnAdLoaded.Add([&] { ++events; });
    inter->OnAdFailed.Add([&] { ++events; });
    inter->OnComplete.Add([&] { ++events; });
    rewarded->OnAdLoaded.Add([&] { ++events; });
    rewarded->OnComplete.Add([&](bool) { ++events; });
    banner->OnAdShown.Add([&](float) { ++events; });
    banner->OnAdFailed.Add([&] { ++events; });
    banner->Show();
    // Taken after the constructors and Show have made their own calls, so any growth from here on
    // comes from the foreign notifications.
    const size_t calls = ads->calls.size();

    const std::string other = "someone-else";
    ads->interstitialLoaded.Raise(other);
    ads->interstitialFailed.Raise(other, "x");
    ads->interstitialDismissed.Raise(other);
    ads->interstitialExpired.Raise(other);
    ads->interstitialClicked.Raise(other);
    ads->rewardedLoaded.Raise(other);
    ads->rewardedFailed.Raise(other, "x");
    ads->rewardReceived.Raise(other);
    ads->rewardedClosed.Raise(other);
    ads->rewardedFailedToPlay.Raise(other, "x");
    ads->rewardedExpired.Raise(other);
    ads->bannerLoaded.Raise(other, 150);
    ads->bannerFailed.Raise(other, "x");
    // Longer than the 0.693 s wait after a first failure, so a retry started by mistake would have
    // gone out by now.
    Step(5);

    EXPECT_EQ(events, 0);
    EXPECT_EQ(ads->calls.size(), calls) << "nothing was requested again";
    EXPECT_EQ(inter->RetryCount(), 0);
    EXPECT_EQ(rewarded->RetryCount(), 0);
    // The unit's own first load is still under way. A foreign loaded notification, if accepted,
    // would have cleared this flag.
    EXPECT_TRUE(rewarded->IsFetching);
    EXPECT_TRUE(attribution->events.empty()) << "no click was attributed";
}

// One show gives one result. Whichever notification comes first settles it and the second is
// ignored: a reward after the close no longer counts, and a close after the reward does not take
// it back. A video that fails to play also completes, with false, so whoever waits for the result
// is answered.
TEST_F(AdUnitsTest, TheFirstOfRewardAndCloseDecidesTheResult) {
    struct Case {
        const char* name;
        std::vector<std::string> notifications;
        bool rewarded;
    };
    const Case cases[] = {
        {"reward, then close", {"reward", "close"}, true},
        {"close, then reward", {"close", "reward"}, false},
        {"failed to play", {"failed"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewarded = std::make_unique<MediatedRewardedAd>(kRewardedUnit, true);
        ads->rewardedLoaded.Raise(kRewardedUnit);
        ads->readyRewarded.insert(kRewardedUnit);
        std::vector<bool> heard;
        rewarded->OnComplete.Add([&](bool r) { heard.push_back(r); });
        rewarded->Show();
        // The video is used up once shown. Left in the set, it would count as ready and hold back
        // the unit's next request.
        ads->readyRewarded.erase(kRewardedUnit);
        for (const std::string& n : c.notifications) {
            if (n == "reward") ads->rewardReceived.Raise(kRewardedUnit);
            if (n == "close") ads->rewardedClosed.Raise(kRewardedUnit);
            if (n == "failed") ads->rewardedFailedToPlay.Raise(kRewardedUnit, "decoder");
        }
        // Comparing the whole list checks the value and also that the handler ran exactly once.
        EXPECT_EQ(heard, std::vector<bool>{c.rewarded});
        // Released before the next round, because make_unique builds the new unit before the
        // assignment frees the old one, and both would then listen under the same id.
        rewarded.reset();
    }
}

// Request is safe to repeat: it sends nothing while IsFetching is set or while the service reports
// a ready video. The loaded notification clears the flag, and from then on the ready set alone
// holds requests back.
TEST_F(AdUnitsTest, ARewardedUnitSendsNothingWhileALoadIsOnItsWayOrAVideoIsReady) {
    rewarded = std::make_unique<MediatedRewardedAd>(kRewardedUnit, true);
    const std::string request = std::string("RequestRewardedVideo ") + kRewardedUnit;
    ASSERT_EQ(ads->CountCalls(request), 1u);
    ASSERT_EQ(ads->rewardedRequests.size(), 1u);
    EXPECT_EQ(ads->rewardedRequests[0].latitude, 99999);
    EXPECT_EQ(ads->rewardedRequests[0].longitude, 99999);

    rewarded->Request();
    EXPECT_EQ(ads->CountCalls(request), 1u) << "in flight";

    ads->rewardedLoaded.Raise(kRewardedUnit);
    ads->readyRewarded.insert(kRewardedUnit);
    EXPECT_FALSE(rewarded->IsFetching);
    rewarded->Request();
    EXPECT_EQ(ads->CountCalls(request), 1u) << "ready";

    // The service's readiness decides, not the unit's own flag.
    ads->readyRewarded.erase(kRewardedUnit);
    // No notification was raised here; taking the id out of the service's set is enough to change
    // the answer and to let the second request through.
    EXPECT_FALSE(rewarded->IsLoaded());
    rewarded->Request();
    EXPECT_EQ(ads->CountCalls(request), 2u);
}

// A click goes three ways: to the unit's own handlers, to attribution under the token from the
// settings, and to analytics as "inter_click".
TEST_F(AdUnitsTest, AClickedInterstitialIsAttributedAndReported) {
    inter = std::make_unique<MediatedInterstitialAd>(kInterUnit, true);
    Started();
    int clicks = 0;
    inter->OnAdClicked.Add([&] { ++clicks; });
    ads->interstitialClicked.Raise(kInterUnit);
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(attribution->events.size(), 1u);
    EXPECT_EQ(attribution->events[0].token, "ic01");
    EXPECT_EQ(transport->Last().EventType(), "inter_click");

    // The unit was built while the token was still set, so the missing event shows that the token
    // is read at each click and not at construction. Analytics does not depend on it.
    settings.AttributionInterstitialClickEvent.clear();
    ApplySettings();
    ads->interstitialClicked.Raise(kInterUnit);
    EXPECT_EQ(attribution->events.size(), 1u) << "no token, no attribution event";
    EXPECT_EQ(transport->Last().EventType(), "inter_click");
}

// Two dismissals follow a single show. The completion handler is dropped after the first, so it
// runs once, but the reload is tied to each dismissal: 1 load at construction + 2 = 3 requests.
TEST_F(AdUnitsTest, AClosedInterstitialCompletesOnceAndLoadsTheNext) {
    inter = std::make_unique<MediatedInterstitialAd>(kInterUnit, true);
    ads->interstitialLoaded.Raise(kInterUnit);
    ads->readyInterstitials.insert(kInterUnit);
    int completions = 0;
    inter->OnComplete.Add([&] { ++completions; });
    inter->Show();
    EXPECT_EQ(ads->CountCalls(std::string("ShowInterstitial ") + kInterUnit), 1u);
    ads->interstitialDismissed.Raise(kInterUnit);
    ads->interstitialDismissed.Raise(kInterUnit);
    EXPECT_EQ(completions, 1) << "the handlers of one show are forgotten after it";
    EXPECT_EQ(InterRequests(), 3u) << "each close asks for the next ad at once";
    EXPECT_FALSE(inter->IsLoaded());
}

// The height goes to the banner's own handlers once per show, whereas the shared showing event
// fires at every load, hence 1 height and 2 showings. Hiding fires on the failure and on both Hide
// calls, 3 in all, even though the service gets a single HideBanner. Listeners of hiding must
// therefore accept repeats.
TEST_F(AdUnitsTest, ABannerTellsItsHeightOnceAndMovesTheStripBehindBanners) {
    banner = std::make_unique<MediatedBannerAd>(kBannerUnit);
    int showing = 0, hiding = 0;
    // These events are static and shared by all banners. The handlers capture local counters by
    // reference, so they are removed at the end; left in place, they would later write to
    // variables that no longer exist.
    const auto s = BannerAd::OnBannerShowing().Add([&] { ++showing; });
    const auto h = BannerAd::OnBannerHiding().Add([&] { ++hiding; });
    std::vector<float> heights;
    banner->OnAdShown.Add([&](float height) { heights.push_back(height); });
    EXPECT_EQ(ads->CountCalls("RequestBanner"), 0u) << "banners never load by themselves";

    banner->Show();
    ASSERT_EQ(ads->bannerRequests.size(), 1u);
    EXPECT_EQ(ads->bannerRequests[0].position, platform::BannerPosition::BottomCenter);
    EXPECT_EQ(ads->bannerRequests[0].maxWidth, 320);
    EXPECT_EQ(ads->bannerRequests[0].maxHeight, 50);
    ads->bannerLoaded.Raise(kBannerUnit, 150);
    ads->bannerLoaded.Raise(kBannerUnit, 150);
    EXPECT_EQ(heights, std::vector<float>{150});
    EXPECT_EQ(showing, 2);

    ads->bannerFailed.Raise(kBannerUnit, "no fill");
    EXPECT_EQ(hiding, 1);
    banner->Hide();
    EXPECT_EQ(ads->CountCalls(std::string("HideBanner ") + kBannerUnit), 1u);
    banner->Hide();
    EXPECT_EQ(ads->CountCalls(std::string("HideBanner ") + kBannerUnit), 1u)
        << "only a showing banner is hidden";
    EXPECT_EQ(hiding, 3);
    BannerAd::OnBannerShowing().Remove(s);
    BannerAd::OnBannerHiding().Remove(h);
}

// The density is dpi / 160, so 480 dpi gives 3 pixels per unit. A phone screen taller than 400
// units gets a banner of 54 units, a lower one gets 32, and the tablet row gets 60. The inset is
// added afterwards in plain pixels: 3 x 54 + 24 = 186. At 480 dpi the threshold is 1200 px, which
// is why 1100 gives 96 and 1201 gives 162.
TEST(BannerHeight, FollowsTheScreenDensityTheTabletRuleAndTheInset) {
    struct Case {
        int height;
        float dpi;
        bool tablet;
        float inset;
        float expected;
    };
    const Case cases[] = {
        {2400, 480, false, 0, 162},  // 3 x 54
        {2400, 480, false, 24, 186},
        {1100, 480, false, 0, 96},  // 3 x 400 = 1200 is not less than 1100: 3 x 32
        {1201, 480, false, 0, 162},
        {2048, 320, true, 0, 120},  // tablets: 2 x 60
        {960, 160, false, 0, 54},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BannerBackground::CalculateBannerHeight(c.height, c.dpi, c.tablet, c.inset),
                        c.expected)
            << c.height << " px at " << c.dpi << " dpi";
}

// No banner unit is built here, so the strip is shown to react by itself: to the service's loaded
// notification for its height, and to the shared BannerAd events for its visibility.
TEST_F(AdUnitsTest, TheStripShowsWithTheBannerAndTakesTheSlotsHeight) {
    // Registered before the layout is loaded, because the strip is a component that the layout has
    // to bring with it.
    RegisterAdComponents();
    engine::GameObject* root = engine::UI::LoadLayout("Prefabs/BannerBackground");
    ASSERT_NE(root, nullptr);
    rt->StepFrame();
    BannerBackground* strip = BannerBackground::NullableInstance();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->gameObject()->ActiveSelf()) << "hidden until a banner shows";
    auto* rect = strip->GetComponent<engine::RectTransform>();
    const engine::Vec2 before = rect->SizeDelta();

    ads->bannerLoaded.Raise(kBannerUnit, 0);
    EXPECT_EQ(rect->SizeDelta().y, before.y) << "a height of 0 changes nothing";

    // The 150 merely triggers the resize. The height comes from CalculateBannerHeight, not from
    // the number in the notification.
    ads->bannerLoaded.Raise(kBannerUnit, 150);
    const float expected = BannerBackground::CalculateBannerHeight();
    EXPECT_FLOAT_EQ(strip->GetBannerHeight(), expected);
    // Sizes and positions in the layout are in canvas units, while the banner height is in pixels,
    // so both are multiplied by the canvas scale before comparing. The strip sits at half its
    // height: one of 162 px would be at 81 px.
    const float scale = root->GetComponent<engine::Canvas>()->ScaleFactor();
    EXPECT_NEAR(rect->SizeDelta().y * scale, expected, 0.01);
    EXPECT_NEAR(rect->AnchoredPosition().y * scale, expected * 0.5f, 0.01);

    // Raised directly, without a load, which shows that visibility follows this event and not the
    // change of height above.
    BannerAd::OnBannerShowing()();
    EXPECT_TRUE(strip->gameObject()->ActiveSelf());
    BannerAd::OnBannerHiding()();
    EXPECT_FALSE(strip->gameObject()->ActiveSelf());
    engine::Destroy(root);
    rt->StepFrame();
}

}  // namespace
}  // namespace vesk::ads
