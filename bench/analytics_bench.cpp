// The HTTP event transport: how fast events get from Send to stored in the emulator, against
// the request runner alone sending the same bodies (goal: at least 0.8 of its rate); what the
// offline buffer "Vesk.EventData" costs to write and to read back at 10,000 events (goal: under
// 50 ms each); a burst of 1,000 events handed over at once (one store write); and the memory a
// queued event holds. Frames are stepped back to back on a manual clock, as a headless run does.
//
// Every store write is the preference store's real one: SQLite in WAL mode with synchronous=FULL,
// in a data folder on the build's disk.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "platform/device_info.h"
#include "platform/fakes.h"
#include "platform/reachability.h"
#include "sdk/analytics/analytics_server_http.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/settings.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/emulator_process.h"
#include "tests/support/ratio_reporter.h"
#include "tests/support/test_dir.h"

namespace {

using pinwood_test::EmulatorProcess;
using vesk::analytics::AnalyticsServerHttpImpl;
using vesk::analytics::EventBase;
using vesk::analytics::EventParameter;

constexpr int kDeliveryBatch = 100;  // events per delivery iteration
constexpr int kBufferEvents = 10000;
constexpr int kBurst = 1000;

EmulatorProcess& Emulator() {
    static EmulatorProcess emulator("analytics_bench");
    return emulator;
}

vesk::Settings SettingsFor(const std::string& base) {
    vesk::Settings s;
    vesk::Settings::LoadFile(pinwood_test::ShippedSettingsFile().string(), s, nullptr);
    for (std::string* url : {&s.ConsentServiceUrl, &s.ConfigServiceUrl, &s.AnalyticsServiceUrl})
        if (url->rfind("http://127.0.0.1:8787", 0) == 0) *url = base + url->substr(21);
    return s;
}

// A runtime over a fresh data folder, a fake device and a fake connection.
struct World {
    explicit World(const std::string& name, const std::string& base = "http://127.0.0.1:9")
        : rt(std::make_unique<engine::ManualClock>(), App(name)) {
        vesk::Settings::Override(SettingsFor(base));
        platform::InstallDevice(std::make_unique<platform::FakeDeviceInfo>());
        auto fake = std::make_unique<platform::FakeReachability>();
        net = fake.get();
        platform::InstallNetwork(std::move(fake));
    }
    ~World() {
        vesk::Settings::Reset();
        platform::InstallNetwork(nullptr);
        platform::InstallDevice(nullptr);
    }
    static engine::ApplicationInfo App(const std::string& name) {
        engine::ApplicationInfo app;
        app.dataDirectory = pinwood_test::FreshDir("analytics_bench", name).string();
        return app;
    }
    engine::Runtime rt;
    platform::FakeReachability* net = nullptr;
};

// An event the size of a level result: the common records, the nine common parameters and five
// of its own.
std::unique_ptr<EventBase> LevelSizedEvent(int n) {
    auto e = std::make_unique<EventBase>();
    for (const char* key :
         {"session_id", "session_number", "advertising_id", "is_lat", "timezone_offset", "free_diskspace",
          "total_diskspace", "push_notifications_status", "ad_interval_config_id"})
        e->UserProperties.emplace_back(key, "1798120454752");
    e->AppendData(EventParameter("level", n));
    e->AppendData(EventParameter("progress", n));
    e->AppendData(EventParameter("duration", 35.25f));
    e->AppendData(EventParameter("status", 1));
    e->AppendData(EventParameter("play_count", n));
    return e;
}

std::vector<std::unique_ptr<EventBase>> Events(int count) {
    std::vector<std::unique_ptr<EventBase>> events;
    events.reserve(count);
    for (int n = 0; n < count; ++n) events.push_back(LevelSizedEvent(n));
    return events;
}

// Events per second of the runner alone, by events handed over per frame: the transport's ratio.
std::map<int, double> gRunnerRate;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// ---- from Send to stored, against the runner alone ----

// The request runner alone, sending the bodies the transport would send, PerFrame a frame,
// until every one is answered (stored).
template <int PerFrame>
void BM_RunnerRaw(benchmark::State& state) {
    if (!Emulator().Ok()) return state.SkipWithError(Emulator().Why().c_str());
    World world("raw", Emulator().BaseUrl());
    std::vector<std::string> bodies;
    for (const auto& e : Events(kDeliveryBatch)) bodies.push_back(e->ToJson().dump());
    int answered = 0, failed = 0;
    auto success = [&](const vesk::analytics::PushBatchResponse&) { ++answered; };
    auto error = [&](const vesk::RequestError&) { ++failed; };
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int target = answered + failed + kDeliveryBatch;
        for (int sent = 0; sent < kDeliveryBatch;) {
            for (int i = 0; i < PerFrame && sent < kDeliveryBatch; ++i, ++sent)
                vesk::RequestRunner::Post<vesk::analytics::PushBatchResponse>(
                    vesk::RequestType::Analytics, vesk::RawJson{bodies[sent]}, false, success, error);
            world.rt.StepFrame();
        }
        while (answered + failed < target) world.rt.StepFrame();
        spent += std::chrono::steady_clock::now() - start;
    }
    if (failed) return state.SkipWithError("pushes failed");
    const double events = double(state.iterations() * kDeliveryBatch);
    gRunnerRate[PerFrame] = events / Seconds(spent);
    state.SetItemsProcessed(state.iterations() * kDeliveryBatch);
    state.counters["events_per_s"] = gRunnerRate[PerFrame];
}

// The transport: Send, PerFrame a frame, until every event is stored and out of the buffer.
template <int PerFrame>
void BM_TransportSendToStored(benchmark::State& state) {
    if (!Emulator().Ok()) return state.SkipWithError(Emulator().Why().c_str());
    World world("transport", Emulator().BaseUrl());
    AnalyticsServerHttpImpl t;
    t.Init();
    const size_t writesBefore = t.BufferWrites();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<EventBase>> events = Events(kDeliveryBatch);  // the senders' work
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int sent = 0; sent < kDeliveryBatch;) {
            for (int i = 0; i < PerFrame && sent < kDeliveryBatch; ++i, ++sent)
                t.Send(std::move(events[sent]));
            world.rt.StepFrame();
        }
        while (t.UndeliveredCount() > 0) world.rt.StepFrame();
        spent += std::chrono::steady_clock::now() - start;
    }
    if (t.FailedCount() > 0) return state.SkipWithError("pushes failed");
    const double events = double(state.iterations() * kDeliveryBatch);
    const double rate = events / Seconds(spent);
    state.SetItemsProcessed(state.iterations() * kDeliveryBatch);
    state.counters["events_per_s"] = rate;
    state.counters["writes_per_event"] = double(t.BufferWrites() - writesBefore) / events;
    if (gRunnerRate[PerFrame] > 0) state.counters["ratio_to_runner"] = rate / gRunnerRate[PerFrame];
}

// ---- the offline buffer ----

// Writing the buffer of 10,000 queued events: joining their cached texts and one store write.
void BM_WriteBuffer10k(benchmark::State& state) {
    World world("write");
    world.net->reachable = false;
    AnalyticsServerHttpImpl t;
    t.Init();
    for (int n = 0; n < kBufferEvents; ++n) t.Send(LevelSizedEvent(n));
    int n = kBufferEvents;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.Send(LevelSizedEvent(n++));  // one more: the buffer is behind
        state.ResumeTiming();
        t.WriteBufferIfPending();
        state.PauseTiming();
        bytes = vesk::EngineStorage::Instance().GetString(vesk::Constants::EventData).size();
        state.ResumeTiming();
    }
    state.counters["buffer_MB"] = double(bytes) / 1e6;
}

// The transport's own part of that write: joining the cached texts (no serialisation).
void BM_BufferText10k(benchmark::State& state) {
    World world("text");
    world.net->reachable = false;
    AnalyticsServerHttpImpl t;
    t.Init();
    for (int n = 0; n < kBufferEvents; ++n) t.Send(LevelSizedEvent(n));
    for (auto _ : state) benchmark::DoNotOptimize(t.BufferText().size());
}

// The first step of reading it back: one pass that finds each element and its id.
void BM_SplitBuffer10k(benchmark::State& state) {
    World world("split");
    world.net->reachable = false;
    AnalyticsServerHttpImpl t;
    t.Init();
    for (int n = 0; n < kBufferEvents; ++n) t.Send(LevelSizedEvent(n));
    const std::string text = t.BufferText();
    std::vector<vesk::analytics::BufferElement> elements;
    for (auto _ : state) benchmark::DoNotOptimize(vesk::analytics::SplitEventArray(text, elements));
    if (elements.size() != kBufferEvents) state.SkipWithError("not every element was found");
}

// Reading it back at start: one pass over the text; the events are restored when used.
void BM_ReadBuffer10k(benchmark::State& state) {
    World world("read");
    world.net->reachable = false;
    {
        AnalyticsServerHttpImpl writer;
        writer.Init();
        for (int n = 0; n < kBufferEvents; ++n) writer.Send(LevelSizedEvent(n));
        writer.WriteBufferIfPending();
    }
    size_t loaded = 0;
    for (auto _ : state) {
        auto t = std::make_unique<AnalyticsServerHttpImpl>();
        t->Init();
        loaded = t->FailedCount();
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    if (loaded != kBufferEvents) state.SkipWithError("not every event was read back");
    state.counters["events"] = double(loaded);
}

// What using every one of them costs: each restored as its own class.
void BM_RestoreAll10k(benchmark::State& state) {
    World world("restore");
    world.net->reachable = false;
    {
        AnalyticsServerHttpImpl writer;
        writer.Init();
        for (int n = 0; n < kBufferEvents; ++n) writer.Send(LevelSizedEvent(n));
        writer.WriteBufferIfPending();
    }
    AnalyticsServerHttpImpl t;
    t.Init();
    for (auto _ : state) benchmark::DoNotOptimize(t.FailedEvents().size());
}

// 1,000 events handed over in one frame while offline, and that frame: one store write.
void BM_Burst1000(benchmark::State& state) {
    World world("burst");
    world.net->reachable = false;
    size_t writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<EventBase>> events = Events(kBurst);
        vesk::EngineStorage::Instance().SetString(vesk::Constants::EventData, "[]");
        auto t = std::make_unique<AnalyticsServerHttpImpl>();
        t->Init();
        state.ResumeTiming();
        for (auto& e : events) t->Send(std::move(e));
        world.rt.StepFrame();
        state.PauseTiming();
        writes += t->BufferWrites();
        t.reset();
        state.ResumeTiming();
    }
    state.counters["writes_per_burst"] = double(writes) / double(state.iterations());
}

// ---- memory ----

// What a queued event holds once handed over (its tagged text and the queue's bookkeeping), in
// heap bytes and allocations, next to the length of its text. Each event is built just before
// its Send (not counted) and freed inside it, so what stays is what the transport keeps.
void BM_MemoryPerQueuedEvent(benchmark::State& state) {
    World world("memory");
    world.net->reachable = false;
    double bytesPerEvent = 0, allocsPerEvent = 0, textBytes = 0;
    for (auto _ : state) {
        AnalyticsServerHttpImpl t;
        t.Init();
        textBytes = double(LevelSizedEvent(0)->WithTypeTag().dump().size());
        long long allocs = 0;
        const size_t before = mallinfo2().uordblks;
        for (int n = 0; n < kBufferEvents; ++n) {
            pinwood_test::SetCounting(false);
            std::unique_ptr<EventBase> e = LevelSizedEvent(n);
            pinwood_test::SetCounting(true);
            const long long a = pinwood_test::Allocations();
            t.Send(std::move(e));  // the event itself is freed here
            allocs += pinwood_test::Allocations() - a;
        }
        const size_t after = mallinfo2().uordblks;
        bytesPerEvent = (double(after) - double(before)) / kBufferEvents;
        allocsPerEvent = double(allocs) / kBufferEvents;
    }
    state.counters["heap_bytes_per_event"] = bytesPerEvent;
    state.counters["text_bytes_per_event"] = textBytes;
    state.counters["allocs_per_send"] = allocsPerEvent;
}

// What a delivered event leaves behind: only its id, for the duplicate check. A first round warms
// up what grows to a bound of its own (the runner's connections, the store's page cache); the
// second is counted.
void BM_MemoryPerDeliveredEvent(benchmark::State& state) {
    if (!Emulator().Ok()) return state.SkipWithError(Emulator().Why().c_str());
    constexpr int kDelivered = 2000;
    World world("delivered", Emulator().BaseUrl());
    double bytesPerEvent = 0;
    for (auto _ : state) {
        AnalyticsServerHttpImpl t;
        t.Init();
        auto deliver = [&](int from) {
            for (int sent = 0; sent < kDelivered;) {
                for (int i = 0; i < 20 && sent < kDelivered; ++i, ++sent)
                    t.Send(LevelSizedEvent(from + sent));
                world.rt.StepFrame();
            }
            while (t.UndeliveredCount() > 0) world.rt.StepFrame();
            world.rt.StepFrames(10);
        };
        deliver(0);
        const size_t before = mallinfo2().uordblks;
        deliver(kDelivered);
        const size_t after = mallinfo2().uordblks;
        bytesPerEvent = (double(after) - double(before)) / kDelivered;
        if (t.SessionEventCount() != 2 * kDelivered) state.SkipWithError("not every event was delivered");
    }
    state.counters["heap_bytes_per_event"] = bytesPerEvent;
}

}  // namespace

// Each transport run right after the runner's with the same pace, for its ratio counter: ten
// events handed over a frame (a busy game), and one a frame (each event its own buffer writes).
BENCHMARK_TEMPLATE(BM_RunnerRaw, 10)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK_TEMPLATE(BM_TransportSendToStored, 10)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK_TEMPLATE(BM_RunnerRaw, 1)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK_TEMPLATE(BM_TransportSendToStored, 1)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_WriteBuffer10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_BufferText10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_SplitBuffer10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ReadBuffer10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_RestoreAll10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Burst1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_MemoryPerQueuedEvent)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryPerDeliveredEvent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pinwood_test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int perFrame : {10, 1}) {
        const double runner = reporter.Rate("BM_RunnerRaw<" + std::to_string(perFrame) + ">"),
                     transport = reporter.Rate("BM_TransportSendToStored<" + std::to_string(perFrame) + ">");
        if (runner > 0 && transport > 0)
            std::printf(
                "Send to stored, %d a frame: transport / runner alone: %.0f / %.0f events/s = ratio %.2f "
                "(goal >= 0.80)\n",
                perFrame, transport * kDeliveryBatch, runner * kDeliveryBatch, transport / runner);
    }
    return 0;
}
