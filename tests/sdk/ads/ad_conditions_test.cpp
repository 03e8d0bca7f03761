// AdConditions: the grace period after a rewarded video that paid out, the interval since the last
// interstitial with the schedule that picks it, and the block after lost levels. Each run is a
// headless runtime on a manual clock, with a fake wall clock, fake remote config, and the analytics
// facade over a stored user record when a case needs counters.

#include "sdk/ads/ad_conditions.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/fakes.h"
#include "sdk/analytics/analytics_server.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace vesk::ads {
namespace {

using analytics::AdUnitType;
using analytics::LevelStatus;
using analytics::UserData;
using analytics::VeskAnalytics;
using K = GlobalConfigKeys;
using R = RemoteConfigGlobalConfigKeys;
using Values = std::map<std::string, std::string>;

// Milliseconds in a day, 24 x 60 x 60 x 1000, the unit that turns a first-touch stamp into whole
// days.
constexpr int64_t kDay = 86'400'000;

// The fake wall clock in Unix milliseconds. It hands out a reference to one function-local static,
// so SetUp can assign to it and the time source, a lambda without captures, reads the same
// variable. It is separate from the runtime's manual clock: the days schedule is measured against
// this one, the grace and the interval against the other.
int64_t& WallNow() {
    static int64_t now = 0;
    return now;
}

// Builds the whole log line, with level, tag and operation, so an expectation built on it pins the
// debug level and the reporting method as well as the text.
std::string Line(const char* operation, const std::string& message) {
    return std::string("[DEBUG]Vesk/") + operation + ": " + message;
}

// Each case builds its own run through StartRun, then feeds configuration, overrides and the
// stored user record before asking AdConditions. The expectations read both the answer and the
// log, because several different reasons lead to the same false or to the same interval.
class AdConditionsTest : public ::testing::Test {
  protected:
    // Midnight UTC, 20446 whole days after the Unix epoch. The days cases place their first touch
    // relative to this moment.
    static constexpr int64_t kStart = 1766534400000;  // 2025-12-24 00:00 UTC

    // Sets up the services before StartRun, which depends on that order: it clears the overrides
    // through `remote`, so the fake remote config must exist by then.
    void SetUp() override {
        dataDir = pinwood_test::FreshDir("sdk_ads", pinwood_test::CurrentTestName()).string();
        WallNow() = kStart;
        SetUnixMillisSource([] { return WallNow(); });
        Settings::Override(Settings{});
        platform::InstallDevice(std::make_unique<platform::FakeDeviceInfo>());
        platform::InstallNetwork(std::make_unique<platform::FakeReachability>());
        // The raw pointer is taken before the move, since ownership passes to the platform and the
        // unique_ptr is empty afterwards. The tests need it to edit the overrides while the
        // service is installed.
        auto fakeRemote = std::make_unique<platform::FakeRemoteConfig>();
        remote = fakeRemote.get();
        platform::InstallRemoteConfig(std::move(fakeRemote));
        platform::InstallMobileAnalytics(std::make_unique<platform::RecordingMobileAnalytics>());
        platform::InstallPushMessaging(std::make_unique<platform::FakePushMessaging>());
        VeskAnalytics::SetTransportFactory(
            [](int32_t) { return std::make_unique<analytics::AnalyticsServerDefaultImpl>(); });
        Log::Instance().SetLogLevel(LogLevel::Debug);
        engine::Debug::SetStderrEnabled(false);
        StartRun();
    }

    // The runtime goes first, while the services are still installed, and the fakes are then taken
    // out in the reverse of their order in SetUp. Settings, time source and log level are
    // process-wide, so they are put back for the tests that follow.
    void TearDown() override {
        rt.reset();
        VeskAnalytics::SetTransportFactory(nullptr);
        platform::InstallPushMessaging(nullptr);
        platform::InstallMobileAnalytics(nullptr);
        platform::InstallRemoteConfig(nullptr);
        platform::InstallNetwork(nullptr);
        platform::InstallDevice(nullptr);
        Settings::Reset();
        SetUnixMillisSource(nullptr);
        Log::Instance().SetLogLevel(LogLevel::Error);
        engine::Debug::SetStderrEnabled(true);
    }

    /// A fresh process run: the clock at start-up, the configuration at its defaults, no remote
    /// overrides, no analytics facade yet.
    void StartRun() {
        // The old runtime is dropped before the next one is built. Assigning straight over it
        // would construct the second while the first was still alive.
        rt.reset();
        engine::ApplicationInfo app;
        // The directory stays the same for every run within one test, so a case that depends on a
        // stored user record writes its own instead of counting on an empty store.
        app.dataDirectory = dataDir;
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(), app);
        VeskGameConfig::Instance().Init();
        remote->active.clear();
    }

    /// The frame at `seconds` of real time since start-up.
    void At(double seconds) {
        // Sets an absolute time, not a step forward, so the cases of a run list their times in
        // ascending order.
        rt->GetManualClock()->Set(seconds);
        rt->Step();
    }

    /// The configuration service answers with these values.
    static void Configure(Values values) {
        VeskGameConfig::Instance().OnGetGameConfigSuccess(ConfigResponse{std::move(values)});
    }
    /// The remote-config service holds these values.
    void Override(Values values) {
        // Adds to the overrides already there, or replaces those with the same key. Earlier ones
        // stay in force until StartRun clears them.
        for (auto& [key, value] : values) remote->active[key] = value;
    }

    /// The analytics facade woken over this stored user record (no session counted on top).
    static VeskAnalytics& FacadeWith(const UserData& user) {
        // The record has to be in storage before Instance() is called, because the facade takes up
        // its user data when it wakes. Writing it afterwards would leave the counters of the case
        // unseen.
        EngineStorage::Instance().SetString(Constants::AnalyticsData, engine::Json(user).dump());
        return *VeskAnalytics::Instance();
    }
    /// The facade after Init, so that it counts this session's impressions.
    static VeskAnalytics& StartedFacade(const UserData& user = {}) {
        // Without an argument the record is a default UserData. The cases that count impressions
        // or lost levels within the session go through here, while those that need the stored
        // counters untouched stop at FacadeWith.
        VeskAnalytics& facade = FacadeWith(user);
        facade.Init();
        return facade;
    }

    std::string dataDir;
    std::unique_ptr<engine::Runtime> rt;
    platform::FakeRemoteConfig* remote = nullptr;
};

// Both stamps start at 0, so start-up counts as the last interstitial and the last paid video. The
// grace is checked first: at 0 s both waits apply, but the grace is the one logged. The two ends
// differ: the grace is over at exactly 5 s, while the interval must be exceeded, so 30 s still
// fails with 0 left. At 5 s the log shows 30 - 5 = 25.
TEST_F(AdConditionsTest, WithDefaultsTheFirstFiveSecondsAreGraceAndTheFirstThirtyTheInterval) {
    const struct {
        double at;
        bool met;
        std::string outcome;
    } cases[] = {
        {0.0, false, "Rewarded Grace: 5/5 seconds left"},
        {4.75, false, "Rewarded Grace: 0.25/5 seconds left"},
        {5.0, false, "Inter Interval: 25/30 seconds left"},  // the grace ends at 5 s sharp
        {29.75, false, "Inter Interval: 0.25/30 seconds left"},
        {30.0, false, "Inter Interval: 0/30 seconds left"},  // the interval's end still waits
        {30.25, true, "Ad conditions pass"},
    };
    // One object serves all the times, and the checks themselves move no stamp; otherwise the
    // later rows would start a new wait.
    AdConditions conditions;
    // The times are multiples of a quarter second, which a double holds exactly, so the remaining
    // seconds print as 0.25 without rounding noise.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        At(c.at);
        engine::LogCapture log;
        EXPECT_EQ(conditions.AreConditionsMet(), c.met);
        EXPECT_TRUE(log.Contains(Line("AreConditionsMet", c.outcome)));
    }
    engine::LogCapture log;
    // The clock still stands at 30.25 s from the last row. The line lists the inputs of the
    // decision, among them -1, the default that turns the lost-levels limit off.
    conditions.AreConditionsMet();
    EXPECT_TRUE(log.Contains(Line("AreConditionsMet",
                                  "Checking Ad Conditions: Interval: 30 Now: 30.25 Last Interstitial Time: 0 "
                                  "Last Rewarded Time: 0 PreventInterOnLostLevel: -1")));
}

// At 100 s the start-up grace and interval are long over, so a later block can come from the new
// stamp alone. An interstitial leaves the rewarded stamp at 0 and blocks through 130 s, passing at
// 130.25. A paid video blocks until 105 s and leaves the interstitial stamp alone. An unpaid one
// writes no stamp, and the next check passes.
TEST_F(AdConditionsTest, AnInterstitialRestartsTheIntervalAndOnlyAPaidRewardedVideoStartsTheGrace) {
    enum class Shown { Interstitial, PaidRewarded, UnpaidRewarded };
    const struct {
        const char* what;
        Shown shown;  // at 100 s
        // A part of the line that lists the inputs. It is looked for at each time, which shows
        // that checking leaves the stamps as they were.
        std::string stamps;
        std::vector<std::pair<double, bool>> checks;  // time, conditions met
    } cases[] = {
        {"interstitial",
         Shown::Interstitial,
         "Last Interstitial Time: 100 Last Rewarded Time: 0",
         {{100.25, false}, {129.75, false}, {130.0, false}, {130.25, true}}},
        {"rewarded video with its reward",
         Shown::PaidRewarded,
         "Last Interstitial Time: 0 Last Rewarded Time: 100",
         {{100.25, false}, {104.75, false}, {105.0, true}}},
        {"rewarded video closed without reward",
         Shown::UnpaidRewarded,
         "Last Interstitial Time: 0 Last Rewarded Time: 0",
         {{100.25, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartRun();
        // Built anew in each case, so the stamps of the case before are gone.
        AdConditions conditions;
        At(100.0);
        if (c.shown == Shown::Interstitial)
            conditions.InterstitialDisplayed();
        else
            conditions.RewardedVideoDisplayed(c.shown == Shown::PaidRewarded);
        for (const auto& [at, met] : c.checks) {
            At(at);
            engine::LogCapture log;
            EXPECT_EQ(conditions.AreConditionsMet(), met) << "at " << at;
            EXPECT_TRUE(log.Contains(c.stamps));
        }
    }
}

// The index is (now - first touch) / 86,400,000, rounded down and held at the last entry. A first
// touch 86,399,999 ms ago is day 0 and gives 60; one of 86,400,000 ms is day 1 and gives 30; day
// 40 also gives 30. A first touch at or after now skips the count, logs nothing and takes the
// first entry.
TEST_F(AdConditionsTest, TheDaysScheduleIsIndexedByWholeDaysSinceTheFirstTouch) {
    const struct {
        const char* what;
        const char* schedule;
        int64_t firstTouch;  // Unix ms; now is kStart
        int32_t expected;
        // A null here is checked too: the log must then hold no "TimeBased" line at all. The
        // start-of-time row expects 9223372036854775807 / 86,400,000 = 106751991167, so the
        // difference stops at the largest int64 instead of wrapping. That count does not fit 32
        // bits and would turn negative if cut down, so the index has to be held to the last entry
        // before any narrowing.
        const char* daysLine;  // null: no days are counted
    } cases[] = {
        {"first touch now", "[60, 30]", kStart, 60, nullptr},
        {"a millisecond after", "[60, 30]", kStart - 1, 60, "TimeBased: Days since first_open: 0"},
        {"end of the install day", "[60, 30]", kStart - kDay + 1, 60, "TimeBased: Days since first_open: 0"},
        {"the next day", "[60, 30]", kStart - kDay, 30, "TimeBased: Days since first_open: 1"},
        {"forty days on", "[60, 30]", kStart - 40 * kDay, 30, "TimeBased: Days since first_open: 40"},
        {"first touch in the future", "[60, 30]", kStart + 5 * 3'600'000, 60, nullptr},
        {"each day its own entry", "[60, 45, 30]", kStart - kDay - 1, 45,
         "TimeBased: Days since first_open: 1"},
        {"a record from the start of time", "[60, 30]", std::numeric_limits<int64_t>::min(), 30,
         "TimeBased: Days since first_open: 106751991167"},
        {"a record from the end of time", "[60, 30]", std::numeric_limits<int64_t>::max(), 60, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartRun();
        // Kind 1 selects the days schedule. Numbers and arrays alike travel as text in the
        // configuration.
        Configure({{K::AdIntervalConfigId, "1"}, {K::AdIntervalDaysConfig, c.schedule}});
        UserData user;
        user.FirstTouchTimestamp = c.firstTouch;
        // The facade is woken without Init, so the stored first touch is what the schedule sees.
        FacadeWith(user);
        engine::LogCapture log;
        EXPECT_EQ(AdConditions().GetCurrentAdInterval(), c.expected);
        if (c.daysLine)
            EXPECT_TRUE(log.Contains(Line("GetCurrentAdInterval", c.daysLine)));
        else
            EXPECT_FALSE(log.Contains("TimeBased"));
    }
}

// Two index rules are in play. Sessions count from one, so the index is count - 1 and not below 0:
// no session and the first session both give 60, the second gives 45. Interstitials count from
// zero and index directly: none gives 90, one gives 60. Past the end both stay at the last entry,
// as the ninth session and seven interstitials show.
TEST_F(AdConditionsTest, TheSessionsScheduleStartsWithTheFirstSessionAndTheAdsSchedulesBeforeTheFirstAd) {
    const struct {
        const char* what;
        int32_t kind;
        int32_t count;  // sessions, lifetime interstitials, or this session's interstitials
        int32_t expected;
    } cases[] = {
        {"no session counted", 2, 0, 60},
        {"first session", 2, 1, 60},
        {"second session", 2, 2, 45},
        {"third session", 2, 3, 30},
        {"ninth session", 2, 9, 30},
        {"no interstitial ever", 3, 0, 90},
        {"one interstitial ever", 3, 1, 60},
        {"two interstitials ever", 3, 2, 30},
        {"seven interstitials ever", 3, 7, 30},
        {"no interstitial this session", 4, 0, 90},
        {"one interstitial this session", 4, 1, 60},
        {"two interstitials this session", 4, 2, 30},
        {"four interstitials this session", 4, 4, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartRun();
        // All the schedules are present in every case, so the kind alone decides which one is
        // read.
        Configure({{K::AdIntervalConfigId, std::to_string(c.kind)},
                   {K::AdIntervalSessionsConfig, "[60, 45, 30]"},
                   {K::AdIntervalAdsConfig, "[90, 60, 30]"},
                   {K::AdIntervalSessionAdsConfig, "[90, 60, 30]"}});
        UserData user;
        std::string line;
        if (c.kind == 2) {
            user.AmountSession = c.count;
            // The counter that is not under test is set to 5, past the end of the schedules.
            // Reading it by mistake would give 30 where the first rows expect 60.
            user.AmountInterstitialImpressions = 5;
            FacadeWith(user);
            line = Format("SessionBased: Number of Sessions: {0}", c.count);
        } else if (c.kind == 3) {
            user.AmountSession = 5;
            // Here the session count is the decoy, by the same reasoning.
            user.AmountInterstitialImpressions = c.count;
            FacadeWith(user);
            line = Format("AdsBased: Number of inters: {0}", c.count);
        } else {
            // Earlier sessions' interstitials do not count.
            user.AmountSession = 5;
            user.AmountInterstitialImpressions = 5;
            // The impressions have to go through a started facade, since this count belongs to the
            // session and is not a field the test can put into the record. The stored 5 would give
            // 30 at once if it leaked into the session's count.
            VeskAnalytics& facade = StartedFacade(user);
            for (int i = 0; i < c.count; ++i) facade.OnImpression(AdUnitType::Interstitial);
            line = Format("SessionAdBased: Number of inters: {0}", c.count);
        }
        engine::LogCapture log;
        EXPECT_EQ(AdConditions().GetCurrentAdInterval(), c.expected);
        EXPECT_TRUE(log.Contains(Line("GetCurrentAdInterval", line)));
    }
}

// A schedule is taken whole or not at all: [30, "45"] gives the fallback, not its readable 30. The
// fallback is 42 rather than the default 30, so a pass shows that the configured value was read.
// Empty text and kinds without a schedule are ordinary states and stay silent; text that is there
// but cannot be used is logged with its reason.
TEST_F(AdConditionsTest, AScheduleThatDoesNotReadOrAKindWithoutOneGivesTheFallbackInterval) {
    const struct {
        const char* what;
        const char* kind;
        // Sharing one text lets the kind column choose which reader meets it. 4294967296 is 2^32,
        // which would become 0 if it were cut to 32 bits, so the range has to be checked before
        // the conversion.
        const char* schedule;  // under every schedule key
        const char* logged;    // the reason logged; null: nothing to report
    } cases[] = {
        {"empty array", "1", "[]", "The interval schedule [] of ad_interval_days_config has no entry"},
        {"not JSON", "1", "nonsense", "parse error"},
        {"empty text", "1", "", nullptr},
        {"a text entry", "2", "[30, \"45\"]", "holds \"45\", not a whole number of seconds"},
        {"a fractional entry", "3", "[1.5]", "holds 1.5, not a whole number of seconds"},
        {"an entry past 32 bits", "4", "[4294967296]", "holds 4294967296, not a whole number of seconds"},
        {"an object", "2", "{\"a\": 30}", "is not a JSON array"},
        {"null", "3", "null", "is not a JSON array"},
        {"kind 0", "0", "[15]", nullptr},
        {"kind 5", "5", "[15]", nullptr},
        {"kind -1", "-1", "[15]", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartRun();
        Configure({{K::InterstitialIntervalSeconds, "42"},
                   {K::AdIntervalConfigId, c.kind},
                   {K::AdIntervalDaysConfig, c.schedule},
                   {K::AdIntervalSessionsConfig, c.schedule},
                   {K::AdIntervalAdsConfig, c.schedule},
                   {K::AdIntervalSessionAdsConfig, c.schedule}});
        StartedFacade();
        engine::LogCapture log;
        // Starts at 0, so if the call threw, the comparison with 42 would fail as well. The parse
        // error of "nonsense" must be handled inside and end as a log line.
        int32_t interval = 0;
        EXPECT_NO_THROW(interval = AdConditions().GetCurrentAdInterval());
        EXPECT_EQ(interval, 42);
        if (c.logged) {
            EXPECT_TRUE(log.Contains("[DEBUG]Vesk/GetCurrentAdInterval: ")) << "the reason is a debug line";
            EXPECT_TRUE(log.Contains(c.logged));
        } else {
            // Looks for the bare operation name, so any line from that method would fail the case.
            EXPECT_FALSE(log.Contains("GetCurrentAdInterval")) << "nothing went wrong";
        }
    }
}

// Each setting has a configuration key (K) and a remote-config key (R), and a non-empty value
// under R wins. An empty one counts as absent, so 42 stays. The schedules here have a single
// entry, which makes the index irrelevant: whatever the counters say, it ends at that entry. The
// overrides 15 to 18 differ from one another, so a mixed-up key shows.
TEST_F(AdConditionsTest, TheOverrideKeyWinsOverTheConfigurationKey) {
    const struct {
        const char* what;
        Values configured;
        Values overridden;
        int32_t expected;
    } cases[] = {
        {"fallback interval",
         {{K::InterstitialIntervalSeconds, "42"}},
         {{R::InterstitialIntervalSeconds, "20"}},
         20},
        {"empty override",
         {{K::InterstitialIntervalSeconds, "42"}},
         {{R::InterstitialIntervalSeconds, ""}},
         42},
        {"schedule kind",
         {{K::AdIntervalConfigId, "0"}, {K::AdIntervalAdsConfig, "[90]"}},
         {{R::AdIntervalConfigId, "3"}},
         90},
        {"schedule",
         {{K::AdIntervalConfigId, "3"}, {K::AdIntervalAdsConfig, "[90]"}},
         {{R::AdIntervalAdsConfig, "[15]"}},
         15},
        {"days schedule",
         {{K::AdIntervalConfigId, "1"}, {K::AdIntervalDaysConfig, "[90]"}},
         {{R::AdIntervalDaysConfig, "[16]"}},
         16},
        {"sessions schedule",
         {{K::AdIntervalConfigId, "2"}, {K::AdIntervalSessionsConfig, "[90]"}},
         {{R::AdIntervalSessionsConfig, "[17]"}},
         17},
        {"session-ads schedule",
         {{K::AdIntervalConfigId, "4"}, {K::AdIntervalSessionAdsConfig, "[90]"}},
         {{R::AdIntervalSessionAdsConfig, "[18]"}},
         18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartRun();
        Configure(c.configured);
        Override(c.overridden);
        StartedFacade();
        EXPECT_EQ(AdConditions().GetCurrentAdInterval(), c.expected);
    }

    // The grace and the lost-levels limit.
    StartRun();
    Configure({{K::RewardedGraceSeconds, "50"}, {K::AdPreventInterstitialOnLostLevels, "-1"}});
    Override({{R::RewardedGraceSeconds, "2"}});
    StartedFacade();
    AdConditions conditions;
    At(100.0);
    conditions.RewardedVideoDisplayed(true);
    // 2.25 s after the paid video the overridden grace of 2 s is over, while the configured 50 s
    // would still block. The interval plays no part, as the last interstitial stamp is 0 and
    // 102.25 s is well past 30.
    At(102.25);
    EXPECT_TRUE(conditions.AreConditionsMet()) << "a grace of 2 s, not 50";
    // Set while the same AdConditions object is alive: the limit is read at every check and not
    // kept from construction. The clock has not moved either, so the new limit alone turns the
    // answer from true to false.
    Override({{R::AdPreventInterstitialOnLostLevels, "0"}});
    engine::LogCapture log;
    EXPECT_FALSE(conditions.AreConditionsMet()) << "a limit of 0 blocks";
    EXPECT_TRUE(log.Contains("PreventInterOnLostLevel: 0"));
}

// The session is blocked once lost >= limit: with a limit of 3, two losses pass and three block. A
// negative limit has to be handled before that comparison, since 0 >= -1 would otherwise block
// everyone. A limit of 0 blocks without a single loss, as 0 >= 0.
TEST_F(AdConditionsTest, TheLostLevelsLimitBlocksOnceTheSessionHasLostThatMany) {
    const struct {
        int32_t limit;
        int lost;
        bool met;
    } cases[] = {
        {-1, 0, true}, {-1, 1, true}, {-1, 8, true},  // off
        {3, 0, true},  {3, 2, true},  {3, 3, false}, {3, 4, false},
        {1, 0, true},  {1, 1, false}, {0, 0, false},  // 0 blocks every interstitial
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("limit {0}, lost {1}", c.limit, c.lost));
        StartRun();
        Configure({{K::AdPreventInterstitialOnLostLevels, std::to_string(c.limit)}});
        VeskAnalytics& facade = StartedFacade();
        // A loss reaches the counter through the facade's own level events, a start and then a
        // fail, each with a new level number.
        for (int level = 1; level <= c.lost; ++level) {
            facade.LogLevelEvent(level, LevelStatus::Start);
            facade.LogLevelEvent(level, LevelStatus::Fail);
        }
        // 31 s is past both the 5 s grace and the 30 s interval, leaving the limit as the only
        // thing that can block. The object built below still counts from 0 s, not from its own
        // construction, or it would report the grace.
        At(31.0);
        engine::LogCapture log;
        EXPECT_EQ(AdConditions().AreConditionsMet(), c.met);
        if (!c.met) {
            EXPECT_TRUE(log.Contains(Line(
                "AreConditionsMet",
                Format("Lost too many levels! SessionFailedLevelCount: {0} Config: {1}", c.lost, c.limit))));
        }
    }
}

// No facade is woken here, so every count is taken as 0 and each schedule gives its first entry,
// 60 or 90. The limits follow the usual rule: 0 losses are below a limit of 1 and pass, but reach
// a limit of 0 and block.
TEST_F(AdConditionsTest, WithoutTheAnalyticsFacadeTheCountersReadZero) {
    const struct {
        int32_t kind;
        int32_t expected;
    } cases[] = {{2, 60}, {3, 90}, {4, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Configure({{K::AdIntervalConfigId, std::to_string(c.kind)},
                   {K::AdIntervalSessionsConfig, "[60, 45, 30]"},
                   {K::AdIntervalAdsConfig, "[90, 60, 30]"},
                   {K::AdIntervalSessionAdsConfig, "[90, 60, 30]"}});
        EXPECT_EQ(AdConditions().GetCurrentAdInterval(), c.expected);
    }
    At(31.0);
    Configure({{K::AdPreventInterstitialOnLostLevels, "1"}});
    EXPECT_TRUE(AdConditions().AreConditionsMet()) << "no level lost";
    Configure({{K::AdPreventInterstitialOnLostLevels, "0"}});
    EXPECT_FALSE(AdConditions().AreConditionsMet());
    // NullableInstance looks without creating. Instance() would wake a facade and defeat the
    // check, which is also why AdConditions must not call it when it merely reads a counter.
    EXPECT_EQ(VeskAnalytics::NullableInstance(), nullptr) << "checking made no facade";
}

}  // namespace
}  // namespace vesk::ads
