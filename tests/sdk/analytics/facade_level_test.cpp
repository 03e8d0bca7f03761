// Level events: the duration is the time since the level's start less the last background
// stretch, and each result moves the play counters the ads and the rate-us prompt read.

#include <gtest/gtest.h>

#include <variant>

#include "facade_fixture.h"
#include "sdk/analytics/events/events.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"

namespace vesk::analytics {
namespace {

using pinwood_test::FacadeFixture;

TEST_F(FacadeFixture, ALevelsDurationLeavesOutTheLastBackgroundStretch) {
    // A script of one level: background stretches (start, end) in ms after the level's start,
    // then the result at `endMs`.
    struct Stretch {
        int64_t from, to;
    };
    struct Case {
        const char* what;
        std::vector<Stretch> stretches;
        int64_t endMs;
        LevelStatus result;
        const char* duration;
    };
    const std::vector<Case> cases = {
        {"no pause", {}, 45000, LevelStatus::Fail, "45"},
        {"30 s paused inside 90 s", {{20000, 50000}}, 90000, LevelStatus::Success, "60"},
        {"10 s then 20 s: only the last one counts",
         {{10000, 20000}, {40000, 60000}},
         100000,
         LevelStatus::Success,
         "80"},
        {"20 s then 10 s: only the last one counts",
         {{10000, 30000}, {40000, 50000}},
         100000,
         LevelStatus::Fail,
         "90"},
        {"fractions of a second", {{250, 1000}}, 2500, LevelStatus::Success, "1.75"},
    };
    {
        VeskAnalytics& facade = Started();
        Advance(5000);
        facade.LogLevelEvent(7, LevelStatus::Fail);  // no start before it: no duration to tell
        EXPECT_EQ(DataOf(transport->Last(), "duration"), "0");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartRun();
        VeskAnalytics& facade = Started();
        // A stretch before the level belongs to no level.
        rt->SetApplicationPaused(true);
        Advance(15000);
        rt->SetApplicationPaused(false);

        facade.LogLevelEvent(7, LevelStatus::Start);
        EXPECT_EQ(DataOf(transport->Last(), "duration"), "0");
        int64_t at = 0;
        for (const Stretch& s : c.stretches) {
            Advance(s.from - at);
            rt->SetApplicationPaused(true);
            Advance(s.to - s.from);
            rt->SetApplicationPaused(false);
            at = s.to;
        }
        Advance(c.endMs - at);
        facade.LogLevelEvent(7, c.result);

        EXPECT_EQ(transport->Last().EventType(), "level_event");
        EXPECT_EQ(DataOf(transport->Last(), "duration"), c.duration);
        EXPECT_EQ(DataOf(transport->Last(), "status"), std::to_string(static_cast<int>(c.result)));
        EXPECT_EQ(MobileParam("duration"), platform::AnalyticsParameter::Value(std::stod(c.duration)));
    }
}

TEST_F(FacadeFixture, EachLevelResultMovesItsCounters) {
    VeskAnalytics& facade = Started();
    struct Step {
        LevelStatus status;
        int playCount, successfulLevels, sessionCompleted, sessionFailed;
    };
    const std::vector<Step> steps = {
        {LevelStatus::Start, 0, 0, 0, 0},           // a start counts nothing
        {LevelStatus::Fail, 1, 0, 0, 1},            // a loss is a play, not a win
        {LevelStatus::Fail, 2, 0, 0, 2},            //
        {LevelStatus::Start, 2, 0, 0, 2},           //
        {LevelStatus::Success, 3, 1, 1, 0},         // a win counts both and clears the losses
        {LevelStatus::Success, 4, 2, 2, 0},         //
        {static_cast<LevelStatus>(9), 4, 2, 2, 0},  // not a status: no counter moves
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        Advance(5000);
        facade.LogLevelEvent(std::string("level_") + std::to_string(i), s.status,
                             {{"piece_count", int32_t{4}}});

        EXPECT_EQ(facade.UserData()->PlayCount, s.playCount);
        EXPECT_EQ(facade.UserData()->SuccessfulLevels, s.successfulLevels);
        EXPECT_EQ(facade.SessionCompletedLevelCount(), s.sessionCompleted);
        EXPECT_EQ(facade.SessionCurrentFailedLevelCount(), s.sessionFailed);
        const UserData stored =
            Json::parse(EngineStorage::Instance().GetString(Constants::AnalyticsData)).get<UserData>();
        EXPECT_EQ(stored.PlayCount, s.playCount);
        EXPECT_EQ(stored.SuccessfulLevels, s.successfulLevels);

        // The event and the mobile analytics both carry the play count after this result.
        const EventBase& e = transport->Last();
        EXPECT_EQ(DataOf(e, "level"), "level_" + std::to_string(i));
        EXPECT_EQ(DataOf(e, "progress"), std::to_string(s.playCount));
        EXPECT_EQ(DataOf(e, "play_count"), std::to_string(s.playCount));
        EXPECT_EQ(DataOf(e, "piece_count"), "4");
        EXPECT_EQ(MobileParam("progress"), platform::AnalyticsParameter::Value(int64_t{s.playCount}));
        EXPECT_EQ(MobileParam("level"), platform::AnalyticsParameter::Value("level_" + std::to_string(i)));
        EXPECT_EQ(MobileParam("piece_count"), platform::AnalyticsParameter::Value(int64_t{4}));
    }
}

TEST_F(FacadeFixture, TheGamesFiveArgumentFormReportsLikeTheShortOne) {
    VeskAnalytics& facade = Started();
    facade.LogLevelEvent(99, 12, LevelStatus::Start, 0.0, {});
    Advance(42000);
    // The game's own progress (99) and timer (3.5 s) do not reach the event.
    facade.LogLevelEvent(99, 12, LevelStatus::Success, 3.5, {{"move_count", int32_t{17}}});

    const EventBase& e = transport->Last();
    EXPECT_EQ(DataOf(e, "level"), "12");
    EXPECT_EQ(DataOf(e, "duration"), "42");
    EXPECT_EQ(DataOf(e, "progress"), "1");
    EXPECT_EQ(DataOf(e, "move_count"), "17");
    EXPECT_EQ(MobileParam("level"), platform::AnalyticsParameter::Value(int64_t{12}));
    EXPECT_EQ(MobileParam("progress"), platform::AnalyticsParameter::Value(int64_t{1}));
}

TEST_F(FacadeFixture, ALevelEventRunsTheLifetimeValueTriggerAfterReporting) {
    VeskAnalytics& facade = Started();
    std::vector<size_t> sentWhenTriggered;
    facade.LTVLevelEventTrigger = [&] { sentWhenTriggered.push_back(transport->sent.size()); };
    facade.LogLevelEvent(1, LevelStatus::Start);
    facade.LogGenericEvent("not_a_level");
    facade.LogLevelEvent(1, LevelStatus::Fail);
    EXPECT_EQ(sentWhenTriggered, (std::vector<size_t>{3, 5}));  // each right after its level event
}

}  // namespace
}  // namespace vesk::analytics
