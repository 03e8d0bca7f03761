// The facade's event operations: each sends its event to the transport and then (most of them)
// its twin to the mobile analytics service; the ad counters the display conditions read; the
// line-item sample; the background and foreground; and what happens before Init.

#include <gtest/gtest.h>

#include <functional>

#include "facade_fixture.h"
#include "sdk/analytics/events/events.h"
#include "sdk/wire/stepback_records.h"

namespace vesk::analytics {
namespace {

using pinwood_test::FacadeFixture;
using Strings = std::vector<std::string>;

// Builds an ad-load report in which only the ad type varies; the network and duration are filler
// that these tests don't check. The type string does matter: "REWARDED_VIDEO" and "INTERSTITIAL"
// are expected to clear the missed count of their own type.
StepbackAdLoad AdLoadOf(const char* adType) {
    StepbackAdLoad r;
    r.AdType = adType;
    r.Network = "admob";
    r.Duration = 900;
    return r;
}

// The rows run in order on one facade, so each call is measured against counts taken just before
// it. A call must add exactly one transport event, plus one mobile event unless its row has a null
// name.
TEST_F(FacadeFixture, EachOperationSendsToTheTransportFirstThenToMobileAnalytics) {
    VeskAnalytics& facade = Started();
    Configure({{"line_item_sampling_percentage", "100"}});  // so line items are reported
    struct Case {
        std::function<void()> call;
        const char* eventType;
        const char* mobileName;  // null: the transport only
    };
    // The line-item row captures this record by reference, so it has to outlive the table.
    StepbackFillEvent fill;
    fill.AdType = "BANNER";
    const std::vector<Case> cases = {
        {[&] { facade.LogMarketEvent("wallpaper", 3, 200.0); }, "market_purchase", "market"},
        {[&] { facade.LogMarketEvent("material", "oak", 50.0); }, "market_purchase", "market"},
        {[&] { facade.LogMarketClick(); }, "market_click", "market_click"},
        {[&] { facade.LogInAppPurchase("no_ads", "EUR", 2.99, true); }, "iap", "iap"},
        {[&] { facade.LogMissedOpportunity(AdUnitType::Rewarded); }, "missed_opportunity",
         "missed_opportunity"},
        {[&] { facade.LogGenericEvent("tutorial_done"); }, "tutorial_done", "tutorial_done"},
        {[&] {
             facade.LogGenericEventWithParams("chest_rewarded", {{"try_count", int32_t{2}}});
         },
         "chest_rewarded", "chest_rewarded"},
        {[&] { facade.LogImpression(AdUnitType::Interstitial, "admob", "p", 0.02, 0, 0, "", ""); },
         "interstitial_impression", "interstitial_impression"},
        {[&] { facade.LogAdRequest(AdUnitType::Banner); }, "ad_request", "ad_request"},
        {[&] { facade.LogAdStatistics(AdLoadOf("REWARDED_VIDEO")); }, "ad_load", "ad_load"},
        {[&] { facade.LogLineItemEvent(fill, true); }, "line_item_request", "line_item_request"},
        {[&] {
             facade.LogAdExpiredEvent(
                 events::AdExpiredEvent::FromJsonText(R"({"line": "l1", "ad_type": "BANNER"})"));
         },
         "ad_expired", nullptr},
        {[&] { facade.LogCrossPromoImpression("g1", "Knots", "v1"); }, "cross_promo_impression",
         "cross_promo_impression"},
        {[&] { facade.LogCrossPromoClick("g1", "Knots", "v1"); }, "cross_promo_click", "cross_promo_click"},
        {[&] { facade.LogRateUsChoice(2, 10, true); }, "rate_us_choice", "rate_us_choice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventType);
        const size_t sentBefore = transport->sent.size(), mobileBefore = mobile->events.size();
        c.call();
        ASSERT_EQ(transport->sent.size(), sentBefore + 1);
        EXPECT_EQ(transport->Last().EventType(), c.eventType);
        // Nothing reached the mobile analytics before the transport had the event.
        EXPECT_EQ(transport->mobileCountAtSend.back(), mobileBefore);
        // Checked even for a null name, where the count must not move. Stopping here on failure
        // also keeps back() below from reading an earlier row's event.
        ASSERT_EQ(mobile->events.size(), mobileBefore + (c.mobileName ? 1 : 0));
        if (c.mobileName) {
            EXPECT_EQ(mobile->events.back().name, c.mobileName);
        }
    }
    // Had this been sent, the last event would be ad_expired; it is still the rate_us_choice of
    // the table's last row.
    facade.LogAdExpiredEvent(events::AdExpiredEvent::FromJsonText("not a record"));  // nothing to send
    EXPECT_EQ(transport->Last().EventType(), "rate_us_choice");
}

// Each case makes both calls, LogImpression and OnImpression, and the final counts equal the
// number of cases, so the pair together must count an impression once.
TEST_F(FacadeFixture, ImpressionsCountPerTypeAndCarryTheirOwnExtras) {
    VeskAnalytics& facade = Started();
    // Moves the clock after Init, so the banner row has 4000 ms of engagement to report. The clock
    // then stands still for all the cases.
    Advance(4000);
    struct Case {
        AdUnitType type;
        const char* place;
        const char* engagement;     // "engagement_time_msec", or <absent>
        const char* rewardedPlace;  // "rewarded_place", or <absent>
    };
    // The two rewarded rows differ only in their place: an empty place leaves the parameter out
    // instead of sending an empty text. They also make the rewarded count 2 where the others are
    // 1.
    const std::vector<Case> cases = {
        {AdUnitType::Banner, "shop", "4000", "<absent>"},  // the engagement time rides with banners only
        {AdUnitType::Interstitial, "shop", "<absent>", "<absent>"},
        {AdUnitType::Rewarded, "chest", "<absent>", "chest"},
        {AdUnitType::Rewarded, "", "<absent>", "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        facade.LogImpression(c.type, "admob", "p1", 0.01, 0.5, 0, "", c.place);
        facade.OnImpression(c.type);
        EXPECT_EQ(DataOf(transport->Last(), "engagement_time_msec"), c.engagement);
        EXPECT_EQ(DataOf(transport->Last(), "rewarded_place"), c.rewardedPlace);
        EXPECT_EQ(DataOf(transport->Last(), "clearing_price"), "0.5");
    }
    EXPECT_EQ(facade.SessionBannerCount(), 1);
    EXPECT_EQ(facade.SessionInterCount(), 1);
    EXPECT_EQ(facade.SessionRewardedCount(), 2);
    // The data directory is fresh for each test, so after this first run the lifetime counts still
    // equal the session counts.
    EXPECT_EQ(facade.UserData()->AmountBannerImpressions, 1);
    EXPECT_EQ(facade.UserData()->AmountInterstitialImpressions, 1);
    EXPECT_EQ(facade.UserData()->AmountRewardedImpressions, 2);

    StartRun();  // lifetime counts stay, session counts start again
    // The earlier reference belongs to the run that StartRun ended, so the facade has to be
    // fetched again.
    VeskAnalytics& next = Started();
    EXPECT_EQ(next.UserData()->AmountRewardedImpressions, 2);
    EXPECT_EQ(next.SessionRewardedCount(), 0);
}

// A request counts as missed when the hook for its type is absent or answers false, and a load of
// that type sets its count back to zero without touching the other.
TEST_F(FacadeFixture, MissedImpressionsCountUntilTheNextLoad) {
    VeskAnalytics& facade = Started();
    bool interLoaded = false, rewardedLoaded = false;

    // No hooks yet: nothing counts as loaded.
    facade.OnImpressionRequested(AdUnitType::Interstitial);
    facade.OnImpressionRequested(AdUnitType::Rewarded);
    // A banner request moves neither count: both stay at the 1 their own requests gave them.
    facade.OnImpressionRequested(AdUnitType::Banner);
    EXPECT_EQ(facade.SessionMissedInterCount(), 1);
    EXPECT_EQ(facade.SessionMissedRewardedCount(), 1);

    // Installed only after the requests above, so the case without hooks is covered first. Its
    // counts of 1 and 1 carry over into the table.
    facade.IsInterstitialLoaded = [&] { return interLoaded; };
    facade.IsRewardedLoaded = [&] { return rewardedLoaded; };
    struct Step {
        const char* what;
        std::function<void()> act;
        int missedInter, missedRewarded;
    };
    // The expected numbers are running totals, so the order of steps matters. From 1 and 1, an
    // unfilled interstitial request gives 2 and 1, a filled one changes nothing, and the
    // interstitial load gives 0 and 1. A new step shifts the numbers of those after it.
    const std::vector<Step> steps = {
        {"interstitial asked, none loaded", [&] { facade.OnImpressionRequested(AdUnitType::Interstitial); },
         2, 1},
        {"interstitial asked, one loaded",
         [&] {
             interLoaded = true;
             facade.OnImpressionRequested(AdUnitType::Interstitial);
         },
         2, 1},
        {"an interstitial loads", [&] { facade.OnAdLoad(AdUnitType::Interstitial); }, 0, 1},
        {"rewarded asked, none loaded", [&] { facade.OnImpressionRequested(AdUnitType::Rewarded); }, 0, 2},
        {"a rewarded ad-load report", [&] { facade.LogAdStatistics(AdLoadOf("REWARDED_VIDEO")); }, 0, 0},
        {"interstitial asked, none loaded again",
         [&] {
             // The flag is still true from the earlier step; unless it drops, this request would
             // not count as missed.
             interLoaded = false;
             facade.OnImpressionRequested(AdUnitType::Interstitial);
         },
         1, 0},
        {"an interstitial ad-load report", [&] { facade.LogAdStatistics(AdLoadOf("INTERSTITIAL")); }, 0, 0},
        {"rewarded asked, one loaded",
         [&] {
             rewardedLoaded = true;
             facade.OnImpressionRequested(AdUnitType::Rewarded);
         },
         0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(facade.SessionMissedInterCount(), s.missedInter);
        EXPECT_EQ(facade.SessionMissedRewardedCount(), s.missedRewarded);
    }
}

// The roll is random, so only 0 and 100 percent are tested, where the outcome is certain whatever
// number comes up.
TEST_F(FacadeFixture, TheLineItemSampleFollowsThePercentageAndStaysOnceChosen) {
    StepbackFillEvent fill;
    fill.AdType = "INTERSTITIAL";
    struct Case {
        const char* percentage;
        bool sampled;
    };
    // The 100 case has to come last: the check after the loop needs the current run to be one
    // whose user was chosen.
    for (const Case c : {Case{"0", false}, Case{"100", true}}) {
        SCOPED_TRACE(c.percentage);
        // A choice lasts for the whole run, so each percentage needs a new one.
        StartRun();
        VeskAnalytics& facade = Started();
        engine::LogCapture log;
        // Repeating the answer gives a boundary mistake at 0 percent more chances to show than a
        // single roll would.
        for (int roll = 0; roll < 20; ++roll) Configure({{"line_item_sampling_percentage", c.percentage}});
        EXPECT_EQ(facade.SamplingUser(), c.sampled);
        // The match stops just before the rolled number, which differs from roll to roll.
        EXPECT_TRUE(log.Contains(std::string("[DEBUG]Vesk/GameConfigFetched: Sampling Percentage ") +
                                 c.percentage + " You rolled: "));
        EXPECT_EQ(log.Contains("CONGRATS! You have been selected as a sampling user"), c.sampled);

        const size_t sent = transport->sent.size(), logged = mobile->events.size();
        facade.LogLineItemEvent(fill, false);
        EXPECT_EQ(transport->sent.size(), sent + (c.sampled ? 1 : 0));
        EXPECT_EQ(mobile->events.size(), logged + (c.sampled ? 1 : 0));
    }
    // Chosen once, chosen for the run: a later roll at 0 % keeps the user.
    Configure({{"line_item_sampling_percentage", "0"}});
    EXPECT_TRUE(Facade().SamplingUser());
}

TEST_F(FacadeFixture, AMarketClickIsOneEventOnEachSide) {
    Started().LogMarketClick();
    // The whole list is compared, so an extra or repeated event fails too. The two session events
    // appear here but not on the mobile side.
    EXPECT_EQ(transport->Types(), (Strings{"first_open", "session_start", "market_click"}));
    EXPECT_EQ(MobileNames(), (Strings{"market_click"}));
    EXPECT_TRUE(mobile->events.back().parameters.empty());
}

TEST_F(FacadeFixture, GoingToTheBackgroundReportsEngagementAndPausesTheTransport) {
    VeskAnalytics& facade = Started();
    engine::LogCapture log;
    Advance(12500);
    rt->SetApplicationPaused(true);
    facade.OnApplicationResign();  // the native relay of the same move: counted once
    EXPECT_EQ(transport->Last().EventType(), "engagement");
    EXPECT_EQ(DataOf(transport->Last(), "engagement_time_msec"), "12500");
    EXPECT_EQ(DataOf(transport->Last(), "origin"), "bg");

    // One millisecond short of 31 seconds: the log must say 30, so the time is cut to whole
    // seconds and not rounded.
    Advance(30999);
    rt->SetApplicationPaused(false);
    // The native relay of the return, which must be ignored like the one for leaving: the
    // transport sees one pause and one resume in all.
    facade.ApplicationWillEnterForeground();
    EXPECT_EQ(transport->pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(
        log.Contains("[DEBUG]Vesk/HandleApplicationOnBackground: Time spent in background: 30 seconds"));
    // The return moves this time forward although no engagement is sent then. Otherwise the next
    // report would include the background and read 32999 instead of 2000.
    EXPECT_EQ(facade.LastEngagementSentTime(), pinwood_test::FacadeNow());

    // The next stretch of engagement starts at the return.
    Advance(2000);
    // Here the native relay comes alone, without the runtime's pause, and is enough to report
    // engagement.
    facade.OnApplicationResign();
    EXPECT_EQ(DataOf(transport->Last(), "engagement_time_msec"), "2000");
    EXPECT_EQ(transport->Types().size(), 4u);  // first_open, session_start and two engagements
}

TEST_F(FacadeFixture, BeforeInitImpressionsAndPausesChangeNothingAndEventsAreLost) {
    // Facade() wakes the facade without calling Init, which Started() would do.
    VeskAnalytics& facade = Facade();
    facade.OnImpression(AdUnitType::Interstitial);
    facade.OnImpressionRequested(AdUnitType::Interstitial);
    rt->SetApplicationPaused(true);
    Advance(60000);
    rt->SetApplicationPaused(false);
    facade.OnApplicationResign();
    facade.ApplicationWillEnterForeground();
    facade.LogGenericEvent("too_early");
    EXPECT_EQ(facade.SessionInterCount(), 0);
    EXPECT_EQ(facade.SessionMissedInterCount(), 0);
    EXPECT_EQ(facade.UserData()->AmountInterstitialImpressions, 0);
    EXPECT_EQ(MobileNames(), (Strings{"too_early"}));  // the mobile side still hears events

    facade.Init();
    // The early event is not queued for later: too_early is missing from what the transport
    // receives once Init has run. The early pause and resume are not replayed either.
    EXPECT_EQ(transport->Types(), (Strings{"first_open", "session_start"}));
    EXPECT_TRUE(transport->pauses.empty());
}

TEST_F(FacadeFixture, ARateUsChoiceCarriesThePromptsConfiguration) {
    VeskAnalytics& facade = Started();
    // These values differ from one another and from the session 4 and level 12 passed below, so a
    // mix-up between the shown and configured fields would fail.
    Configure({{"rate_us_show_level", "8"}, {"rate_us_show_session", "3"}, {"rate_us_type", "2"}});
    facade.LogRateUsChoice(4, 12, false);
    const EventBase& e = transport->Last();
    EXPECT_EQ(DataOf(e, "showed_session"), "4");
    EXPECT_EQ(DataOf(e, "showed_level"), "12");
    EXPECT_EQ(DataOf(e, "choice"), "0");
    EXPECT_EQ(DataOf(e, "config_show_level"), "8");
    EXPECT_EQ(DataOf(e, "config_show_session"), "3");
    EXPECT_EQ(DataOf(e, "config_show_type"), "2");
}

TEST_F(FacadeFixture, APushTokenIsReportedAsFcmTokenReceived) {
    Settings settings;
    settings.UsePushNotifications = true;
    // The run begun in SetUp started with push notifications at their default, so the override has
    // to come before a new run and its Init.
    Settings::Override(settings);
    StartRun();
    Started();
    push->DeliverToken("token-1");
    // One frame runs before the checks, so the report may come on the frame after delivery and
    // need not happen inside DeliverToken.
    rt->StepFrame();
    EXPECT_EQ(transport->Last().EventType(), "fcm_token_received");
    EXPECT_EQ(MobileNames(), (Strings{"fcm_token_received"}));
}

}  // namespace
}  // namespace vesk::analytics
