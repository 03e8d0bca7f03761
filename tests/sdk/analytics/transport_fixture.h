#pragma once
// A headless world for the HTTP event transport's tests: a runtime on a manual clock with its own
// data directory, a fake device, a fake connection the test switches, settings pointing the
// services at a given base URL (a running vesk-emulator, or nothing), and helpers that make
// numbered events and read the stored buffer. Frames step instantly; network waits poll real
// completion, bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/device_info.h"
#include "platform/fakes.h"
#include "platform/reachability.h"
#include "sdk/analytics/analytics_server_http.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"
#include "tests/support/emulator_process.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace pinwood_test {

using vesk::Json;
using vesk::analytics::AnalyticsServerHttpImpl;
using vesk::analytics::EventBase;

/// The shipped settings with every service address moved from the default emulator port to `base`.
inline vesk::Settings TransportSettings(const std::string& base) {
    vesk::Settings s;
    std::vector<std::string> problems;
    EXPECT_TRUE(vesk::Settings::LoadFile(ShippedSettingsFile().string(), s, &problems));
    for (std::string* url :
         {&s.ConsentServiceUrl, &s.ConfigServiceUrl, &s.AnalyticsServiceUrl, &s.IdentityServiceUrl,
          &s.CrossPromoServiceUrl, &s.PredictionServiceUrl, &s.GAServiceUrl, &s.RemoteConfigServiceUrl})
        if (url->rfind("http://127.0.0.1:8787", 0) == 0) *url = base + url->substr(21);
    return s;
}

/// The id of numbered event n of run `run`: a canonical UUID text a reader can decode again.
inline std::string NumberedId(int run, int n) {
    char id[40];
    std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012d", run, n);
    return id;
}

/// A plain event with a chosen id and a "seq" parameter that repeats its number.
inline std::unique_ptr<EventBase> NumberedEvent(int n, int run = 0) {
    auto e = std::make_unique<EventBase>();
    e->Id = NumberedId(run, n);
    e->AppendData(vesk::analytics::EventParameter("seq", n));
    return e;
}

/// What the emulator's analytics service stored: each "event_id" with its number of deliveries,
/// and the stored record; read a page at a time.
struct StoredEvent {
    int received = 0;
    Json event;
};
inline std::map<std::string, StoredEvent> EmulatorEvents(const EmulatorProcess& emulator) {
    std::map<std::string, StoredEvent> out;
    int64_t after = 0;
    for (;;) {
        const Json page = emulator.Admin("GET", "events?limit=1000&after=" + std::to_string(after));
        if (!page.is_array()) break;
        for (const Json& row : page)
            out[row.value("event_id", "")] =
                StoredEvent{row.value("received", 0), row.value("event", Json())};
        if (page.size() < 1000 || !page.back().contains("seq")) break;
        after = page.back()["seq"].get<int64_t>();
    }
    return out;
}

class TransportWorld {
  public:
    /// `base`: where the services are ("" when the test never goes on the wire). `dataDir`: the
    /// player's data directory, to start a second world over the first one's data.
    explicit TransportWorld(const std::string& base = "http://127.0.0.1:9", std::string dataDir = {})
        : rt(std::make_unique<engine::ManualClock>(), App(std::move(dataDir))) {
        vesk::Settings::Override(TransportSettings(base));
        platform::InstallDevice(std::make_unique<platform::FakeDeviceInfo>());
        auto net = std::make_unique<platform::FakeReachability>();
        network = net.get();
        platform::InstallNetwork(std::move(net));
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Debug);
        engine::Debug::SetStderrEnabled(false);  // every line still reaches LogCapture
    }
    ~TransportWorld() {
        transport.reset();
        vesk::Settings::Reset();
        platform::InstallNetwork(nullptr);
        platform::InstallDevice(nullptr);
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Error);
        engine::Debug::SetStderrEnabled(true);
    }

    AnalyticsServerHttpImpl& Start() {
        transport = std::make_unique<AnalyticsServerHttpImpl>();
        transport->Init();
        return *transport;
    }
    void Online(bool on) { network->reachable = on; }

    /// Step frames until `done` holds or `seconds` of real time pass; true when it held.
    template <class Pred>
    bool StepUntil(Pred done, double seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt.StepFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(100));  // let the server answer
        }
        return true;
    }

    /// The stored buffer as JSON (null when absent or not JSON).
    static Json Stored() {
        if (!vesk::EngineStorage::Instance().HasKey(vesk::Constants::EventData)) return nullptr;
        return Json::parse(vesk::EngineStorage::Instance().GetString(vesk::Constants::EventData), nullptr,
                           false);
    }
    /// The "event_id"s of the stored buffer, in its order.
    static std::vector<std::string> StoredIds() {
        std::vector<std::string> ids;
        const Json stored = Stored();
        if (stored.is_array())
            for (const Json& e : stored) ids.push_back(e.value("event_id", ""));
        return ids;
    }
    static void Store(const std::string& text) {
        vesk::EngineStorage::Instance().SetString(vesk::Constants::EventData, text);
    }
    const std::string& DataDir() const { return rt.App().dataDirectory; }

    engine::Runtime rt;
    platform::FakeReachability* network = nullptr;
    std::unique_ptr<AnalyticsServerHttpImpl> transport;

  private:
    static engine::ApplicationInfo App(std::string dataDir) {
        engine::ApplicationInfo app;
        app.dataDirectory =
            dataDir.empty() ? FreshDir("analytics", CurrentTestName()).string() : std::move(dataDir);
        return app;
    }
};

}  // namespace pinwood_test
