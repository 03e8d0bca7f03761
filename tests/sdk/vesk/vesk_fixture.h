#pragma once
// What a test of the SDK's root runs in: process runs over one data directory (each run a
// headless runtime on a manual clock), the platform services replaced by fakes a test drives
// (reachability, advertising id, remote config, attribution, social SDK, ad mediation), the
// analytics transport recording event types, and every log line captured. Settings start from
// a blank object with DisableAutoInit on and the threshold at Debug.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/fakes.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"
#include "sdk/vesk/auto_initialize.h"
#include "sdk/vesk/vesk.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace pinwood_test {

struct EventTypes final : vesk::analytics::IAnalyticsServer {
    explicit EventTypes(std::shared_ptr<std::vector<std::string>> types) : types_(std::move(types)) {}
    void Init() override {}
    void HandlePause(bool pause) override { types_->push_back(pause ? "<pause>" : "<resume>"); }
    void Send(std::unique_ptr<vesk::analytics::EventBase> e) override { types_->push_back(e->EventType()); }
    std::shared_ptr<std::vector<std::string>> types_;
};

class VeskFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDir = FreshDir("sdk_vesk", CurrentTestName()).string();
        settings.DisableAutoInit = true;
        settings.LogLevel = vesk::LogLevel::Debug;
        settings.AndroidBannerAdUnitId = "banner-1";
        settings.AndroidInterstitialAdUnitId = "inter-1";
        settings.AndroidRewardedVideoAdUnitId = "rewarded-1";
        settings.AttributionAppToken = "token-1";
        vesk::Settings::Override(settings);
        Install(network, platform::InstallNetwork);
        Install(adId, platform::InstallAdvertisingId);
        Install(remote, platform::InstallRemoteConfig);
        Install(attribution, platform::InstallAttribution);
        Install(social, platform::InstallSocialSdk);
        Install(device, platform::InstallDevice);
        Install(mobile, platform::InstallMobileAnalytics);
        Install(push, platform::InstallPushMessaging);
        Install(nativeStepback, platform::InstallNativeStepback);
        Install(storeReview, platform::InstallStoreReview);
        mediation = Mediation();
        mediation->calls.clear();
        vesk::analytics::VeskAnalytics::SetTransportFactory(
            [this](int32_t) { return std::make_unique<EventTypes>(sent); });
        vesk::Vesk::SetStepbackRoll([this] { return roll; });
        engine::Debug::SetStderrEnabled(false);
    }
    void TearDown() override {
        rt.reset();
        vesk::Vesk::SetConsentStep(nullptr);
        vesk::Vesk::SetStepbackRoll(nullptr);
        vesk::AutoInitialize::SetConsentCanvasStep(nullptr);
        vesk::analytics::VeskAnalytics::SetTransportFactory(nullptr);
        for (auto install :
             {+[] { platform::InstallNetwork(nullptr); }, +[] { platform::InstallAdvertisingId(nullptr); },
              +[] { platform::InstallRemoteConfig(nullptr); }, +[] { platform::InstallAttribution(nullptr); },
              +[] { platform::InstallSocialSdk(nullptr); }, +[] { platform::InstallDevice(nullptr); },
              +[] { platform::InstallMobileAnalytics(nullptr); },
              +[] { platform::InstallPushMessaging(nullptr); },
              +[] { platform::InstallStoreReview(nullptr); }})
            install();
        vesk::Settings::Reset();
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Error);
        engine::Debug::SetStderrEnabled(true);
    }

    /// One ad mediation fake for the process: the ads facade is process-wide and keeps its
    /// subscriptions to the service it started with.
    static platform::RecordingAdMediation* Mediation() {
        static platform::RecordingAdMediation* const fake = [] {
            auto f = std::make_unique<platform::RecordingAdMediation>();
            platform::RecordingAdMediation* raw = f.get();
            platform::InstallAdMediation(std::move(f));
            return raw;
        }();
        return fake;
    }

    /// A fresh process run over the same data directory, with the settings as they are now.
    void StartRun() {
        rt.reset();
        vesk::Settings::Override(settings);
        engine::ApplicationInfo app;
        app.dataDirectory = dataDir;
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(), app);
        sent->clear();
    }
    /// A run and the SDK's resident objects, as the app makes them before its first scene.
    vesk::Vesk& Boot() {
        StartRun();
        vesk::AutoInitialize::OnLoadBeforeScene();
        return *vesk::Vesk::NullableInstance();
    }
    vesk::analytics::VeskAnalytics& Analytics() {
        return *vesk::analytics::VeskAnalytics::NullableInstance();
    }

    /// Captured lines that contain `fragment`.
    size_t Lines(const std::string& fragment) const {
        size_t n = 0;
        for (const auto& line : log.Lines()) n += line.text.find(fragment) != std::string::npos;
        return n;
    }
    /// The fragments appear in captured lines in this order ("" when they do; else the first missing).
    std::string InOrder(const std::vector<std::string>& fragments) const {
        const auto lines = log.Lines();
        size_t at = 0;
        for (const std::string& f : fragments) {
            while (at < lines.size() && lines[at].text.find(f) == std::string::npos) ++at;
            if (at == lines.size()) return f;
            ++at;
        }
        return "";
    }

    std::string dataDir;
    vesk::Settings settings;
    std::unique_ptr<engine::Runtime> rt;
    engine::LogCapture log;
    int roll = 99;
    std::shared_ptr<std::vector<std::string>> sent = std::make_shared<std::vector<std::string>>();
    platform::FakeReachability* network = nullptr;
    platform::RecordingAdvertisingId* adId = nullptr;
    platform::FakeRemoteConfig* remote = nullptr;
    platform::RecordingAttribution* attribution = nullptr;
    platform::RecordingSocialSdk* social = nullptr;
    platform::FakeDeviceInfo* device = nullptr;
    platform::RecordingMobileAnalytics* mobile = nullptr;
    platform::FakePushMessaging* push = nullptr;
    platform::RecordingNativeStepback* nativeStepback = nullptr;
    platform::RecordingStoreReview* storeReview = nullptr;
    platform::RecordingAdMediation* mediation = nullptr;

  private:
    template <class T, class I>
    static void Install(T*& raw, void (*install)(std::unique_ptr<I>)) {
        auto fake = std::make_unique<T>();
        raw = fake.get();
        install(std::move(fake));
    }
};

}  // namespace pinwood_test
