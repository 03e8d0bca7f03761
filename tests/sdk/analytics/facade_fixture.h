#pragma once
// What a facade test runs in: process runs over one data directory (each run a headless runtime
// on a manual clock, so a second run finds what the first stored), a fake wall clock, fake
// device, network and remote configuration, the recording mobile analytics service and a
// recording transport that Init installs. Everything is put back when the fixture goes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/fakes.h"
#include "sdk/analytics/analytics_server.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace pinwood_test {

/// What the recording transport saw, kept apart from it: the facade owns the transport.
struct TransportLog {
    std::vector<std::unique_ptr<vesk::analytics::EventBase>> sent;
    /// How many mobile analytics events had been logged when each event was sent.
    std::vector<size_t> mobileCountAtSend;
    std::vector<bool> pauses;
    int inits = 0;

    std::vector<std::string> Types() const {
        std::vector<std::string> types;
        for (const auto& e : sent) types.push_back(e->EventType());
        return types;
    }
    const vesk::analytics::EventBase& Last() const { return *sent.back(); }
};

class RecordingTransport final : public vesk::analytics::IAnalyticsServer {
  public:
    RecordingTransport(std::shared_ptr<TransportLog> log, platform::RecordingMobileAnalytics* mobile)
        : log_(std::move(log)), mobile_(mobile) {}
    void Init() override { ++log_->inits; }
    void HandlePause(bool pause) override { log_->pauses.push_back(pause); }
    void Send(std::unique_ptr<vesk::analytics::EventBase> item) override {
        if (!item) return;
        log_->mobileCountAtSend.push_back(mobile_->events.size());
        log_->sent.push_back(std::move(item));
    }

  private:
    std::shared_ptr<TransportLog> log_;
    platform::RecordingMobileAnalytics* mobile_;
};

inline int64_t& FacadeNow() {
    static int64_t now = 0;
    return now;
}

class FacadeFixture : public ::testing::Test {
  protected:
    static constexpr int64_t kStart = 1766534400000;  // 2025-12-24 00:00 UTC

    void SetUp() override {
        dataDir = FreshDir("sdk_analytics", CurrentTestName()).string();
        FacadeNow() = kStart;
        vesk::SetUnixMillisSource([] { return FacadeNow(); });
        vesk::Settings::Override(vesk::Settings{});
        auto fakeDevice = std::make_unique<platform::FakeDeviceInfo>();
        device = fakeDevice.get();
        platform::InstallDevice(std::move(fakeDevice));
        platform::InstallNetwork(std::make_unique<platform::FakeReachability>());
        platform::InstallRemoteConfig(std::make_unique<platform::FakeRemoteConfig>());
        auto fakeMobile = std::make_unique<platform::RecordingMobileAnalytics>();
        mobile = fakeMobile.get();
        platform::InstallMobileAnalytics(std::move(fakeMobile));
        auto fakePush = std::make_unique<platform::FakePushMessaging>();
        push = fakePush.get();
        platform::InstallPushMessaging(std::move(fakePush));
        vesk::analytics::VeskAnalytics::SetTransportFactory(
            [this](int32_t protocol) -> std::unique_ptr<vesk::analytics::IAnalyticsServer> {
                if (protocol != 0) return nullptr;
                return std::make_unique<RecordingTransport>(transport, mobile);
            });
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Debug);
        engine::Debug::SetStderrEnabled(false);
        StartRun();
    }

    void TearDown() override {
        rt.reset();
        vesk::analytics::VeskAnalytics::SetTransportFactory(nullptr);
        platform::InstallPushMessaging(nullptr);
        platform::InstallMobileAnalytics(nullptr);
        platform::InstallRemoteConfig(nullptr);
        platform::InstallNetwork(nullptr);
        platform::InstallDevice(nullptr);
        vesk::Settings::Reset();
        vesk::SetUnixMillisSource(nullptr);
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Error);
        engine::Debug::SetStderrEnabled(true);
    }

    /// A fresh process run over the same data directory: the facade of the last run is gone,
    /// what it stored stays. The configuration starts from its defaults.
    void StartRun() {
        rt.reset();
        engine::ApplicationInfo app;
        app.dataDirectory = dataDir;
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(), app);
        vesk::VeskGameConfig::Instance().Init();
        transport = std::make_shared<TransportLog>();
        mobile->events.clear();
    }

    /// The configuration service answers with these values (GameConfigFetched follows).
    static void Configure(std::map<std::string, std::string> values) {
        vesk::VeskGameConfig::Instance().OnGetGameConfigSuccess(vesk::ConfigResponse{std::move(values)});
    }

    vesk::analytics::VeskAnalytics& Facade() { return *vesk::analytics::VeskAnalytics::Instance(); }
    /// The facade, woken and initialised.
    vesk::analytics::VeskAnalytics& Started() {
        Facade().Init();
        return Facade();
    }
    static void Advance(int64_t ms) { FacadeNow() += ms; }

    /// Names of the mobile analytics events so far.
    std::vector<std::string> MobileNames() const {
        std::vector<std::string> names;
        for (const auto& e : mobile->events) names.push_back(e.name);
        return names;
    }
    /// A mobile analytics parameter of the last event, or none.
    std::optional<platform::AnalyticsParameter::Value> MobileParam(const std::string& name) const {
        if (mobile->events.empty()) return std::nullopt;
        for (const auto& p : mobile->events.back().parameters)
            if (p.name == name) return p.value;
        return std::nullopt;
    }
    static std::string DataOf(const vesk::analytics::EventBase& e, const std::string& key) {
        const std::string* value = e.Data(key);
        return value ? *value : "<absent>";
    }

    std::string dataDir;
    std::unique_ptr<engine::Runtime> rt;
    std::shared_ptr<TransportLog> transport;
    platform::FakeDeviceInfo* device = nullptr;
    platform::RecordingMobileAnalytics* mobile = nullptr;
    platform::FakePushMessaging* push = nullptr;
};

}  // namespace pinwood_test
