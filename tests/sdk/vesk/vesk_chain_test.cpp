// The start-up chain against the real emulator (strict contract): from Init to the ads facade's
// "Ads initialized", the configuration fetch and the GA call carrying the advertising id, and the
// stepback choice (remote "sb", the sampling roll, the stored sampling flag) as the stepback
// request's config id shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "sdk/analytics/ltv_prediction.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "tests/support/emulator_suite.h"
#include "vesk_fixture.h"

namespace vesk {
namespace {

using Json = nlohmann::ordered_json;

/// The shipped settings with every service address on the emulator at `base`.
Settings SettingsFor(const std::string& base) {
    Settings s;
    std::vector<std::string> problems;
    EXPECT_TRUE(Settings::LoadFile(pinwood_test::ShippedSettingsFile().string(), s, &problems));
    // rfind with position 0 matches only at the start of the text, so this is a prefix test. The
    // local prefix is 21 characters long, and substr(21) keeps the rest: an address ending in
    // "/config" becomes base + "/config". An address with a different start is left as it is. A
    // change to the prefix needs the same change to the 21.
    for (std::string* url :
         {&s.ConsentServiceUrl, &s.ConfigServiceUrl, &s.AnalyticsServiceUrl, &s.IdentityServiceUrl,
          &s.CrossPromoServiceUrl, &s.PredictionServiceUrl, &s.GAServiceUrl, &s.RemoteConfigServiceUrl})
        if (url->rfind("http://127.0.0.1:8787", 0) == 0) *url = base + url->substr(21);
    return s;
}

class VeskChainTest : public pinwood_test::EmulatorSuite<pinwood_test::VeskFixture> {
  protected:
    // The settings are replaced only after the base set-up, because that step fills in its own.
    // The member has to change as well as the override: StartRun installs the member again at the
    // start of a run, so a value passed to Settings::Override alone would be lost there.
    void SetUp() override {
        EmulatorSuite::SetUp();
        // A skip raised in the base set-up returns only from the base method, so it has to be
        // checked here before the emulator's address is asked for.
        if (IsSkipped()) return;
        settings = SettingsFor(Emulator().BaseUrl());
        settings.LogLevel = LogLevel::Debug;
        Settings::Override(settings);
    }
    /// Steps frames until `done` holds, bounded by real time (the emulator answers in real time).
    template <class Pred>
    bool StepUntil(Pred done, double seconds = 10) {
        // Two clocks are at work. The deadline runs on real time, while StepFrame moves the
        // runtime's manual clock. A wait of some game seconds can therefore end much sooner in
        // real time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first frame, so one that already holds steps nothing.
        // The short sleep gives the emulator time to answer between frames.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt->StepFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    /// A first run from Init to the ads facade's start.
    void RunChain(const std::string& id) {
        // Init has to come before Reply, since it is Init that asks for the advertising id. The
        // ASSERTs here leave only this helper; the calling test continues with its next line.
        Boot().Init();
        ASSERT_TRUE(adId->Reply(id, true));
        ASSERT_TRUE(StepUntil([&] { return Lines("Initializing ads. Mode: Mediated") > 0; }))
            << "the chain did not reach the ads";
    }
};

TEST_F(VeskChainTest, FromInitToAdsInitializedEveryStepInOrder) {
    RunChain("ad-id-1");
    // The social SDK is completed before the mediation reports itself initialized, because the
    // list below expects the two log lines in that order.
    ASSERT_TRUE(social->CompleteInit(true));
    mediation->initialized.Raise();
    // InOrder looks for each fragment strictly after the line that matched the one before, and
    // other lines may stand between. It returns the first fragment it can't find, so a failed
    // comparison with "" names the missing step.
    EXPECT_EQ(InOrder({
                  "[DEBUG]Vesk/RequestAdvertisingIdentifier: Requesting Advertising ID...",
                  "[INFO]Vesk/RequestAdvertisingIdentifier: Advertising ID Callback ad-id-1 LAT: False",
                  "Preparing for request GetGameConfig",
                  "Preparing for request Ga",
                  "[DEBUG]Vesk/Init: LTV prediction. Enabled: ",
                  "[INFO]Vesk/InitInternal: Initializing Vesk SDK v3.1.0",
                  "[INFO]Vesk/InitAttribution: Attribution initialized",
                  "[INFO]Vesk/OnGDPRFlowComplete: GDPR Completed. Needs Consent: False Ads Consent: True",
                  "[DEBUG]Vesk/OnGetStepbackComplete: Using stepback",
                  "Initializing ads. Mode: Mediated Interstitial: pinwood-interstitial",
                  "[INFO]Vesk/InitCallback: Social SDK Initialized",
                  "Ads initialized",
              }),
              "");
    const Json config = Emulator().Requests("GetGameConfig");
    const Json ga = Emulator().Requests("Ga");
    // The sizes are asserted before the first elements are read. Below, value() with a default
    // turns a missing key into a failed comparison.
    ASSERT_EQ(config.size(), 1u);
    ASSERT_EQ(ga.size(), 1u);
    EXPECT_EQ(config[0]["request"].value("advertising_id", ""), "ad-id-1");
    const Json& gaSent = ga[0]["request"];
    EXPECT_EQ(gaSent.value("a", ""), "ad-id-1");
    EXPECT_EQ(gaSent.value("os", ""), "android");
    EXPECT_EQ(gaSent.value("bundle_id", ""), "com.pinwood.test");
    EXPECT_EQ(gaSent.value("idfv", ""), device->deviceId);
    EXPECT_FALSE(gaSent.value("fot", "").empty());
    EXPECT_TRUE(Analytics().DidInit());
    EXPECT_EQ(Emulator().Requests("Stepback").size(), 1u) << "the emulator's table has a stepback config id";
}

TEST_F(VeskChainTest, ServiceFailuresDoNotStopTheChain) {
    // The configuration request gets a 500 and the GA service is out. The chain must still make
    // both requests in order, go on to consent and the ads, and leave analytics initialized.
    Emulator().Scenario(Json{{"faults", {{"config", {{"status", 500}}}, {"ga", {{"outage", true}}}}}});
    RunChain("ad-id-2");
    EXPECT_EQ(InOrder({"Preparing for request GetGameConfig", "Preparing for request Ga",
                       "Initializing Vesk SDK v3.1.0", "GDPR Completed."}),
              "");
    EXPECT_TRUE(Analytics().DidInit());
}

TEST_F(VeskChainTest, TheStepbackChoice) {
    // The rows fix the precedence. A usable "sb" wins over everything; otherwise a stored flag
    // selects the sampling id 9 without a roll; otherwise a roll below the percentage selects 9,
    // and the rest get the ordinary id 4. With 30 percent, roll 29 selects and roll 30 does not.
    // With 0 percent, even roll 0 does not.
    const struct {
        const char* name;
        const char* sb;  ///< remote "sb"; null: none
        bool storedFlag;
        int percentage, roll;
        int expected;  ///< the stepback request's config id; -1: the path is skipped
        bool rolled, selected;
    } cases[] = {
        {"sb 7 wins and disables sampling", "7", true, 100, 0, 7, false, false},
        {"sb -1 falls back", "-1", false, 0, 0, 4, true, false},
        {"unparsable sb falls back", "seven", false, 0, 0, 4, true, false},
        {"roll 0 of 30 selects", nullptr, false, 30, 0, 9, true, true},
        {"roll 29 of 30 selects", nullptr, false, 30, 29, 9, true, true},
        {"roll 30 of 30 does not", nullptr, false, 30, 30, 4, true, false},
        {"roll 99 of 30 does not", nullptr, false, 30, 99, 4, true, false},
        {"a stored flag skips the roll", nullptr, true, 100, 0, 9, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one emulator, so the requests and answers of the previous case must go
        // before this one's are counted.
        Emulator().Reset();
        Emulator().Scenario(Json{{"answers",
                                  {{"GetGameConfig",
                                    {{"data",
                                      {{"stepback_config_id", "4"},
                                       {"stepback_sampling_percentage", std::to_string(c.percentage)},
                                       {"stepback_sampling_config_id", "9"}}}}}}}});
        // A new directory keeps a sampling flag stored by a selected case out of the next. It has
        // to be set before StartRun, which hands it to the runtime.
        dataDir = pinwood_test::FreshDir("sdk_vesk", std::string("stepback-") + c.name).string();
        remote->active.clear();
        if (c.sb) remote->active["sb"] = c.sb;
        roll = c.roll;
        log.Clear();
        // These steps do Boot's work by hand, because the flag has to be written between the start
        // of the run, which opens this case's data directory, and the creation of the resident
        // objects.
        StartRun();
        if (c.storedFlag) EngineStorage::Instance().SetInt(Constants::WasStepbackSamplingUser, 1);
        AutoInitialize::OnLoadBeforeScene();
        Vesk::NullableInstance()->Init();
        ASSERT_TRUE(adId->Reply("ad-sb", true));
        ASSERT_TRUE(StepUntil([&] { return Lines("Initializing ads. Mode: Mediated") > 0; }));
        const Json stepback = Emulator().Requests("Stepback");
        if (c.expected < 0) {
            EXPECT_EQ(stepback.size(), 0u);
        } else {
            ASSERT_EQ(stepback.size(), 1u);
            EXPECT_EQ(stepback[0]["request"].value("config_id", -2), c.expected);
            EXPECT_EQ(Lines("Using stepback"), 1u);
        }
        // The roll is checked through its log line, as the config id alone can't show whether one
        // took place: the stored-flag case would also end at 9 after rolling 0 of 100.
        EXPECT_EQ(Lines(Format("Stepback Sampling Percentage {0} You rolled: {1}", c.percentage, c.roll)),
                  c.rolled ? 1u : 0u);
        EXPECT_EQ(Lines("CONGRATS! You have been selected as a Stepback sampling user"),
                  c.selected ? 1u : 0u);
        // A stored flag counts even where "sb" decided the request: in the "sb 7" case the id sent
        // is 7, yet the user still reads as a sampling user and the key stays.
        EXPECT_EQ(Analytics().StepbackSamplingUser(), c.selected || c.storedFlag);
        EXPECT_EQ(EngineStorage::Instance().HasKey(Constants::WasStepbackSamplingUser),
                  c.selected || c.storedFlag);
        // "-1" is left out on purpose: it parses as a number, so the chain falls back without
        // logging that no value was found.
        const bool sbUnparsable = !c.sb || std::string(c.sb) == "seven";  // none reads as the empty text
        EXPECT_EQ(Lines("No Remote Config sb value found."), sbUnparsable ? 1u : 0u);
    }
}

TEST_F(VeskChainTest, TheStepbackAnswerGoesToTheNativeComponentOnlyWhenUsable) {
    const struct {
        const char* name;
        Json stepbackAnswer;  ///< null: the request fails
        const char* forceLogLevel;
        size_t handedOver;
        const char* logged;
    } cases[] = {
        {"usable", Json{{"error_code", 0}, {"banner_stepback", 2}}, "1", 1, "Using stepback"},
        {"an error code", Json{{"error_code", 5}}, "0", 0, "SS Error Code: 5"},
        {"a failed request", nullptr, "0", 0, "[WARN]Vesk/OnGetStepbackError: Error fetching stepback"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Emulator().Reset();
        Json scenario{{"answers",
                       {{"GetGameConfig",
                         {{"data",
                           {{"stepback_config_id", "4"},
                            {"force_log_level", c.forceLogLevel},
                            {"log_level", "3"}}}}}}}};
        // A null answer stands for a failing service, so it becomes a fault and not an answer. The
        // configuration request succeeds in each case, so the chain does get as far as asking for
        // the stepback.
        if (c.stepbackAnswer.is_null())
            scenario["faults"] = {{"Stepback", {{"status", 500}}}};
        else
            scenario["answers"]["Stepback"] = c.stepbackAnswer;
        Emulator().Scenario(scenario);
        dataDir = pinwood_test::FreshDir("sdk_vesk", std::string("stepback-answer-") + c.name).string();
        nativeStepback->calls.clear();
        log.Clear();
        RunChain("ad-sb");
        EXPECT_EQ(Lines(c.logged), 1u);
        ASSERT_EQ(nativeStepback->calls.size(), c.handedOver);
        if (c.handedOver) {
            // Json is the ordered variant, which keeps keys in the order of the text. With the
            // sorting variant "banner_stepback" would come first and the key order check below
            // would fail.
            const Json handed = Json::parse(nativeStepback->calls[0].configJson);
            EXPECT_EQ(handed.value("banner_stepback", -1), 2);
            EXPECT_EQ(handed.begin().key(), "error_code") << "the configuration's own key order";
            EXPECT_TRUE(nativeStepback->calls[0].enableLogging) << "force_log_level is on";
        }
        // Once a configuration went over, the mediation's stepback notifications reach analytics
        // (an ad load is reported for every user).
        sent->clear();
        mediation->stepbackAdLoad.Raise(R"({"ad_type":"BANNER","total_duration":30})");
        EXPECT_EQ(std::count(sent->begin(), sent->end(), "ad_load"), c.handedOver ? 1 : 0);
    }
}

TEST_F(VeskChainTest, ALevelEventsPredictionWaitsForThePauseToBeConsumed) {
    RunChain("ad-id-ltv");
    ASSERT_TRUE(analytics::LTVPrediction::Instance().Params().Enabled) << "the emulator's table enables it";
    // Clears what the chain itself sent, so the counts below cover only the level event and what
    // follows from it.
    sent->clear();
    analytics::VeskAnalytics::Instance()->LogLevelEvent(1, analytics::LevelStatus::Start);
    auto count = [&](const char* type) { return std::count(sent->begin(), sent->end(), type); };
    ASSERT_TRUE(StepUntil([&] { return count("prediction_event") == 1; }))
        << "the routine on the root asks two seconds after the level event";
    EXPECT_EQ(Emulator().Requests("LtvRange").size(), 1u);
    // The prediction has arrived but its conversion value is held back. The pause below reports it
    // within the same call: no frame is stepped between the pause and the count.
    EXPECT_EQ(count("conversion_value_event"), 0);
    rt->SetApplicationPaused(true);
    EXPECT_EQ(count("conversion_value_event"), 1);
    EXPECT_EQ(analytics::LTVPrediction::Instance().Data()->LatestConsumedConversionValue->ConversionValue, 3);
}

}  // namespace
}  // namespace vesk
