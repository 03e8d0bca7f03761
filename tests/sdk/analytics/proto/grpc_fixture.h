#pragma once
// A headless world for the gRPC transport's tests: a runtime on a manual clock with its own data
// directory, a fake connection the test switches, the policies on a ManualScheduler the test moves
// (so 3 s retry waits and the 5 s breaker cost nothing), and the tracker of a running
// vesk-emulator as the target, trusted through its certificate. Network waits poll real
// completion, bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/device_info.h"
#include "platform/fakes.h"
#include "platform/reachability.h"
#include "sdk/analytics/proto/vesk_grpc.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"
#include "sdk/wire/tracker/tracker_wire.h"
#include "tests/support/emulator_process.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace pinwood_test {

using vesk::analytics::VeskGRPC;
using Json = nlohmann::ordered_json;

/// A wire event with a chosen number as its id's tail and a "seq" entry.
inline analyticspb::Event WireEvent(int n) {
    analyticspb::Event e;
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    e.set_id(id);
    e.set_type("test_event");
    (*e.mutable_eventdata())["seq"] = std::to_string(n);
    return e;
}

class GrpcWorld {
  public:
    /// `trustRoot`: the PEM file the transport trusts; `dataDir`: to start over an earlier world's
    /// data.
    GrpcWorld(const std::string& trackerAddress, const std::string& trustRoot, std::string dataDir = {})
        : scheduler(std::make_shared<vesk::resilience::ManualScheduler>()),
          rt(std::make_unique<engine::ManualClock>(), App(std::move(dataDir))) {
        vesk::Settings s;
        std::vector<std::string> problems;
        EXPECT_TRUE(vesk::Settings::LoadFile(ShippedSettingsFile().string(), s, &problems));
        s.TrackerAddress = trackerAddress;
        s.TrackerRootCertificates = trustRoot;
        vesk::Settings::Override(s);
        platform::InstallDevice(std::make_unique<platform::FakeDeviceInfo>());
        auto net = std::make_unique<platform::FakeReachability>();
        network = net.get();
        platform::InstallNetwork(std::move(net));
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Debug);
        engine::Debug::SetStderrEnabled(false);  // every line still reaches LogCapture
        VeskGRPC::UsePolicyScheduler(scheduler);
    }
    ~GrpcWorld() {
        if (rt.IsPlaying()) rt.Quit();
        VeskGRPC::UsePolicyScheduler(nullptr);
        vesk::Settings::Reset();
        platform::InstallNetwork(nullptr);
        platform::InstallDevice(nullptr);
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Error);
        engine::Debug::SetStderrEnabled(true);
    }

    VeskGRPC& Start() {
        VeskGRPC* g = VeskGRPC::Instance();
        EXPECT_NE(g, nullptr);
        g->InitFromProtocol();
        return *g;
    }
    void Online(bool on) { network->reachable = on; }

    /// Steps frames until `done` holds or `seconds` of real time pass; true when it held.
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
    /// Moves the policies' time on by `seconds`, then steps a frame.
    void Advance(double seconds) {
        scheduler->Advance(seconds);
        rt.StepFrame();
    }

    /// The ids of the offline store's events, in its order; empty when the key is absent.
    static std::vector<std::string> StoredIds() {
        std::vector<std::string> ids;
        if (!vesk::EngineStorage::Instance().HasKey(vesk::Constants::EventDatagRPC)) return ids;
        std::vector<analyticspb::Event> events;
        std::string error;
        EXPECT_TRUE(vesk::tracker::EventsFromJsonText(
            vesk::EngineStorage::Instance().GetString(vesk::Constants::EventDatagRPC), events, &error))
            << error;
        for (const auto& e : events) ids.push_back(e.id());
        return ids;
    }
    static bool StoreExists() {
        return vesk::EngineStorage::Instance().HasKey(vesk::Constants::EventDatagRPC);
    }
    const std::string& DataDir() const { return rt.App().dataDirectory; }

    std::shared_ptr<vesk::resilience::ManualScheduler> scheduler;
    engine::Runtime rt;
    platform::FakeReachability* network = nullptr;

  private:
    static engine::ApplicationInfo App(std::string dataDir) {
        engine::ApplicationInfo app;
        app.dataDirectory =
            dataDir.empty() ? FreshDir("analytics_grpc", CurrentTestName()).string() : std::move(dataDir);
        return app;
    }
};

/// The tracker's calls the emulator logged, oldest first: {"endpoint", "events", "outcome", ...}.
inline Json TrackerCalls(const EmulatorProcess& emulator) {
    Json out = Json::array();
    const Json all = emulator.Admin("GET", "requests?service=tracker");
    if (all.is_array())
        for (const Json& r : all) out.push_back(r);
    return out;
}

}  // namespace pinwood_test
