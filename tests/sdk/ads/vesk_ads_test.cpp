// The ads facade over the recording mediation and attribution services: start-up with its
// network list and consent, the parked banner, the interstitial flow with the rate-us prompt and
// the display conditions, the rewarded cool-down and result, and impression handling.

#include "sdk/ads/vesk_ads.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "engine/log.h"

namespace vesk::ads {
namespace {

using pinwood_test::kBannerUnit;
using pinwood_test::kInterUnit;
using pinwood_test::kRewardedUnit;

// Holds one facade over the fixture's recording services. Nothing loads, closes or pays out by
// itself: a test raises the service's notifications by hand and then reads what the fakes
// recorded, so the order of the raises is part of what each test states.
class VeskAdsTest : public pinwood_test::AdsFixture {
  protected:
    // The member initialiser has already built the facade when this runs, so the facade's
    // constructor comes before everything installed here. The start-up that needs the services
    // waits for Ready() or for the test's own calls.
    void SetUp() override {
        AdsFixture::SetUp();
        Started();  // the analytics facade, initialised
    }
    // Lets the base drop the facade at a moment it picks, where the member's destructor would only
    // run after TearDown. A test that has already reset the facade loses nothing, as resetting an
    // empty pointer does nothing.
    void DropObjects() override { facade.reset(); }

    /// A facade through pre-initialisation and initialisation, the service ready.
    VeskAds& Ready() {
        // The order is the one the facade expects: pre-initialise, initialise, then hear the
        // service. The flag goes up before the notification, so a handler that asks the service
        // whether it is initialised gets the same answer as the notification gives.
        facade->PreInitializeMediation();
        facade->Init(MediationMode::Mediated);
        ads->initializedFlag = true;
        ads->initialized.Raise();
        return *facade;
    }
    // A load has two halves: the notification that the unit hears, and the entry in the ready set
    // that the fake service keeps. Call it after Ready(), because before that there is no unit to
    // hear the notification.
    void LoadInterstitial() {
        ads->interstitialLoaded.Raise(kInterUnit);
        ads->readyInterstitials.insert(kInterUnit);
    }
    // The same two halves for the rewarded unit. They can be taken apart: the cool-down test
    // clears readyRewarded alone, so that an accepted call finds no video.
    void LoadRewarded() {
        ads->rewardedLoaded.Raise(kRewardedUnit);
        ads->readyRewarded.insert(kRewardedUnit);
    }
    std::vector<std::string> SentTypes() const { return transport->Types(); }
    // Adds 1 for each match, the comparison's bool converting to a number. The count covers all
    // that the transport holds, so a test that repeats a step compares with a count taken before
    // it.
    size_t Sent(const std::string& type) const {
        size_t n = 0;
        for (const auto& t : transport->Types()) n += t == type;
        return n;
    }
    // The JSON record has to be non-empty, since the facade drops an impression without one. The
    // format is pasted into it unescaped, so it must not contain a quote. The revenue of 0.0125 is
    // what the attribution event and the lifetime sum are checked against.
    static platform::ImpressionData Impression(const std::string& format,
                                               const std::string& network = "AppLovin") {
        platform::ImpressionData d;
        d.adFormat = format;
        d.publisherRevenue = 0.0125;
        d.networkName = network;
        d.networkPlacementId = "placement-7";
        d.jsonRepresentation = R"({"format":")" + format + R"("})";
        return d;
    }

    std::unique_ptr<VeskAds> facade = std::make_unique<VeskAds>();
};

// The order of preference is banner, interstitial, rewarded. With "" for the banner and "i" for
// the interstitial, "i" becomes the unit for both pre-initialisation and initialisation; with all
// three empty neither call reaches the service.
TEST_F(VeskAdsTest, PreInitialisationPicksTheFirstSetUnitOrSkipsMediation) {
    struct Case {
        const char *banner, *inter, *rewarded;
        const char* expected;  // nullptr: no pre-initialisation
    };
    const Case cases[] = {
        {"b", "i", "r", "b"},
        {"", "i", "r", "i"},
        {"", "", "r", "r"},
        {"", "", "", nullptr},
    };
    for (const Case& c : cases) {
        settings.AndroidBannerAdUnitId = c.banner;
        settings.AndroidInterstitialAdUnitId = c.inter;
        settings.AndroidRewardedVideoAdUnitId = c.rewarded;
        ApplySettings();
        // Both records are cleared in each round, so a config found below was made by this round's
        // facade. Without this the last case, which expects none, would still see the "r" of the
        // case before it.
        ads->preInitializeConfig.reset();
        ads->initializeConfig.reset();
        // A new facade per case, because start-up is a one-time path and each case needs it from
        // the beginning with its own units.
        VeskAds local;
        local.PreInitializeMediation();
        local.Init(MediationMode::Mediated);
        if (!c.expected) {
            EXPECT_FALSE(ads->preInitializeConfig.has_value());
            EXPECT_FALSE(ads->initializeConfig.has_value()) << "no units: no mediation at all";
            continue;
        }
        ASSERT_TRUE(ads->preInitializeConfig.has_value()) << c.expected;
        EXPECT_EQ(ads->preInitializeConfig->adUnitId, c.expected);
        EXPECT_TRUE(ads->preInitializeConfig->allowLegitimateInterest);
        EXPECT_EQ(ads->preInitializeConfig->logLevel, platform::AdMediationLogLevel::None);
        ASSERT_TRUE(ads->initializeConfig.has_value());
        EXPECT_EQ(ads->initializeConfig->adUnitId, c.expected);
    }
}

TEST_F(VeskAdsTest, TheNetworkListFollowsTheSettingsWithAdMobFirstAndNpaOnlyWithoutAdsConsent) {
    settings.ApplovinSDKKey = "al-key";
    settings.VungleAndroidAppId = "vungle-id";
    settings.SmaatoPublisherId = "1100012345";
    ApplySettings();
    std::vector<std::string> names;
    // The comparison is on a vector, so it fixes the order as well as the members. AudienceNetwork
    // is in the list although this test sets no key for it, which puts the publisher's entry at
    // index 3.
    for (const auto& n : VeskAds::GetMediatedNetworks()) names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{"AppLovin", "AudienceNetwork", "Vungle",
                                               "SmaatoAdapterConfiguration"}));
    EXPECT_EQ(VeskAds::GetMediatedNetworks()[0].networkConfiguration.at("sdk_key"), "al-key");
    EXPECT_EQ(VeskAds::GetMediatedNetworks()[3].networkConfiguration.at("publisherId"), "1100012345");

    // One more id makes five entries, and the new one goes to the front instead of the end: the
    // four networks checked above each move up by one index.
    settings.AdMobAndroidAppId = "admob-app";
    ApplySettings();
    struct Case {
        std::optional<SessionConsentResult> consent;
        bool npa;
    };
    // The first flag says that consent is needed, the second that ads consent was given. Only
    // needed and refused, {true, false}, asks for non-personalised ads; no result at all and
    // consent not needed both leave the setting out.
    const Case cases[] = {
        {std::nullopt, false},
        {SessionConsentResult{false, false}, false},
        {SessionConsentResult{true, true}, false},
        {SessionConsentResult{true, false}, true},
    };
    for (const Case& c : cases) {
        // The consent is in place before the facade starts, because the network list checked below
        // is the one passed along with the initialisation.
        if (c.consent)
            SessionConsent::Set(*c.consent);
        else
            SessionConsent::Clear();
        VeskAds local;
        local.PreInitializeMediation();
        local.Init(MediationMode::Mediated);
        ASSERT_TRUE(ads->initializeConfig.has_value());
        const auto& networks = ads->initializeConfig->networks;
        ASSERT_EQ(networks.size(), 5u);
        EXPECT_EQ(networks[0].name, "AdMob");
        EXPECT_EQ(networks[0].networkConfiguration.at("appid"), "admob-app");
        EXPECT_EQ(networks[0].mediationSettings.count("npa") == 1, c.npa);
        // at() throws on a missing key, so the value is read only in the case where the key is
        // expected.
        if (c.npa) {
            EXPECT_EQ(networks[0].mediationSettings.at("npa"), "1");
        }
    }
}

TEST_F(VeskAdsTest, TheServiceLogsOnlyWhenTheSdkLogsAtDebug) {
    // Info and Error stand for the levels other than Debug: both give None, so the service's own
    // logging does not follow the SDK's level step by step but is either on or off.
    for (auto [level, expected] : {std::pair{LogLevel::Debug, platform::AdMediationLogLevel::Debug},
                                   std::pair{LogLevel::Info, platform::AdMediationLogLevel::None},
                                   std::pair{LogLevel::Error, platform::AdMediationLogLevel::None}}) {
        Log::Instance().SetLogLevel(level, true);
        VeskAds local;
        local.PreInitializeMediation();
        local.Init(MediationMode::Mediated);
        ASSERT_TRUE(ads->initializeConfig.has_value());
        EXPECT_EQ(ads->initializeConfig->logLevel, expected);
    }
}

TEST_F(VeskAdsTest, InitialisedItSetsConsentTakesTheAttributionAndCreatesTheUnits) {
    SessionConsent::Set({true, true});
    // Only two fields are filled, so the check on AdGroup below shows that a field the record
    // lacks arrives as no value and not as an empty string.
    platform::AttributionRecord record;
    record.network = "Organic";
    record.campaign = "winter";
    attribution->current = record;
    int requested = 0;
    facade->AdsRequested.Add([&] { ++requested; });
    facade->PreInitializeMediation();
    facade->Init(MediationMode::Mediated);
    EXPECT_EQ(facade->Interstitial(), nullptr) << "no units before the service is ready";

    ads->initialized.Raise();
    // The second raise must change nothing. One AdsRequested call and one request per unit below
    // show that the units were not created twice.
    ads->initialized.Raise();
    EXPECT_TRUE(facade->InitComplete());
    EXPECT_EQ(requested, 1) << "the initialised notification is heard once";
    EXPECT_EQ(ads->consent, std::optional<bool>(true));
    ASSERT_TRUE(Facade().UserAttribution.has_value());
    EXPECT_EQ(Facade().UserAttribution->Network, std::optional<std::string>("Organic"));
    EXPECT_EQ(Facade().UserAttribution->Campaign, std::optional<std::string>("winter"));
    EXPECT_EQ(Facade().UserAttribution->AdGroup, std::nullopt);
    ASSERT_NE(facade->Interstitial(), nullptr);
    ASSERT_NE(facade->Rewarded(), nullptr);
    ASSERT_NE(facade->Banner(), nullptr);
    EXPECT_EQ(ads->CountCalls(std::string("RequestInterstitial ") + kInterUnit), 1u);
    EXPECT_EQ(ads->CountCalls(std::string("RequestRewardedVideo ") + kRewardedUnit), 1u);

    // Consent not needed: the service is not told anything.
    SessionConsent::Set({false, false});
    // Clears the true recorded by the first start-up, so that a value found below could only have
    // been set after the consent changed.
    ads->consent.reset();
    VeskAds local;
    local.PreInitializeMediation();
    local.Init(MediationMode::Mediated);
    ads->initialized.Raise();
    EXPECT_FALSE(ads->consent.has_value());
}

TEST_F(VeskAdsTest, ABannerAskedForEarlyShowsOnceReadyAndAnEarlyHideCancelsIt) {
    std::vector<float> heights;
    // Without a unit the request is parked together with its callback. That callback hears 150
    // later on, when the banner created at start-up reports its height.
    facade->ShowBanner([&](float h) { heights.push_back(h); });
    EXPECT_EQ(ads->bannerRequests.size(), 0u);
    Ready();
    ASSERT_EQ(ads->bannerRequests.size(), 1u) << "the parked request is replayed";
    EXPECT_TRUE(facade->IsBannerShowing());
    ads->bannerLoaded.Raise(kBannerUnit, 150);
    EXPECT_EQ(heights, std::vector<float>{150}) << "with the callback given at the time";

    facade->ShowBanner([](float) {});
    EXPECT_EQ(ads->bannerRequests.size(), 1u) << "already showing";
    facade->HideBanner();
    EXPECT_FALSE(facade->IsBannerShowing());
    EXPECT_EQ(ads->CountCalls(std::string("HideBanner ") + kBannerUnit), 1u);

    // A second facade on the same fake service. ShowBanner parks a request, HideBanner drops it
    // before start-up, and so the initialised notification finds nothing to replay; the count of 1
    // is still the first facade's request.
    VeskAds early;
    early.ShowBanner([](float) {});
    early.HideBanner();
    early.PreInitializeMediation();
    early.Init(MediationMode::Mediated);
    ads->initialized.Raise();
    EXPECT_FALSE(early.IsBannerShowing());
    EXPECT_EQ(ads->bannerRequests.size(), 1u) << "the early hide cancelled the parked banner";
}

TEST_F(VeskAdsTest, AnInterstitialCompletesOnlyWhenAShownAdCloses) {
    int completed = 0;
    auto onComplete = [&] { ++completed; };
    // The true skips the display conditions, so in these calls only the missing unit or the
    // missing ad can stop the interstitial. With false the hold after the start would come into
    // play too.
    facade->ShowInterstitial(onComplete, true);  // no unit yet
    Ready();
    facade->ShowInterstitial(onComplete, true);  // not loaded
    // Two calls so far but one event: having no unit and having a unit with no ad loaded are not
    // both counted as missed.
    EXPECT_EQ(Sent("missed_opportunity"), 1u);
    EXPECT_EQ(ads->CountCalls("ShowInterstitial"), 0u);

    LoadInterstitial();
    facade->ShowInterstitial(onComplete, true);
    EXPECT_EQ(ads->CountCalls(std::string("ShowInterstitial ") + kInterUnit), 1u);
    // Showing is not completing. The callback waits for the dismissal, so the game's next step
    // does not run underneath the ad.
    EXPECT_EQ(completed, 0);
    ads->interstitialDismissed.Raise(kInterUnit);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(facade->GetAdConditions()->AreConditionsMet()) << "the interval starts at the close";
}

TEST_F(VeskAdsTest, TheRateUsPromptTakesTheInterstitialsPlaceEvenWhenConditionsAreIgnored) {
    Ready();
    LoadInterstitial();
    // The prompt's first function is asked on each ShowInterstitial call and reads this variable
    // by reference. Flipping it to false makes the same installed prompt step aside, and the
    // second call then reaches the ad that was loaded all along.
    bool wants = true;
    int prompts = 0;
    facade->SetRateUsPrompt({[&] { return wants; }, [&] { ++prompts; }});
    facade->ShowInterstitial([] {}, true);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(ads->CountCalls("ShowInterstitial"), 0u);
    wants = false;
    facade->ShowInterstitial([] {}, true);
    EXPECT_EQ(prompts, 1);
    // CountCalls takes the bare call name here and the name with its unit elsewhere; either form
    // finds the call.
    EXPECT_EQ(ads->CountCalls("ShowInterstitial"), 1u);
}

TEST_F(VeskAdsTest, UnmetDisplayConditionsHoldAnInterstitialUnlessIgnored) {
    Ready();
    LoadInterstitial();
    engine::LogCapture log;
    facade->ShowInterstitial([] {}, false);  // the first 30 s since start are held back
    EXPECT_TRUE(log.Contains("Interstitial conditions are not ready yet!"));
    EXPECT_EQ(ads->CountCalls("ShowInterstitial"), 0u);
    EXPECT_EQ(Sent("missed_opportunity"), 0u) << "a held interstitial is no missed opportunity";
    // Goes one second past the 30 that are held back. The ad is still loaded, as the held call did
    // not use it up, so the same call now shows it.
    Step(31, 0.5);
    facade->ShowInterstitial([] {}, false);
    EXPECT_EQ(ads->CountCalls("ShowInterstitial"), 1u);
}

TEST_F(VeskAdsTest, RewardedRequestsAreAtLeast5000MillisecondsApart) {
    Ready();
    LoadRewarded();
    std::vector<bool> results;
    auto onComplete = [&](bool r) { results.push_back(r); };
    engine::LogCapture log;

    // This call opens the 5,000 ms window. The reward comes first and the close second, yet the
    // caller hears a single true: the close after a paid video adds no false.
    facade->ShowRewardedVideo(onComplete, "chest");
    EXPECT_EQ(ads->CountCalls("ShowRewardedVideo"), 1u);
    ads->rewardReceived.Raise(kRewardedUnit);
    ads->rewardedClosed.Raise(kRewardedUnit);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(facade->LastRewardedPlace(), "chest");

    // 3,000 of the 5,000 ms have gone, which leaves 2,000 and gives the "2 seconds" in the log. A
    // refused caller hears false at once and does not restart the window: had this call done so,
    // the one at 5,000 ms would come only 2,000 ms after it and be refused.
    Advance(3000);
    facade->ShowRewardedVideo(onComplete, "coins");
    EXPECT_TRUE(log.Contains("Please cool down! 2 seconds Remaining"));
    Advance(1999);  // 4,999 ms after the accepted call
    facade->ShowRewardedVideo(onComplete, "coins");
    EXPECT_EQ(results, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(ads->CountCalls("ShowRewardedVideo"), 1u);

    Advance(1);  // 5,000 ms: accepted, though no video is ready
    ads->readyRewarded.clear();
    facade->ShowRewardedVideo(onComplete, "coins");
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(log.Contains("Rewarded Video is not loaded yet!"));
    // The one event belongs to the call that found no video. The two calls refused by the
    // cool-down sent none.
    EXPECT_EQ(Sent("missed_opportunity"), 1u);
    // With a video ready again only the cool-down can stop the next call. It comes 4,999 ms after
    // the call that found no video, so being refused shows that such a call opens a window of its
    // own.
    LoadRewarded();
    Advance(4999);
    facade->ShowRewardedVideo(onComplete, "coins");
    EXPECT_EQ(ads->CountCalls("ShowRewardedVideo"), 1u) << "the accepted call without a video counted";
}

TEST_F(VeskAdsTest, ARewardedVideoClosedEarlyGrantsNothingAndStartsNoGrace) {
    Ready();
    // Brings the conditions to a met state first, so that the two checks below tell whether a
    // video started a grace period.
    Step(31, 0.5);  // past the first interval
    LoadRewarded();
    std::vector<bool> results;
    facade->ShowRewardedVideo([&](bool r) { results.push_back(r); });
    // The close settles the result as false. The reward that arrives after it for the same video
    // is ignored, so the caller does not hear a second answer and no grace begins.
    ads->rewardedClosed.Raise(kRewardedUnit);
    ads->rewardReceived.Raise(kRewardedUnit);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(facade->GetAdConditions()->AreConditionsMet()) << "no grace after an unpaid video";

    // Exactly the cool-down, which makes the second request an accepted one.
    Advance(5000);
    LoadRewarded();
    facade->ShowRewardedVideo([&](bool r) { results.push_back(r); });
    // No close is raised here: the true reaches the caller with the reward itself.
    ads->rewardReceived.Raise(kRewardedUnit);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_FALSE(facade->GetAdConditions()->AreConditionsMet()) << "the grace follows a paid video";
}

TEST_F(VeskAdsTest, NoUnitsMeansEveryShowFindsNothingAndRewardedCallersHearFalse) {
    std::vector<bool> results;
    // Ready() is not called, so there are no units. The rewarded caller still gets an answer,
    // while the interstitial's callback stays silent, and the two calls together send one
    // missed_opportunity.
    facade->ShowRewardedVideo([&](bool r) { results.push_back(r); });
    facade->ShowInterstitial([] { FAIL() << "never completes"; }, true);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(facade->IsRewardedLoaded(true));
    EXPECT_EQ(Sent("missed_opportunity"), 1u);
    EXPECT_FALSE(facade->IsInterstitialAvailable());
    // A unit type outside the known ones throws instead of giving an empty id, which a caller
    // could take for a unit that is not set.
    EXPECT_THROW(GetAdUnitId(MediationMode::Mediated, static_cast<AdUnitType>(5)), std::invalid_argument);
    EXPECT_EQ(GetAdUnitId(MediationMode::Admob, AdUnitType::Banner), settings.AndroidAdMobBannerAdUnitId);
}

TEST_F(VeskAdsTest, ImpressionsAreClassifiedByFormatThenByUnitId) {
    Ready();
    struct Case {
        const char* format;
        std::string unit;
        const char* token;  // nullptr: unknown
    };
    // Unit "x" belongs to nobody, so those rows are decided by the format alone, with both
    // spellings of the rewarded one accepted. "Native" is no known format and falls through to the
    // unit id; when that fails too, the impression is unknown.
    const Case cases[] = {
        {"Fullscreen", "x", "ii01"},       {"Rewarded Video", "x", "ri01"}, {"Rewarded video", "x", "ri01"},
        {"Banner", "x", "bi01"},           {"Native", kBannerUnit, "bi01"}, {"Native", kInterUnit, "ii01"},
        {"Native", kRewardedUnit, "ri01"}, {"Native", "nobody", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.unit);
        attribution->events.clear();
        attribution->adRevenue.clear();
        // The attribution records are cleared in each round but the analytics transport is not, so
        // the unknown event is checked as one more than before.
        const size_t unknownBefore = Sent("unknown_impression");
        facade->OnImpressionTracked(c.unit, Impression(c.format));
        ASSERT_EQ(attribution->adRevenue.size(), 1u) << "every impression's revenue is tracked";
        EXPECT_EQ(attribution->adRevenue[0].first, platform::kAdRevenueSourceMediation);
        if (!c.token) {
            EXPECT_TRUE(attribution->events.empty());
            EXPECT_EQ(Sent("unknown_impression"), unknownBefore + 1);
            continue;
        }
        ASSERT_EQ(attribution->events.size(), 1u);
        const auto& e = attribution->events[0];
        EXPECT_EQ(e.token, c.token);
        EXPECT_EQ(e.revenue, std::optional<double>(0.0125));
        EXPECT_EQ(e.currency, "USD");
        const std::vector<std::pair<std::string, std::string>> params = {
            {"network", "AppLovin"}, {"placement_id", "placement-7"}, {"version", "3.1.0"}};
        EXPECT_EQ(e.callbackParameters, params);
    }
}

TEST_F(VeskAdsTest, AnUndisclosedNetworkAddsItsPricesAndAMissingTokenSkipsOnlyTheReports) {
    Ready();
    double lifetimeRevenue = 0;
    int interTriggers = 0;
    // The first hook hears the revenue of an impression, the second only that an interstitial
    // impression took place. Both are counted here to show which of them still run when the
    // reports are skipped.
    facade->SetImpressionRevenueHooks({[&](double r) { lifetimeRevenue += r; }, [&] { ++interTriggers; }});

    // The network name "undisclosed" is what brings in the three price parameters, after the usual
    // ones and in this order. The cleared placement id is sent as "NULL", so the parameter is
    // there even without a value.
    platform::ImpressionData undisclosed = Impression("Fullscreen", "undisclosed");
    undisclosed.encryptedCpm = "ENC==";
    undisclosed.lastCpm = 4.5;
    undisclosed.clearingPrice = 3.25;
    undisclosed.networkPlacementId.clear();
    facade->OnImpressionTracked(kInterUnit, undisclosed);
    ASSERT_EQ(attribution->events.size(), 1u);
    const std::vector<std::pair<std::string, std::string>> params = {{"network", "undisclosed"},
                                                                     {"placement_id", "NULL"},
                                                                     {"version", "3.1.0"},
                                                                     {"e", "ENC=="},
                                                                     {"l", "4.5"},
                                                                     {"c", "3.25"}};
    EXPECT_EQ(attribution->events[0].callbackParameters, params);
    ASSERT_EQ(Sent("interstitial_impression"), 1u) << testing::PrintToString(SentTypes());
    EXPECT_EQ(interTriggers, 1);

    // No rewarded token: no attribution event, no analytics impression; the counters and the
    // lifetime value still hear of it.
    settings.AttributionRewardedImpressionEvent.clear();
    ApplySettings();
    const int before = Facade().SessionRewardedCount();
    facade->OnImpressionTracked(kRewardedUnit, Impression("Rewarded Video"));
    EXPECT_EQ(attribution->events.size(), 1u);
    EXPECT_EQ(Sent("rewarded_impression"), 0u);
    EXPECT_EQ(Facade().SessionRewardedCount(), before + 1);
    // Two impressions of 0.0125 make 0.025, so the one without a token was added too. The
    // interstitial count stays at 1 because the second impression was a rewarded one.
    EXPECT_DOUBLE_EQ(lifetimeRevenue, 0.025);
    EXPECT_EQ(interTriggers, 1);

    platform::ImpressionData empty = Impression("Banner");
    empty.jsonRepresentation.clear();
    engine::LogCapture log;
    // The check for the JSON record comes before the revenue tracking: adRevenue stays at the two
    // earlier impressions.
    facade->OnImpressionTracked(kBannerUnit, empty);
    EXPECT_TRUE(log.Contains("Impression JSON Representation is null or empty!"));
    EXPECT_EQ(attribution->adRevenue.size(), 2u) << "an impression without its record is dropped";
}

TEST_F(VeskAdsTest, TheAnalyticsFacadeAsksTheUnitsWhetherAdsAreLoaded) {
    Ready();
    // Tests that the hook is installed before calling it; the assertion ends the test here if it
    // is not.
    ASSERT_TRUE(Facade().IsInterstitialLoaded);
    EXPECT_FALSE(Facade().IsInterstitialLoaded());
    LoadInterstitial();
    LoadRewarded();
    EXPECT_TRUE(Facade().IsInterstitialLoaded());
    EXPECT_TRUE(Facade().IsRewardedLoaded());
    // The hooks ask units that belong to the facade, so they must not outlive it. The check that
    // follows looks at the hook itself and does not call it.
    facade.reset();
    EXPECT_FALSE(Facade().IsInterstitialLoaded) << "a facade that goes takes its hooks along";
}

}  // namespace
}  // namespace vesk::ads
