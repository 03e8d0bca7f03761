// The facade over the HTTP transport against the real emulator on loopback: two runs of the
// game's process, and the analytics service holds what each run reported, once each, under the
// run's own session.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "facade_fixture.h"
#include "sdk/analytics/analytics_server_http.h"
#include "tests/support/emulator_suite.h"
#include "transport_fixture.h"

namespace vesk::analytics {
namespace {

using pinwood_test::EmulatorEvents;
using pinwood_test::StoredEvent;

class FacadeEmulatorTest : public pinwood_test::EmulatorSuite<pinwood_test::FacadeFixture> {
  protected:
    void SetUp() override {
        EmulatorSuite::SetUp();
        if (IsSkipped()) return;
        Settings::Override(pinwood_test::TransportSettings(Emulator().BaseUrl()));
        VeskAnalytics::SetTransportFactory(nullptr);  // the shipped choice: HTTP for protocol 0
    }

    /// The stored events of one session, by type, once `count` of them arrived (bounded wait).
    std::multimap<std::string, StoredEvent> SessionEvents(int64_t sessionId, size_t count) {
        std::multimap<std::string, StoredEvent> found;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            rt->StepFrame();
            found.clear();
            for (const auto& [id, stored] : EmulatorEvents(Emulator()))
                if (stored.event["user_properties"].value("session_id", "") == std::to_string(sessionId))
                    found.emplace(stored.event.value("event_type", ""), stored);
            if (found.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // let the service answer
        }
        return found;
    }
};

TEST_F(FacadeEmulatorTest, EachRunsSessionReachesTheServiceOnceWithItsEvents) {
    VeskAnalytics& first = Started();
    ASSERT_NE(dynamic_cast<AnalyticsServerHttpImpl*>(first.AnalyticsServer.get()), nullptr);
    first.LogLevelEvent(3, LevelStatus::Start);
    Advance(30000);
    first.LogLevelEvent(3, LevelStatus::Success, {{"piece_count", int32_t{5}}});
    const int64_t firstSession = first.GetSessionId();

    const auto run1 = SessionEvents(firstSession, 4);
    ASSERT_EQ(run1.size(), 4u);
    EXPECT_EQ(run1.count("first_open"), 1u);
    EXPECT_EQ(run1.count("session_start"), 1u);
    EXPECT_EQ(run1.count("level_event"), 2u);
    for (const auto& [type, stored] : run1) {
        SCOPED_TRACE(type);
        EXPECT_EQ(stored.received, 1);
        EXPECT_EQ(stored.event["user_properties"].value("session_number", ""), "1");
    }
    std::vector<std::string> durations;
    for (auto [it, end] = run1.equal_range("level_event"); it != end; ++it)
        durations.push_back(it->second.event["event_data"].value("duration", ""));
    std::sort(durations.begin(), durations.end());
    EXPECT_EQ(durations, (std::vector<std::string>{"0", "30"}));

    StartRun();
    VeskAnalytics& second = Started();
    ASSERT_NE(second.GetSessionId(), firstSession);
    const auto run2 = SessionEvents(second.GetSessionId(), 1);
    ASSERT_EQ(run2.size(), 1u);
    EXPECT_EQ(run2.begin()->first, "session_start");
    EXPECT_EQ(run2.begin()->second.event["event_data"].value("session_number", ""), "2");
}

}  // namespace
}  // namespace vesk::analytics
