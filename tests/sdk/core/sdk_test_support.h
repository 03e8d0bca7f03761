#pragma once
// A headless world for SDK core tests: a runtime on a manual clock with its own data directory,
// a fake device, and settings that point the services at a given base URL (normally a running
// vesk-emulator). Frames step instantly; network waits poll real completion, bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/fakes.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"
#include "tests/support/emulator_process.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace pinwood_test {

/// The shipped settings with every service address moved from the default emulator port to `base`.
inline vesk::Settings SettingsFor(const std::string& base) {
    vesk::Settings s;
    std::vector<std::string> problems;
    EXPECT_TRUE(vesk::Settings::LoadFile(ShippedSettingsFile().string(), s, &problems));
    EXPECT_TRUE(problems.empty());
    for (std::string* url :
         {&s.ConsentServiceUrl, &s.ConfigServiceUrl, &s.AnalyticsServiceUrl, &s.IdentityServiceUrl,
          &s.CrossPromoServiceUrl, &s.PredictionServiceUrl, &s.GAServiceUrl, &s.RemoteConfigServiceUrl})
        if (url->rfind("http://127.0.0.1:8787", 0) == 0) *url = base + url->substr(21);
    return s;
}

inline engine::ApplicationInfo AppIn(const std::string& name) {
    engine::ApplicationInfo app;
    app.dataDirectory = FreshDir("sdk", name).string();
    return app;
}

class SdkWorld {
  public:
    explicit SdkWorld(const vesk::Settings& settings = {})
        : rt(std::make_unique<engine::ManualClock>(), AppIn(CurrentTestName())) {
        vesk::Settings::Override(settings);
        auto fake = std::make_unique<platform::FakeDeviceInfo>();
        device = fake.get();
        platform::InstallDevice(std::move(fake));
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Debug);
        engine::Debug::SetStderrEnabled(false);  // every line still reaches LogCapture
    }
    ~SdkWorld() {
        vesk::Settings::Reset();
        platform::InstallDevice(nullptr);
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Error);
        engine::Debug::SetStderrEnabled(true);
    }

    /// Step frames until `done` holds or `seconds` of real time pass; true when it held.
    template <class Pred>
    bool StepUntil(Pred done, double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt.StepFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // let the server answer
        }
        return true;
    }

    engine::Runtime rt;
    platform::FakeDeviceInfo* device = nullptr;
};

}  // namespace pinwood_test
