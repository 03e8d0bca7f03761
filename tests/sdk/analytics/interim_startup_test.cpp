// The analytics start the app makes until the SDK has a start-up chain: one call brings up the
// resident objects, the configuration, the platform services at the configured addresses and the
// analytics facade, and a second call in the same run changes nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/fakes.h"
#include "sdk/analytics/interim_startup.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/game_config.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"
#include "sdk/core/settings.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace vesk::analytics {
namespace {

// Checks what one call of StartAnalyticsBeforeStartupChain brings up, using a runtime on a manual
// clock and fake platform services. The fixture's transport factory hands out a TypeList, which
// writes each event's type into the fixture's `tracker`, so the order of events can be read
// afterwards. The other results are read from the singletons and from the addresses the fakes were
// given. Settings, fakes and factory must all be in place before the call under test.
struct TypeList final : IAnalyticsServer {
    explicit TypeList(std::vector<std::string>* types) : types_(types) {}
    void Init() override {}
    void HandlePause(bool) override {}
    // Takes ownership of the event and drops it on return; only the type text is kept.
    void Send(std::unique_ptr<EventBase> e) override { types_->push_back(e->EventType()); }
    // Not owned. It points at the fixture's `tracker`, which is still alive when TearDown ends the
    // runtime.
    std::vector<std::string>* types_;
};

class InterimStartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty directory for each test means no stored user, which is why first_open is
        // expected.
        app.dataDirectory = pinwood_test::FreshDir("sdk_analytics", pinwood_test::CurrentTestName()).string();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(), app);
        Settings settings;
        // The two addresses differ in their path, so handing one service the other's address would
        // be noticed.
        settings.AnalyticsServiceUrl = "http://127.0.0.1:9/analytics";
        settings.RemoteConfigServiceUrl = "http://127.0.0.1:9/remote-config";
        Settings::Override(settings);
        auto net = std::make_unique<platform::FakeReachability>();
        // The raw pointer is taken before the move, as the platform layer owns the fake
        // afterwards.
        network = net.get();
        platform::InstallNetwork(std::move(net));
        auto rc = std::make_unique<platform::FakeRemoteConfig>();
        remoteConfig = rc.get();
        platform::InstallRemoteConfig(std::move(rc));
        platform::InstallMobileAnalytics(std::make_unique<platform::RecordingMobileAnalytics>());
        // The protocol number is ignored: whichever one is configured, events end up in `tracker`.
        VeskAnalytics::SetTransportFactory([this](int32_t) { return std::make_unique<TypeList>(&tracker); });
    }
    void TearDown() override {
        VeskAnalytics::SetTransportFactory(nullptr);
        // The runtime ends before the fakes are removed, so its resident objects never outlive the
        // services they use.
        rt.reset();
        platform::InstallNetwork(nullptr);
        platform::InstallRemoteConfig(nullptr);
        platform::InstallMobileAnalytics(nullptr);
        Settings::Reset();
    }

    engine::ApplicationInfo app;
    std::unique_ptr<engine::Runtime> rt;
    platform::FakeReachability* network = nullptr;
    platform::FakeRemoteConfig* remoteConfig = nullptr;
    std::vector<std::string> tracker;
};

TEST_F(InterimStartupTest, OneCallStartsEverythingAnalyticsNeedsAndASecondChangesNothing) {
    StartAnalyticsBeforeStartupChain();
    ASSERT_NE(RequestRunner::NullableInstance(), nullptr);
    ASSERT_NE(RoutineRunner::NullableInstance(), nullptr);
    ASSERT_NE(VeskAnalytics::NullableInstance(), nullptr);
    EXPECT_TRUE(VeskAnalytics::NullableInstance()->DidInit());
    EXPECT_EQ(VeskGameConfig::Instance().GetIntValue(GlobalConfigKeys::HttpServerImplementationProtocol), 0)
        << "the configuration has its defaults";
    EXPECT_EQ(network->target, "http://127.0.0.1:9/analytics") << "reachability probes the analytics service";
    EXPECT_EQ(remoteConfig->url, "http://127.0.0.1:9/remote-config");
    EXPECT_EQ(tracker, (std::vector<std::string>{"first_open", "session_start"}));

    // The address is kept to show that the second call reuses the same runner instead of replacing
    // it.
    const RequestRunner* runner = RequestRunner::NullableInstance();
    StartAnalyticsBeforeStartupChain();
    EXPECT_EQ(RequestRunner::NullableInstance(), runner);
    EXPECT_EQ(tracker.size(), 2u) << "one session per run";

    // The resident objects outlive a scene load.
    rt->RegisterScene(1, {"Empty", [] {}});
    rt->LoadScene(1);
    rt->StepFrames(2);
    EXPECT_EQ(RequestRunner::NullableInstance(), runner);
    EXPECT_NE(VeskAnalytics::NullableInstance(), nullptr);
}

TEST_F(InterimStartupTest, WithTheRuntimeEndedItSaysSoAndStartsNothing) {
    rt->Quit();
    // Created after Quit, so it holds only what the refused start logs.
    engine::LogCapture log;
    StartAnalyticsBeforeStartupChain();
    EXPECT_EQ(VeskAnalytics::NullableInstance(), nullptr);
    EXPECT_TRUE(tracker.empty());
    EXPECT_TRUE(log.Contains("analytics not started"));
}

}  // namespace
}  // namespace vesk::analytics
