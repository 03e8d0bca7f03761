// The SDK's root with every platform service faked and no service addresses set, so every request
// of the chain fails at once and the chain runs to its end inside the advertising id's answer: the
// resident objects, the connection wait, the advertising id, the log threshold, Init, VIP, the ad
// unit ids, attribution, the social SDK and the native entry points.

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "engine/player_prefs.h"
#include "sdk/analytics/ltv_prediction.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"
#include "sdk/vesk/social_initializer.h"
#include "vesk_fixture.h"

namespace vesk {
namespace {

using ads::AdUnitType;
using ads::MediationMode;

class VeskRootTest : public pinwood_test::VeskFixture {};

TEST_F(VeskRootTest, ResidentObjectsComeInOrderSurviveSceneLoadsAndComeOnce) {
    std::vector<std::string> atConsentCanvas;
    // The step has to be set before Boot, which is where it runs. It takes the place of the real
    // canvas and only notes which parentless objects exist at that moment, so no canvas object
    // shows up in the lists below.
    AutoInitialize::SetConsentCanvasStep([&] {
        for (engine::GameObject* go : engine::Runtime::Current()->Objects())
            if (go && go->transform()->Parent() == nullptr) atConsentCanvas.push_back(go->Name());
    });
    Vesk& root = Boot();
    EXPECT_EQ(root.gameObject()->Name(), "Vesk");
    // The root and its helpers are components of one game object, so they live and die together.
    EXPECT_EQ(RequestRunner::NullableInstance()->gameObject(), root.gameObject());
    EXPECT_EQ(RoutineRunner::NullableInstance()->gameObject(), root.gameObject());
    EXPECT_EQ(analytics::VeskAnalytics::NullableInstance()->gameObject(), root.gameObject());
    EXPECT_EQ(SocialInitializer::NullableInstance()->gameObject(), root.gameObject());
    EXPECT_EQ(atConsentCanvas, (std::vector<std::string>{"Vesk", "_Vesk_Review"}))
        << "the consent canvas comes third";

    // The scene is empty and adds no objects, so whatever is found after the load was made at boot
    // and survived it.
    rt->RegisterScene(0, {"empty", [] {}});
    rt->LoadScene(0);
    rt->StepFrames(2);
    std::vector<std::string> names;
    for (engine::GameObject* go : rt->Objects())
        if (go && go->transform()->Parent() == nullptr) names.push_back(go->Name());
    // The last two names are missing from the earlier snapshot, which shows that they are made
    // after the consent canvas step.
    EXPECT_EQ(names, (std::vector<std::string>{"Vesk", "_Vesk_Review", "BannerBackground", "Attribution"}));

    const size_t objects = rt->ObjectCount();
    AutoInitialize::OnLoadBeforeScene();
    EXPECT_EQ(rt->ObjectCount(), objects) << "a second call makes nothing";
    EXPECT_EQ(Vesk::NullableInstance(), &root);
    EXPECT_EQ(Lines("resident template"), 0u);
}

TEST_F(VeskRootTest, WithoutTheInternetTheChainChecksOnceASecondOfRealTimeUntilConnected) {
    // Both values have to be set before Boot: with automatic start on, the chain makes its first
    // connection check during the boot, as the counts below show.
    settings.DisableAutoInit = false;
    network->reachable = false;
    Boot();
    EXPECT_EQ(Lines("[INFO]Vesk/CheckInternetConnection: Checking internet connection..."), 1u);
    EXPECT_EQ(Lines("[WARN]Vesk/CheckInternetConnection: Not connected..."), 1u);
    engine::Time::SetTimeScale(0);  // real time, not game time, paces the checks
    // A frame is about a sixtieth of a second. 59 frames stay short of the one-second wait, and
    // two more, 61 in all, pass it and bring the second check.
    rt->StepFrames(59);
    EXPECT_EQ(Lines("Not connected..."), 1u);
    rt->StepFrames(2);
    EXPECT_EQ(Lines("Not connected..."), 2u);
    // 300 frames are five more seconds and so five more checks: 2 + 5 = 7. The advertising id is
    // not asked for in all that time.
    rt->StepFrames(60 * 5);
    EXPECT_EQ(Lines("Not connected..."), 7u) << "no limit on checks";
    EXPECT_EQ(adId->requests, 0);

    network->reachable = true;
    // The connection is noticed only at the next check, so up to a second of frames is needed. The
    // 120 frames after it show that the checks have stopped.
    rt->StepFrames(61);
    EXPECT_EQ(Lines("[INFO]Vesk/CheckInternetConnection: Connected to the internet!"), 1u);
    EXPECT_EQ(adId->requests, 1);
    rt->StepFrames(120);
    EXPECT_EQ(Lines("Not connected..."), 7u);
    EXPECT_EQ(Lines("Connected to the internet!"), 1u);
    engine::Time::SetTimeScale(1);
}

TEST_F(VeskRootTest, TheAdvertisingIdReachesTheUserRecordAndTheConsentFlow) {
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    // The log shows LAT as the opposite of trackingEnabled: a reply with tracking enabled is
    // logged as "LAT: False". Without a service there is no callback and so no such line.
    const struct {
        const char* name;
        bool available;
        std::string answer;
        bool trackingEnabled;
        std::string logged;  ///< the callback line; empty: none
    } cases[] = {
        {"an id", true, "ad-id-1", true, "Advertising ID Callback ad-id-1 LAT: False"},
        {"limited tracking", true, "ad-id-2", false, "Advertising ID Callback ad-id-2 LAT: True"},
        {"an empty id", true, "", true, "Advertising ID Callback  LAT: False"},
        {"no service at all", false, "", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        adId->available = c.available;
        // The marker tells a step that was never called from one that was called with an empty id.
        std::string consentFor = "<none>";
        // The step answers at once, with the opposite of the default step's result, which logs
        // "Needs Consent: False Ads Consent: True". The line checked below can therefore come only
        // from this answer.
        Vesk::SetConsentStep([&](const std::string& id, auto done) {
            consentFor = id;
            done(SessionConsentResult{true, false});
        });
        Boot().Init();
        EXPECT_EQ(Lines("[DEBUG]Vesk/RequestAdvertisingIdentifier: Requesting Advertising ID..."), 1u);
        // With a service the chain stops until Reply. Without one it runs on inside Init, so there
        // is nothing to answer and the record can be read straight away.
        if (c.available) {
            EXPECT_EQ(consentFor, "<none>") << "the answer comes later";
            ASSERT_TRUE(adId->Reply(c.answer, c.trackingEnabled));
            EXPECT_EQ(Lines(c.logged), 1u);
        }
        const std::string id = Analytics().UserData()->AdvertisingIdentifier.value_or("<none>");
        // An empty answer and an absent service are different cases. The first must give one fixed
        // id; for the second only the form of the id is checked, as the test doesn't supply its
        // value.
        if (c.answer.empty() && c.available)
            EXPECT_EQ(id, "00000000-0000-0000-0000-000000000000");
        else if (!c.available)
            EXPECT_TRUE(std::regex_match(id, guid)) << id;
        else
            EXPECT_EQ(id, c.answer);
        EXPECT_EQ(consentFor, id) << "the chain ran on to the consent flow with the record's id";
        EXPECT_EQ(Lines("GDPR Completed. Needs Consent: True Ads Consent: False"), 1u);
        // The stored record is one text, so the id is searched for inside it and the rest of its
        // layout is not tied down.
        EXPECT_EQ(EngineStorage::Instance().GetString(Constants::AnalyticsData).find(id) != std::string::npos,
                  true)
            << "the record is saved";
        EXPECT_NE(std::find(sent->begin(), sent->end(), "session_start"), sent->end()) << "analytics started";
    }
}

TEST_F(VeskRootTest, InitStartsTheChainOnlyWhenAutomaticStartIsOff) {
    Boot();
    EXPECT_EQ(adId->requests, 0) << "DisableAutoInit: nothing until Init";
    // The second Init in the same run must not ask for the advertising id again.
    Vesk::NullableInstance()->Init();
    Vesk::NullableInstance()->Init();
    EXPECT_EQ(adId->requests, 1) << "the chain runs once";
    EXPECT_TRUE(Vesk::NullableInstance()->InitCalled());

    settings.DisableAutoInit = false;
    log.Clear();
    // The changed setting takes effect here, because Boot installs the settings member again. The
    // fake outlives the run and its counter keeps adding up, so the one request of this run makes
    // 2.
    Boot();
    EXPECT_EQ(adId->requests, 2) << "automatic start at creation";
    // With automatic start on, Init logs an error and starts nothing, so the counter stays at 2.
    // InitCalled is still true.
    Vesk::NullableInstance()->Init();
    EXPECT_EQ(Lines("[ERROR]Vesk/Init: Vesk.Init cant be called if DisableAutoInit is false."), 1u);
    EXPECT_EQ(adId->requests, 2);
    EXPECT_TRUE(Vesk::NullableInstance()->InitCalled());
}

TEST_F(VeskRootTest, TheStartThresholdIsTheStoredLevelElseTheSettings) {
    // A stored level wins in both directions: 3 raises an Error setting to Debug, and 0 lowers a
    // Debug setting to Error. The setting counts only when nothing is stored.
    const struct {
        int stored;  ///< -1: none stored
        LogLevel setting;
        LogLevel expected;
    } cases[] = {{3, LogLevel::Error, LogLevel::Debug},
                 {0, LogLevel::Debug, LogLevel::Error},
                 {-1, LogLevel::Error, LogLevel::Error},
                 {-1, LogLevel::Info, LogLevel::Info}};
    for (const auto& c : cases) {
        settings.LogLevel = c.setting;
        // The run has to start before the stored level is written and the resident objects have to
        // come after, since they apply the threshold when they are made.
        StartRun();
        if (c.stored >= 0)
            EngineStorage::Instance().SetInt(Constants::ConfigLogLevel, c.stored);
        else
            EngineStorage::Instance().Delete(Constants::ConfigLogLevel);
        // No case expects Warning, so a boot that left the threshold alone would fail every one of
        // them.
        Log::Instance().SetLogLevel(LogLevel::Warning);
        AutoInitialize::OnLoadBeforeScene();
        EXPECT_EQ(Log::Instance().GetLogLevel(), c.expected) << "stored " << c.stored;
    }
}

TEST_F(VeskRootTest, AVipUserGetsAnalyticsAndConsentButNoAds) {
    Vesk& root = Boot();
    EXPECT_FALSE(Vesk::IsVIPUser());
    root.SetVIPUser();
    EXPECT_TRUE(Vesk::IsVIPUser());
    EXPECT_EQ(Lines("User is already VIP!"), 0u);
    // A repeated call changes nothing and only warns; the first call must not warn.
    root.SetVIPUser();
    EXPECT_EQ(Lines("[WARN]Vesk/SetVIPUser: User is already VIP!"), 1u);

    root.Init();
    ASSERT_TRUE(adId->Reply("ad-1", true));
    EXPECT_TRUE(Analytics().DidInit());
    EXPECT_EQ(Lines("GDPR Completed. Needs Consent: False Ads Consent: True"), 1u)
        << "the default consent step";
    EXPECT_EQ(Lines("[WARN]Vesk/InitAds: Not initializing Ads because user is set VIP"), 1u);
    EXPECT_EQ(Lines("Initializing ads."), 0u);
    // The mediation fake is shared by the whole process. SetUp clears its calls, so this count
    // covers only the present test.
    EXPECT_EQ(mediation->CountCalls("Initialize "), 0u);

    // The flag is read from the preferences at each question, so a value written directly shows at
    // once.
    engine::PlayerPrefs::SetInt(Constants::VIPUserKey, 2);
    EXPECT_FALSE(Vesk::IsVIPUser()) << "only 1 is VIP";
}

TEST_F(VeskRootTest, AdUnitIdsByModeAndAnInvalidUnitThrows) {
    settings.AndroidAdMobBannerAdUnitId = "admob-banner";
    settings.AndroidAdMobInterstitialAdUnitId = "admob-inter";
    settings.AndroidAdMobRewardedVideoAdUnitId = "admob-rewarded";
    // This test never boots, so the changed member has to be installed by hand. GetAdUnitId is
    // static and works from the installed settings without a run.
    Settings::Override(settings);
    const struct {
        MediationMode mode;
        AdUnitType unit;
        const char* id;
    } cases[] = {{MediationMode::Mediated, AdUnitType::Banner, "banner-1"},
                 {MediationMode::Mediated, AdUnitType::Interstitial, "inter-1"},
                 {MediationMode::Mediated, AdUnitType::Rewarded, "rewarded-1"},
                 {MediationMode::Admob, AdUnitType::Banner, "admob-banner"},
                 {MediationMode::Admob, AdUnitType::Interstitial, "admob-inter"},
                 {MediationMode::Admob, AdUnitType::Rewarded, "admob-rewarded"}};
    for (const auto& c : cases) EXPECT_EQ(Vesk::GetAdUnitId(c.mode, c.unit), c.id);
    try {
        // The cast makes a value that matches none of the three units. It must throw rather than
        // return some id, and ADD_FAILURE marks the test as failed if the call comes back.
        Vesk::GetAdUnitId(MediationMode::Mediated, static_cast<AdUnitType>(5));
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid Ad Unit");
    }
    EXPECT_EQ(Vesk::GetMediationMode(), MediationMode::Mediated);
}

TEST_F(VeskRootTest, AttributionIsConfiguredWithItsCallbacksOnlyWithAToken) {
    Boot().Init();
    ASSERT_TRUE(adId->Reply("ad-1", true));
    ASSERT_TRUE(attribution->config.has_value());
    // The reference points into the fake's stored configuration. It must not be used after the
    // reset further down, which destroys that object.
    const platform::AttributionConfig& c = *attribution->config;
    EXPECT_EQ(c.appToken, "token-1");
    EXPECT_EQ(c.environment, platform::AttributionEnvironment::Sandbox);
    EXPECT_EQ(c.logLevel, platform::AttributionLogLevel::Debug) << "the SDK threshold is Debug";
    EXPECT_TRUE(c.openDeferredDeepLinks);
    EXPECT_FALSE(c.eventBuffering);
    EXPECT_FALSE(c.sendInBackground);
    EXPECT_EQ(attribution->startCount, 1);
    EXPECT_EQ(Lines("[INFO]Vesk/InitAttribution: Attribution initialized"), 1u);

    // The callbacks are called directly, as the attribution SDK would call them. They take a
    // pointer that may be null, and must then log "NULL RESPONSE" instead of reading through it.
    platform::AttributionResponse response{"ok", "ii0001"};
    c.eventTracked(&response);
    c.eventFailed(nullptr);
    c.sessionTracked(&response);
    c.sessionFailed(nullptr);
    EXPECT_EQ(InOrder({"Event Successfully Tracked - ok", "Event Track Failed - NULL RESPONSE",
                       "Session Successfully Tracked - ok", "Session Track Failed - NULL RESPONSE"}),
              "");
    // An attribution that arrives after the start ends up in the analytics object, which is where
    // the record's network is read back.
    attribution->DeliverAttribution(platform::AttributionRecord{.network = "Organic"});
    ASSERT_TRUE(Analytics().UserAttribution.has_value());
    EXPECT_EQ(Analytics().UserAttribution->Network, "Organic");

    settings.AttributionAppToken.clear();
    // The fake stays installed across runs, so the first run's configuration has to be removed
    // before its absence can mean anything.
    attribution->config.reset();
    Boot().Init();
    ASSERT_TRUE(adId->Reply("ad-1", true));
    EXPECT_FALSE(attribution->config.has_value());
    // The log is not cleared between the two runs, so one line from each makes 2.
    EXPECT_EQ(Lines("Initializing Vesk SDK v3.1.0"), 2u) << "the rest of the chain still ran";
}

TEST_F(VeskRootTest, TheSocialSdkIsStartedAndToldOfEveryResume) {
    Boot().Init();
    ASSERT_TRUE(adId->Reply("ad-1", true));
    EXPECT_EQ(social->limitEventUsage, std::vector<bool>{false});
    // A successful initialization activates the app once by itself. After that each resume adds an
    // activation and a pause adds none.
    ASSERT_TRUE(social->CompleteInit(true));
    EXPECT_EQ(social->activations, 1);
    EXPECT_TRUE(SocialInitializer::NullableInstance()->DidInit());
    rt->SetApplicationPaused(true);
    EXPECT_EQ(social->activations, 1) << "not on pause";
    rt->SetApplicationPaused(false);
    EXPECT_EQ(social->activations, 2);
    // Imitates an SDK that has lost its state. The next resume has to initialize it again, which
    // makes the second init call.
    social->initialized = false;
    rt->SetApplicationPaused(true);
    rt->SetApplicationPaused(false);
    EXPECT_EQ(social->initCalls, 2) << "initialised again when the SDK lost it";

    log.Clear();
    Boot();
    // Init is called on the initializer directly, without the rest of the chain. It makes the
    // third init call, and this one is answered with a failure.
    SocialInitializer::NullableInstance()->Init();
    ASSERT_TRUE(social->CompleteInit(false));
    EXPECT_EQ(Lines("[ERROR]Vesk/InitCallback: Failed to Initialize the Social SDK"), 1u);
    rt->SetApplicationPaused(true);
    rt->SetApplicationPaused(false);
    // The count stays at 3: a resume repairs only an SDK that had already started in this run, and
    // doesn't retry a failed first start.
    EXPECT_EQ(social->initCalls, 3) << "nothing on resume before a first success";
}

TEST_F(VeskRootTest, PauseAndResumeReachTheNativeEntryPointsAndAnalyticsOnce) {
    Boot().Init();
    ASSERT_TRUE(adId->Reply("ad-1", true));
    // Drops the chain's own events, so the counts below see one pause and one resume only.
    sent->clear();
    rt->SetApplicationPaused(true);
    rt->SetApplicationPaused(false);
    EXPECT_EQ(InOrder({"[DEBUG]Vesk/TriggerOnPause: --> applicationWillResignActive",
                       "[DEBUG]Vesk/ApplicationWillEnterForeground: --> applicationWillEnterForeground"}),
              "");
    // Each change arrives by two routes, and analytics must pass on only the first report. A count
    // of 2 would mean that the repeat got through.
    EXPECT_EQ(std::count(sent->begin(), sent->end(), "<pause>"), 1)
        << "the engine and the relay report it once";
    EXPECT_EQ(std::count(sent->begin(), sent->end(), "<resume>"), 1);
    rt->Quit();
    EXPECT_EQ(Lines("[DEBUG]Vesk/ApplicationWillTerminate: --> applicationWillTerminate"), 1u);
}

TEST_F(VeskRootTest, StepbackNotificationsReachAnalyticsAndBadTextIsLoggedNotThrown) {
    Vesk& root = Boot();
    root.Init();
    ASSERT_TRUE(adId->Reply("ad-1", true));
    // A precondition of the checks below: the silence about line items means something only for a
    // user outside the sample.
    ASSERT_FALSE(Analytics().SamplingUser());
    sent->clear();
    root.OnLineItemFilled(R"({"ad_type":"interstitial","duration":12})");
    root.OnLineItemFailed(R"({"ad_type":"interstitial","duration":12})");
    EXPECT_TRUE(sent->empty()) << "no line-item events for a user outside the line-item sample";
    // The ad load is reported although the user is outside the sample, so it shows that
    // notifications do get through and that the silence above is not a broken connection.
    root.OnAdLoad(R"({"ad_type":"banner","total_duration":30})");
    ASSERT_EQ(sent->size(), 1u);
    // Four ways to be unreadable: no text, cut-off JSON, an array where an object is needed, and a
    // field of the wrong type. The last parses without error and fails only when the field is
    // read.
    for (const char* bad : {"", "{", "[1,2]", R"({"ad_type":5})"}) {
        SCOPED_TRACE(bad);
        EXPECT_NO_THROW(root.OnAdLoad(bad));
        EXPECT_NO_THROW(root.OnLineItemExpired(bad));
    }
    EXPECT_EQ(sent->size(), 1u) << "unreadable notifications report nothing";
}

TEST_F(VeskRootTest, AdImpressionsReachTheLifetimeValueAndItsRoutineRunsOnTheRoot) {
    settings.PredictionServiceUrl.clear();  // the day-0 request fails at once, sending nothing
    Settings::Override(settings);
    Boot();
    const ConfigValues values{{"enable_ltv_prediction", "1"},
                              {"ltv_trigger", "1"},
                              {"ltv_trigger_delay", "1"},
                              {"ltv_conversion_type", "4"}};
    // The configuration is handed straight to the success handler, in place of a request. It has
    // to be in before the prediction's Init, which follows below.
    VeskGameConfig::Instance().OnGetGameConfigSuccess(ConfigResponse{values});
    Analytics().Init();
    analytics::LTVPrediction& ltv = analytics::LTVPrediction::Instance();
    ltv.Init();
    platform::ImpressionData inter;
    inter.adFormat = "Fullscreen";
    inter.publisherRevenue = 0.25;
    inter.networkName = "AppLovin";
    inter.jsonRepresentation = R"({"format":"Fullscreen"})";
    ads::VeskAds::Instance().OnImpressionTracked("any-unit", inter);
    EXPECT_DOUBLE_EQ(ltv.Data()->RevenueSum, 0.25);

    // The request fails at once, so its error line is the sign that the routine asked.
    const char* kAsked = "Received D0 Conversion value request error.";
    // 50 frames are about 0.83 seconds, short of the one-second delay; the next 20 bring the total
    // to about 1.17 seconds and past it.
    for (int frame = 0; frame < 50; ++frame) rt->StepFrame();
    EXPECT_EQ(Lines(kAsked), 0u) << "the trigger delay is one second";
    for (int frame = 0; frame < 20; ++frame) rt->StepFrame();
    EXPECT_EQ(Lines(kAsked), 1u);

    // The routine belongs to the root: gone with it, it never asks.
    ads::VeskAds::Instance().OnImpressionTracked("any-unit", inter);
    // The impression just tracked would lead to another request after its delay. The root is
    // destroyed before that, and 120 frames, about twice the delay, must leave the count at 1.
    engine::DestroyImmediate(Vesk::NullableInstance()->gameObject());
    for (int frame = 0; frame < 120; ++frame) rt->StepFrame();
    EXPECT_EQ(Lines(kAsked), 1u);
}

}  // namespace
}  // namespace vesk
