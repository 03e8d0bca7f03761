// VeskGameConfig: three layers (remote-config override, configuration service, built-in default),
// typed reads with their fall-backs, the forced log level, and fetches against the emulator that
// raise GameConfigFetched exactly once whatever happens.

#include "sdk/core/game_config.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk_test_support.h"
#include "tests/support/emulator_suite.h"

namespace vesk {
namespace {

using Json = nlohmann::ordered_json;
using pinwood_test::SdkWorld;
using K = GlobalConfigKeys;
using R = RemoteConfigGlobalConfigKeys;

// The config under test is one process-wide instance, so what a test leaves in it would reach the
// next. SetUp therefore initialises it again, and TearDown detaches everything a test hung on it.
struct GameConfigTest : ::testing::Test {
    void SetUp() override {
        auto fake = std::make_unique<platform::FakeRemoteConfig>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        // Tests write overrides through it while the platform owns the fake.
        remote = fake.get();
        platform::InstallRemoteConfig(std::move(fake));
        config.Init();
        // Clearing after Init and adding after that makes the counter the one handler a test
        // starts with, and an event raised by Init can't be counted.
        config.GameConfigFetched.Clear();
        fetched = 0;
        config.GameConfigFetched.Add([this] { ++fetched; });
    }
    // The counting handler captures this fixture and the config outlives it, so a handler left
    // behind would write to a destroyed object.
    void TearDown() override {
        config.GameConfigFetched.Clear();
        config.UserIdProvider = nullptr;
        config.CrossPromotionStarter = nullptr;
        platform::InstallRemoteConfig(nullptr);
    }
    // The configuration service's table, as a successful fetch leaves it.
    void Served(std::map<std::string, std::string> data) {
        // This calls the success handler directly, with no request. It raises GameConfigFetched as
        // a real fetch does, so each call also adds one to fetched.
        config.OnGetGameConfigSuccess(ConfigResponse{std::move(data)});
    }

    // Members are built in declaration order, so the runtime, settings and fake device exist
    // before the config instance is asked for on the next line.
    SdkWorld world;
    VeskGameConfig& config = VeskGameConfig::Instance();
    platform::FakeRemoteConfig* remote = nullptr;
    int fetched = 0;
};

TEST_F(GameConfigTest, OverrideThenServiceThenDefaultThenEmpty) {
    const char* absent = nullptr;
    // Null and empty text differ. With no service entry the default 30 answers, but an empty
    // service entry counts as a value and reads as -1, the integer fall-back. An empty override,
    // by contrast, counts as not set.
    const struct {
        const char* name;
        const char* override;  // remote-config text; null: not set there
        const char* service;   // configuration service's text; null: not in its table
        int32_t expected;
    } cases[] = {
        {"override wins", "45", "60", 45},
        {"empty override falls back", "", "60", 60},
        {"service over default", absent, "60", 60},
        {"default", absent, absent, 30},
        {"service's empty text beats the default", absent, "", -1},
        {"unparsable override is skipped", "4x5", "60", 60},
    };
    for (const auto& c : cases) {
        // The fake keeps its overrides from row to row, so without this the "45" of the first row
        // would still win in the later ones.
        remote->active.clear();
        if (c.override) remote->active[R::InterstitialIntervalSeconds] = c.override;
        std::map<std::string, std::string> data;
        if (c.service) data[K::InterstitialIntervalSeconds] = c.service;
        // Called even when the row has no service text: the empty table replaces the last one, so
        // the "default" row sees 30 and not the 60 served before it.
        Served(data);
        EXPECT_EQ(
            config.GetIntValueWithOverride(K::InterstitialIntervalSeconds, R::InterstitialIntervalSeconds),
            c.expected)
            << c.name;
        // Having an override is a matter of non-empty text, not of a readable one: "4x5" counts as
        // an override although the integer read above skips it.
        EXPECT_EQ(config.HasOverride(R::InterstitialIntervalSeconds), c.override && *c.override) << c.name;
    }
    remote->active = {{R::RateUsText, "Rate!"}};
    EXPECT_EQ(config.GetStringValueWithOverride(K::RateUsText, R::RateUsText), "Rate!");
    remote->active.clear();
    EXPECT_EQ(config.GetStringValueWithOverride(K::RateUsText, R::RateUsText), "Please rate us");
    EXPECT_EQ(config.GetStringValueWithOverride("no_such_key", "no_such_override"), "");
}

// Nothing is served here, so the answers rest on Init in SetUp having dropped whatever an earlier
// test put in the shared table.
TEST_F(GameConfigTest, BeforeAnyFetchTheDefaultsAnswer) {
    EXPECT_EQ(config.GetIntValue(K::InterstitialIntervalSeconds), 30);
    EXPECT_EQ(config.GetIntValue(K::StepbackConfigId), -1);
    EXPECT_EQ(config.GetStringValue(K::RateUsTitleText), "Like the game?");
    EXPECT_EQ(config.GetJsonObject<std::vector<int>>(K::AdIntervalDaysConfig), std::vector<int>{30});
    EXPECT_FALSE(config.GetBoolValue(K::EnableLTVPrediction));
}

TEST_F(GameConfigTest, TypedReadsAndTheirFallBacks) {
    // An integer must use up the whole text, with blanks around it and a sign allowed: " 7 " is 7,
    // "01x" is -1. A bool is true for the integer 1 alone, so "2" and "true" are both false.
    // 2147483648 is one past the largest int32_t, so it fails as an integer but holds as a double.
    // Empty text falls back without a log line.
    const struct {
        const char* text;
        int32_t asInt;
        bool asBool;
        double asDouble;
        bool logged;  // the value doesn't parse as an integer
    } cases[] = {
        {"1", 1, true, 1, false},      {"2", 2, false, 2, false},
        {"true", -1, false, -1, true}, {"01x", -1, false, -1, true},
        {" 7 ", 7, false, 7, false},   {"-3", -3, false, -3, false},
        {"", -1, false, -1, false},    {"2147483648", -1, false, 2147483648.0, true},
        {"1.5", -1, false, 1.5, true}, {"1,5", -1, false, -1, true},
        {"+4", 4, false, 4, false},    {"1e2", -1, false, 100, true},
    };
    for (const auto& c : cases) {
        Served({{"k", c.text}});
        // A new capture for each row keeps the exception count to this row's reads. A row such as
        // "1.5" is logged by the integer read even though its double read succeeds.
        engine::LogCapture capture;
        EXPECT_EQ(config.GetIntValue("k"), c.asInt) << c.text;
        EXPECT_EQ(config.GetBoolValue("k"), c.asBool) << c.text;
        EXPECT_DOUBLE_EQ(config.GetDoubleValue("k"), c.asDouble) << c.text;
        EXPECT_FLOAT_EQ(config.GetFloatValue("k"), static_cast<float>(c.asDouble)) << c.text;
        EXPECT_EQ(capture.Count(engine::LogChannel::Exception) > 0, c.logged) << c.text;
    }
    Served({{"list", "[1, 2]"}, {"bad", "[1,"}, {"huge", "[1, 3e57]"}, {"wide", "4294967296"}});
    EXPECT_EQ(config.GetJsonObject<std::vector<int>>("list"), (std::vector<int>{1, 2}));
    engine::LogCapture capture;
    EXPECT_EQ(config.GetJsonObject<std::vector<int>>("bad"), std::vector<int>{});
    // Numbers beyond an int are unreadable too, not converted undefinedly or wrapped.
    EXPECT_EQ(config.GetJsonObject<std::vector<int>>("huge"), std::vector<int>{});
    // 4294967296 is 2 to the power 32, so a wrapped int would be 0 as well. The exception count
    // below is what shows that the number was refused.
    EXPECT_EQ(config.GetJsonObject<int>("wide"), 0);
    // One each for "bad", "huge" and "wide"; the good list was read before the capture began.
    EXPECT_EQ(capture.Count(engine::LogChannel::Exception), 3u);
}

TEST_F(GameConfigTest, MissingKeysWarnOncePerRead) {
    engine::LogCapture capture;
    EXPECT_EQ(config.GetValue("nowhere"), "");
    EXPECT_TRUE(capture.Contains(engine::LogChannel::Warning,
                                 "Requested key nowhere was neither in Remote or defaults"));
    // An answer without data leaves the table null, not empty, and the warning for a missing key
    // is then worded differently.
    config.OnGetGameConfigSuccess(ConfigResponse{std::nullopt});  // an answer without "data"
    EXPECT_EQ(config.GetIntValue(K::RewardedGraceSeconds), 5) << "defaults still answer";
    EXPECT_EQ(config.GetIntValue("nowhere"), -1);
    EXPECT_TRUE(capture.Contains("Remote Data was null and requested key nowhere was not found in defaults"));
    // One for each read of "nowhere"; the read answered by a default adds none.
    EXPECT_EQ(capture.Count(engine::LogChannel::Warning), 2u);
}

TEST_F(GameConfigTest, ForcedLogLevelIsAppliedStoredAndLaterForgotten) {
    // SdkWorld starts every test at Debug, so without this line the check for Debug below would
    // pass even if the served flag did nothing.
    Log::Instance().SetLogLevel(LogLevel::Error);
    Served({{K::ForceLogLevel, "1"}, {K::LogLevel, "3"}});
    EXPECT_EQ(Log::Instance().GetLogLevel(), LogLevel::Debug) << "at once";
    // The served level 3 goes to storage, while the running threshold goes straight to Debug.
    EXPECT_EQ(EngineStorage::Instance().GetInt(Constants::ConfigLogLevel, -1), 3);

    Served({{K::ForceLogLevel, "0"}, {K::LogLevel, "0"}});
    EXPECT_FALSE(EngineStorage::Instance().HasKey(Constants::ConfigLogLevel));
    EXPECT_EQ(Log::Instance().GetLogLevel(), LogLevel::Debug) << "the current threshold stays";
    EXPECT_EQ(fetched, 2);
}

// ---- against the emulator ----

struct GameConfigFetchTest : pinwood_test::EmulatorSuite<GameConfigTest> {
    // A skipped test still runs TearDown, which works because it touches the shared config and
    // never the unset remote pointer. The settings are replaced before the base SetUp, so Init
    // already runs with the emulator's address.
    void SetUp() override {
        ResetEmulatorOrSkip();
        if (IsSkipped()) return;
        Settings::Override(pinwood_test::SettingsFor(Emulator().BaseUrl()));
        GameConfigTest::SetUp();
    }
};

TEST_F(GameConfigFetchTest, FetchSendsTheRequestRecordAndReplacesTheTable) {
    Emulator().Scenario(Json::parse(
        R"({"answers": {"GetGameConfig": {"data": {"interstitial_interval_seconds": "90", "new_key": "x"}}}})"));
    config.UserIdProvider = [] { return std::optional<std::string>("user-1"); };
    config.Fetch("ad-id-1");
    ASSERT_TRUE(world.StepUntil([&] { return fetched > 0; }));
    // The wait ends at the first event; the extra frames give a second one the chance to show.
    world.rt.StepFrames(3);
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(config.GetIntValue(K::InterstitialIntervalSeconds), 90);
    EXPECT_EQ(config.GetValue("new_key"), "x");

    const Json sent = Emulator().Requests("GetGameConfig").back()["request"];
    // This Json type keeps insertion order and compares by it, so the order of the keys is checked
    // along with their values.
    const Json expected = {{"advertising_id", "ad-id-1"},
                           {"app_bundle_id", "com.pinwood.test"},
                           {"os", "android"},
                           {"build_number", "42"},
                           {"app_bundle_version", "1.2.3"},
                           {"sdk_version", "3.1.0"},
                           {"device_id", world.device->deviceId},
                           {"game_id", "pinwood"},
                           {"user_id", "user-1"}};
    EXPECT_EQ(sent, expected) << sent.dump();
}

TEST_F(GameConfigFetchTest, EveryFailureStillRaisesFetchedExactlyOnce) {
    // A null fault leaves the service working. In the last two rows the exchange itself succeeds
    // and the exception comes from code called while the answer is handled.
    const struct {
        const char* name;
        Json fault;
        bool noUrl;
        bool throwingHandler;
        bool applyingThrows;  ///< a successful answer whose cross-promotion start throws
    } cases[] = {
        {"server error", Json{{"status", 500}, {"body", "down"}}, false, false, false},
        {"outage", Json{{"outage", true}}, false, false, false},
        {"undecryptable answer", Json{{"status", 200}, {"body", "bm90IGEgcGF5bG9hZA=="}}, false, false,
         false},
        {"no address", nullptr, true, false, false},
        {"handler throws", nullptr, false, true, false},
        {"applying the answer throws", nullptr, false, false, true},
    };
    for (const auto& c : cases) {
        Json scenario{{"faults", {{"config", c.fault}}}};
        if (c.applyingThrows)
            scenario["answers"] = {{"GetGameConfig", {{"data", {{K::UseCrossPromotion, true}}}}}};
        Emulator().Scenario(scenario);
        // Built afresh for each row, so the address cleared for "no address" is back in the next
        // one.
        Settings s = pinwood_test::SettingsFor(Emulator().BaseUrl());
        if (c.noUrl) s.ConfigServiceUrl.clear();
        Settings::Override(s);
        Served({{K::InterstitialIntervalSeconds, "77"}});
        // Served has just raised the event once, so the counter has to be reset after it and
        // before the fetch.
        fetched = 0;
        int started = 0;
        if (c.applyingThrows)
            config.CrossPromotionStarter = [&] {
                ++started;
                throw std::runtime_error("cross-promotion failed to start");
            };
        // Added after Served, so its exception can only hit the fetch. The counter from SetUp
        // stays registered beside it and must still run exactly once.
        const int token =
            c.throwingHandler ? config.GameConfigFetched.Add([] { throw std::runtime_error("x"); }) : 0;
        config.Fetch("ad");
        // The result is not checked here: on a timeout fetched stays 0, and the expectation below
        // reports it with the row's name.
        world.StepUntil([&] { return fetched > 0; }, 5);
        world.rt.StepFrames(5);
        EXPECT_EQ(fetched, 1) << c.name;
        // The two rows left out receive a good answer, which may replace the served 77.
        if (!c.throwingHandler && !c.applyingThrows) {
            EXPECT_EQ(config.GetIntValue(K::InterstitialIntervalSeconds), 77)
                << c.name << ": a failure changes nothing";
        }
        if (c.applyingThrows) {
            EXPECT_EQ(started, 1) << "the bare JSON true reads as on";
        }
        // The starter holds a reference to a counter local to this pass, so it must go before the
        // pass ends. The throwing handler goes too, or the next row's Served would trigger it.
        config.CrossPromotionStarter = nullptr;
        config.GameConfigFetched.Remove(token);
    }
}

TEST_F(GameConfigFetchTest, StepbackConfigIsRequestedAndCached) {
    Emulator().Scenario(Json::parse(R"({"answers": {"Stepback": {"error_code": 0, "banner_stepback": 3,
        "exclude_networks": ["a", "b"], "rewarded_average_cpm": 1.5}}})"));
    // The config instance is shared, so the cache is emptied first; a value found in it later must
    // come from this request.
    config.CachedStepbackConfig.reset();
    std::optional<StepbackConfig> got;
    config.GetStepbackConfig(
        "idfa-9", 12, [&](const StepbackConfig& c) { got = c; }, nullptr);
    ASSERT_TRUE(world.StepUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->BannerStepback, 3);
    EXPECT_EQ(got->ExcludeNetworks, (std::vector<std::string>{"a", "b"}));
    EXPECT_FLOAT_EQ(got->RewardedAverageCpm, 1.5f);
    ASSERT_TRUE(config.CachedStepbackConfig.has_value());
    EXPECT_EQ(config.CachedStepbackConfig->BannerStepback, 3);

    const Json sent = Emulator().Requests("Stepback").back()["request"];
    EXPECT_EQ(sent, (Json{{"idfa", "idfa-9"},
                          {"bundle_id", "com.pinwood.test"},
                          {"os", "android"},
                          {"app_version", "1.2.3"},
                          {"sdk_version", "3.1.0"},
                          {"device_id", world.device->deviceId},
                          {"version", "v3"},
                          {"config_id", 12}}))
        << sent.dump();
}

}  // namespace
}  // namespace vesk
