// Sessions: a process run is one session, counted once in Init; the user record lives across
// runs; a new app version reports one update; Init picks the transport; a stored record that
// does not read is kept aside instead of being lost or taking the facade down.

#include <gtest/gtest.h>

#include <algorithm>

#include "facade_fixture.h"
#include "sdk/analytics/analytics_server_grpc.h"
#include "sdk/analytics/analytics_server_http.h"
#include "sdk/analytics/events/events.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"

namespace vesk::analytics {
namespace {

using pinwood_test::FacadeFixture;
using Strings = std::vector<std::string>;

// Takes the facade through simulated process runs and checks both the events it hands to the
// recording transport and the records it leaves in EngineStorage. StartRun begins a run, Facade
// gives the object before Init and Started gives it after Init; StoredUser parses the saved record
// so that it can be compared with the one in memory. Storage outlives StartRun, which is how a
// second run finds the first one's user. Cases that must not see each other's state therefore set
// or delete keys, or move to another data directory.
UserData StoredUser() {
    return Json::parse(EngineStorage::Instance().GetString(Constants::AnalyticsData)).get<UserData>();
}

TEST_F(FacadeFixture, TheFirstRunOpensThenStartsSessionOneAndTheSecondStartsSessionTwo) {
    engine::LogCapture log;
    VeskAnalytics& first = Facade();
    ASSERT_TRUE(first.IsFirstSession());
    ASSERT_NE(first.UserData(), nullptr);
    EXPECT_EQ(first.UserData()->AmountSession, 1);
    EXPECT_EQ(first.UserData()->FirstTouchTimestamp, kStart);
    EXPECT_EQ(first.UserData()->UserId->size(), 36u);
    // Copied because they are compared after StartRun, when `first` belongs to a run that is over.
    const std::string userId = *first.UserData()->UserId;
    const int64_t firstSession = first.GetSessionId();

    // The record says session 1 before Init, so the first Init must not count again; StoredUser
    // still has 1 below. The second call must send nothing, or the list of two events would grow.
    first.Init();
    first.Init();  // once per process
    EXPECT_EQ(transport->Types(), (Strings{"first_open", "session_start"}));
    EXPECT_EQ(DataOf(*transport->sent[0], "first_open_time"), std::to_string(kStart));
    EXPECT_EQ(DataOf(*transport->sent[1], "session_id"), std::to_string(firstSession));
    EXPECT_EQ(DataOf(*transport->sent[1], "session_number"), "1");
    EXPECT_EQ(StoredUser().AmountSession, 1);
    EXPECT_TRUE(log.Contains("[INFO]Vesk/Init: Initializing Analytics. IsFirstSession: True Sessions: 1"));
    EXPECT_TRUE(log.Contains("[INFO]Vesk/Init: User ID: " + userId));

    // The clock moves on between the runs, so a FirstTouchTimestamp still equal to kStart shows
    // that it was read back and not taken anew.
    Advance(60000);
    StartRun();
    log.Clear();
    VeskAnalytics& second = Started();
    EXPECT_FALSE(second.IsFirstSession());
    EXPECT_EQ(transport->Types(), (Strings{"session_start"}));
    EXPECT_EQ(DataOf(transport->Last(), "session_number"), "2");
    EXPECT_NE(DataOf(transport->Last(), "session_id"), std::to_string(firstSession));
    EXPECT_EQ(*second.UserData()->UserId, userId);
    EXPECT_EQ(second.UserData()->FirstTouchTimestamp, kStart);
    EXPECT_EQ(StoredUser().AmountSession, 2);
    EXPECT_TRUE(log.Contains("IsFirstSession: False Sessions: 1"));  // logged before the count
    // Every event of the run carries the run's session.
    EXPECT_EQ(*transport->Last().Property("session_id"), std::to_string(second.GetSessionId()));
    EXPECT_EQ(*transport->Last().Property("session_number"), "2");
}

// Versions are compared for difference, not order: going from 2.0.0 back to 1.9.9 is an update
// too. An app_update goes out ahead of the run's other events.
TEST_F(FacadeFixture, ANewAppVersionReportsOneUpdateAndAFreshInstallNone) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        std::string current;
        bool update;
    };
    const std::vector<Case> cases = {
        {"fresh install", std::nullopt, "1.2.3", false},
        {"same version", "1.2.3", "1.2.3", false},
        {"new version", "1.2.3", "1.3.0", true},
        {"older version", "2.0.0", "1.9.9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartRun();
        // Each case leaves its own version in the shared storage, so the key is set or deleted
        // here; otherwise the result would depend on the order of the cases.
        if (c.stored)
            EngineStorage::Instance().SetString(Constants::AppVersion, *c.stored);
        else
            EngineStorage::Instance().Delete(Constants::AppVersion);
        // Has to be in place before Started, which does the comparing.
        device->appVersion = c.current;
        Started();

        const Strings types = transport->Types();
        EXPECT_EQ(std::count(types.begin(), types.end(), "app_update"), c.update ? 1 : 0);
        if (c.update) {
            EXPECT_EQ(transport->sent[0]->EventType(), "app_update");
            // The cases that expect an update all have a stored version, so the optional holds a
            // value here.
            EXPECT_EQ(DataOf(*transport->sent[0], "from"), *c.stored);
            EXPECT_EQ(DataOf(*transport->sent[0], "to"), c.current);
        }
        EXPECT_EQ(EngineStorage::Instance().GetString(Constants::AppVersion), c.current);
    }
}

TEST_F(FacadeFixture, AStoredRecordThatDoesNotReadIsKeptAsideAndAFreshOneMade) {
    // The first text is not complete JSON; the other three parse but cannot become a user record.
    // Both kinds must end in the same recovery.
    const std::vector<std::string> unreadable = {
        "{\"user_id\": \"abc\", \"amount_session\": ",       // cut short by a crash
        R"({"user_id": "abc", "amount_session": "three"})",  // a text where a number belongs
        "null",
        "[1, 2]",
    };
    for (const std::string& stored : unreadable) {
        SCOPED_TRACE(stored);
        StartRun();
        // Written before Facade is called, because the record is loaded when the facade is made,
        // not in Init.
        EngineStorage::Instance().SetString(Constants::AnalyticsData, stored);
        engine::LogCapture log;

        VeskAnalytics& facade = Facade();
        // The old text is kept unchanged under its own key, since the fresh record takes its place
        // under AnalyticsData.
        EXPECT_EQ(EngineStorage::Instance().GetString(VeskAnalytics::kUnreadableUserDataKey), stored);
        EXPECT_TRUE(
            log.Contains(engine::LogChannel::Error, "[ERROR]Vesk/LoadUserData: The stored user record"));
        ASSERT_NE(facade.UserData(), nullptr);
        EXPECT_EQ(facade.UserData()->UserId->size(), 36u);
        EXPECT_FALSE(facade.IsFirstSession());  // a record was there: not a first run
        EXPECT_EQ(StoredUser().UserId, facade.UserData()->UserId);

        facade.Init();
        // No first_open, although the user id is new: a damaged record still means that the app
        // has run before.
        EXPECT_EQ(transport->Types(), (Strings{"session_start"}));
        facade.LogLevelEvent(1, LevelStatus::Start);
        facade.LogLevelEvent(1, LevelStatus::Success);
        // The fresh record is usable and saved: one win on top of zero gives 1.
        EXPECT_EQ(StoredUser().SuccessfulLevels, 1);
    }
}

TEST_F(FacadeFixture, InitPicksTheTransportByProtocolAndKeepsTheCurrentOneOtherwise) {
    struct Case {
        const char* protocol;
        bool recording;
        bool notice;  // the factory (the test's) has no transport for it
    };
    // Protocol 0 gets the recording transport; for 1 and 7 the facade keeps its
    // AnalyticsServerDefaultImpl and logs a notice.
    const std::vector<Case> cases = {{"0", true, false}, {"1", false, true}, {"7", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        StartRun();
        Configure({{"server_implementation_protocol", c.protocol}});
        engine::LogCapture log;
        VeskAnalytics& facade = Started();
        EXPECT_EQ(dynamic_cast<pinwood_test::RecordingTransport*>(facade.AnalyticsServer.get()) != nullptr,
                  c.recording);
        EXPECT_EQ(dynamic_cast<AnalyticsServerDefaultImpl*>(facade.AnalyticsServer.get()) != nullptr,
                  !c.recording);
        // A transport is initialised only once it has been picked, so the count stays 0 when the
        // default one is kept.
        EXPECT_EQ(transport->inits, c.recording ? 1 : 0);
        EXPECT_EQ(
            log.Contains("No event transport for server_implementation_protocol " + std::string(c.protocol)),
            c.notice);
        // Init completes even when no transport was found.
        EXPECT_TRUE(facade.DidInit());
    }
}

TEST_F(FacadeFixture, TheShippedFactoryGivesTheGrpcTransportForProtocol1) {
    // Passing null puts the shipped factory back in place of the fixture's recording one.
    vesk::analytics::VeskAnalytics::SetTransportFactory(nullptr);
    for (const auto& [protocol, grpc] : {std::pair{"0", false}, std::pair{"1", true}}) {
        SCOPED_TRACE(protocol);
        StartRun();
        Configure({{"server_implementation_protocol", protocol}});
        VeskAnalytics& facade = Started();
        // Both types are checked each time, so a transport that is neither of them fails as well.
        EXPECT_EQ(
            dynamic_cast<vesk::analytics::AnalyticsServergRPCImpl*>(facade.AnalyticsServer.get()) != nullptr,
            grpc);
        EXPECT_EQ(
            dynamic_cast<vesk::analytics::AnalyticsServerHttpImpl*>(facade.AnalyticsServer.get()) != nullptr,
            !grpc);
    }
}

TEST_F(FacadeFixture, TheStepbackSampleHoldsUntilTheResetSessionCount) {
    struct Case {
        int sessionsBefore;  // sessions of earlier runs
        bool sampled;
    };
    // "stepback_sampling_reset_in_sessions" is 3 by default: sessions 1 and 2 stay in the sample.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{5, false}}) {
        SCOPED_TRACE(c.sessionsBefore);
        // The session count adds up in storage, so each case gets a directory of its own; in a
        // shared one the second case would not start from zero sessions.
        dataDir = pinwood_test::FreshDir("sdk_analytics", pinwood_test::CurrentTestName() + "/" +
                                                              std::to_string(c.sessionsBefore))
                      .string();
        // Each pass is a full run and adds one session, so with 2 passes the run under test is
        // session 3, the first outside the sample.
        for (int i = 0; i < c.sessionsBefore; ++i) {
            StartRun();
            Started();
        }
        StartRun();
        // Set only now, for the last run: planted before the loop, the flag would already be gone
        // in the case with 5 earlier sessions.
        EngineStorage::Instance().SetInt(Constants::WasStepbackSamplingUser, 1);
        VeskAnalytics& facade = Started();
        EXPECT_EQ(facade.UserData()->AmountSession, c.sessionsBefore + 1);
        EXPECT_EQ(facade.StepbackSamplingUser(), c.sampled);
        // Leaving the sample also deletes the stored key, so the next run does not find it.
        EXPECT_EQ(EngineStorage::Instance().HasKey(Constants::WasStepbackSamplingUser), c.sampled);
    }
}

TEST_F(FacadeFixture, TheFacadeIsTheEventsStateAndOutlivesSceneLoads) {
    rt->RegisterScene(0, {"first", [] {}});
    rt->RegisterScene(1, {"second", [] {}});
    VeskAnalytics* facade = &Started();
    EXPECT_EQ(AnalyticsState::Current(), facade);
    EXPECT_EQ(VeskAnalytics::Instance(), facade);

    rt->LoadScene(1);
    rt->StepFrame();
    EXPECT_EQ(VeskAnalytics::Instance(), facade);
    EXPECT_EQ(AnalyticsState::Current(), facade);

    // A second copy stays unregistered and leaves the session alone.
    engine::GameObject::Create("copy")->AddComponent<VeskAnalytics>();
    EXPECT_EQ(VeskAnalytics::Instance(), facade);
    EXPECT_EQ(AnalyticsState::Current(), facade);

    // The identifier is saved by the setter itself, with no later step needed before it can be
    // read from storage.
    facade->SetAdvertisingIdentifier("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(StoredUser().AdvertisingIdentifier, "00000000-0000-0000-0000-000000000000");

    rt.reset();  // the run ends: events no longer read a dead facade
    // The runtime owned the facade, so `facade` must not be dereferenced from here on.
    EXPECT_EQ(AnalyticsState::Current(), nullptr);
}

}  // namespace
}  // namespace vesk::analytics
