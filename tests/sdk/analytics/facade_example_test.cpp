// The analytics facade in one page: the game starts, the SDK initialises analytics, a level is
// played with a trip to the background in the middle, and the mobile analytics service's desktop
// file shows each event as one JSON line with typed parameters. The other facade tests take each
// behaviour apart; this one reads as the first example.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/fakes.h"
#include "platform/mobile_analytics.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/game_config.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace vesk::analytics {
namespace {

int64_t gNow = 1766534400000;  // the wall clock the SDK reads, stepped by hand

/// Keeps what the facade hands over; the facade owns the transport, the test keeps the list.
struct ListTransport final : IAnalyticsServer {
    explicit ListTransport(std::vector<std::string>* types) : types_(types) {}
    void Init() override {}
    void HandlePause(bool) override {}
    void Send(std::unique_ptr<EventBase> e) override { types_->push_back(e->EventType()); }
    std::vector<std::string>* types_;
};

TEST(FacadeExample, ALevelWithAPauseAsTheTrackerAndTheMobileAnalyticsFileSeeIt) {
    // A headless run with its own data directory, on the desktop's mobile analytics.
    engine::ApplicationInfo app;
    app.dataDirectory = pinwood_test::FreshDir("sdk_analytics", pinwood_test::CurrentTestName()).string();
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    engine::Debug::SetStderrEnabled(false);
    SetUnixMillisSource([] { return gNow; });
    Settings::Override(Settings{});
    platform::InstallDevice(std::make_unique<platform::FakeDeviceInfo>());
    platform::InstallNetwork(std::make_unique<platform::FakeReachability>());
    platform::InstallRemoteConfig(std::make_unique<platform::FakeRemoteConfig>());
    platform::InstallMobileAnalytics(nullptr);
    VeskGameConfig::Instance().Init();
    std::vector<std::string> tracker;
    VeskAnalytics::SetTransportFactory([&](int32_t) { return std::make_unique<ListTransport>(&tracker); });

    // The SDK's start: the facade wakes on first use, Init counts the session.
    VeskAnalytics* analytics = VeskAnalytics::Instance();
    analytics->Init();

    // The game: a level, 20 s in the background in the middle of it, won after 50 s.
    analytics->LogLevelEvent(0, 4, LevelStatus::Start, 0.0, {});
    gNow += 10000;
    rt.SetApplicationPaused(true);
    gNow += 20000;
    rt.SetApplicationPaused(false);
    gNow += 20000;
    analytics->LogLevelEvent(0, 4, LevelStatus::Success, 50.0,
                             {{"piece_count", int32_t{6}}, {"selected_material", std::string("oak")}});

    EXPECT_EQ(tracker, (std::vector<std::string>{"first_open", "session_start", "level_event", "engagement",
                                                 "level_event"}));

    std::vector<nlohmann::json> lines;
    std::ifstream in(std::filesystem::path(app.dataDirectory) / "mobile_analytics.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);  // the session's own events go to the tracker only
    const nlohmann::json won = lines[1];
    EXPECT_EQ(won["event"], "level_event");
    EXPECT_EQ(won["parameters"], nlohmann::json::parse(R"([
        {"name": "progress", "type": "int", "value": 1},
        {"name": "level", "type": "int", "value": 4},
        {"name": "status", "type": "int", "value": 1},
        {"name": "duration", "type": "double", "value": 30.0},
        {"name": "piece_count", "type": "int", "value": 6},
        {"name": "selected_material", "type": "text", "value": "oak"}])"));

    VeskAnalytics::SetTransportFactory(nullptr);
    platform::InstallMobileAnalytics(nullptr);
    platform::InstallRemoteConfig(nullptr);
    platform::InstallNetwork(nullptr);
    platform::InstallDevice(nullptr);
    Settings::Reset();
    SetUnixMillisSource(nullptr);
    engine::Debug::SetStderrEnabled(true);
}

}  // namespace
}  // namespace vesk::analytics
