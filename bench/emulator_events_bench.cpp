// Reading a large analytics event store out of vesk-emulator: 148,000 stored events (a long test
// session's worth), walked page by page through the admin API, against one plain listing. Each
// row starts the emulator afresh over the same store and reports the emulator process's peak
// resident memory (VmHWM) before and after, and this process's own peak while it reads (the
// client side: one page parsed at a time, nothing kept).
//
// The plain listing (GET events, no parameters) is one page of 100 rows; an emulator that answers
// it with every event shows the old whole-store answer's cost: run it with
// VESK_EMULATOR=/path/to/that/vesk-emulator --benchmark_filter=PlainListing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "emulator/event_store.h"
#include "emulator/service_client.h"
#include "tests/support/emulator_process.h"
#include "tests/support/test_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using pinwood_test::EmulatorLaunch;
using pinwood_test::EmulatorProcess;

constexpr int kEvents = 148000;

// A status field of /proc/PID/status in kB ("VmHWM"); 0 when unreadable.
long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return 0;
}

// Resets the peak to the current resident size (Linux 4.0+), so a peak is of what follows.
void ResetPeak(pid_t pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// The emulator this process started: the child named vesk-emulator.
pid_t EmulatorPid() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "status");
        std::string line, command;
        long parent = -1;
        while (std::getline(in, line)) {
            if (line.rfind("Name:", 0) == 0) command = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("PPid:", 0) == 0) parent = std::atol(line.c_str() + 5);
        }
        if (parent == getpid() && command.rfind("vesk-emulator", 0) == 0) return std::stoi(name);
    }
    return -1;
}

// A store of kEvents events shaped like the game's (ids, session, a few level parameters), made
// once per run; every tenth event was delivered twice.
const fs::path& StoreFolder() {
    static const fs::path folder = [] {
        const fs::path dir = pinwood_test::FreshDir("emulator_events_bench", "store");
        std::string error;
        auto store = vesk::emulator::EventStore::Open((dir / "data").string(), &error,
                                                      vesk::emulator::EventStore::Durability::Normal);
        if (!store) {
            std::fprintf(stderr, "emulator_events_bench: %s\n", error.c_str());
            return dir;
        }
        const char* types[] = {"level_start", "level_end", "session_start", "ad_impression", "first_open"};
        char id[40];
        for (int i = 0; i < kEvents; ++i) {
            std::snprintf(id, sizeof(id), "%08x-5e1f-4c2b-9a7d-%012d", i * 2654435761u, i);
            const Json event{{"event_id", id},
                             {"event_type", types[i % 5]},
                             {"event_timestamp", 1767225600000 + int64_t{i} * 250},
                             {"session_id", "6f1c2a9e-0b7d-4e51-8c3a-2d9f4b7e1a60"},
                             {"user_id", "b3e9d2c1-7a44-4f0e-9c15-8e2a6d0f3b97"},
                             {"event_data",
                              {{"level", std::to_string(i / 40)},
                               {"status", i % 2 ? "win" : "start"},
                               {"duration", std::to_string(i % 97)},
                               {"piece_count", "9"},
                               {"move_count", std::to_string(i % 53)}}}};
            const int64_t now = 1767225600000 + int64_t{i} * 300;
            store->Add(id, types[i % 5], event, now, &error);
            if (i % 10 == 0) store->Add(id, types[i % 5], event, now + 1, &error);
        }
        return dir;
    }();
    return folder;
}

struct Running {
    std::unique_ptr<EmulatorProcess> emulator;
    std::unique_ptr<vesk::emulator::ServiceClient> client;
    pid_t pid = -1;
};

// The emulator over the prepared store, started afresh; none (with the reason set) when it failed.
std::optional<Running> StartOverStore(benchmark::State& state) {
    EmulatorLaunch launch;
    launch.name = "emulator_events_bench";
    launch.folder = StoreFolder();
    Running running;
    running.emulator = std::make_unique<EmulatorProcess>(launch);
    if (!running.emulator->Ok()) {
        state.SkipWithError(running.emulator->Why().c_str());
        return std::nullopt;
    }
    // The shipped settings' key; the admin API is plain JSON.
    running.client = std::make_unique<vesk::emulator::ServiceClient>(running.emulator->BaseUrl(), "", 600000);
    running.pid = EmulatorPid();
    if (running.pid <= 0) {
        state.SkipWithError("cannot find the emulator's process");
        return std::nullopt;
    }
    return running;
}

std::optional<std::string> Header(const std::string& headers, const std::string& name) {
    const size_t at = headers.find(name + ": ");
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + name.size() + 2;
    return headers.substr(start, headers.find_first_of("\r\n", start) - start);
}

void Report(benchmark::State& state, const Running& running, long serverStartKb, long clientStartKb,
            int64_t rows, int64_t pages, size_t largestBody) {
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["largest_answer_MB"] = static_cast<double>(largestBody) / 1e6;
    state.counters["server_start_MB"] = serverStartKb / 1024.0;
    state.counters["server_peak_MB"] = StatusKb(running.pid, "VmHWM") / 1024.0;
    state.counters["client_start_MB"] = clientStartKb / 1024.0;
    state.counters["client_peak_MB"] = StatusKb(getpid(), "VmHWM") / 1024.0;
}

// Every event, page by page through the next-page token, each page parsed and let go.
void BM_WalkAllEvents(benchmark::State& state) {
    const int limit = static_cast<int>(state.range(0));
    std::optional<Running> running = StartOverStore(state);
    if (!running) return;
    running->client->Get("/_emulator/events?limit=1");  // the store opened and warm
    const long serverStartKb = StatusKb(running->pid, "VmRSS");
    int64_t rows = 0, pages = 0;
    size_t largest = 0;
    long clientStartKb = 0;
    for (auto _ : state) {
        ResetPeak(running->pid);
        ResetPeak(getpid());
        clientStartKb = StatusKb(getpid(), "VmRSS");
        rows = pages = 0;
        std::string cursor;
        while (true) {
            std::string path = "/_emulator/events?limit=" + std::to_string(limit);
            if (!cursor.empty()) path += "&cursor=" + cursor;
            const vesk::emulator::ClientReply reply = running->client->Get(path);
            if (reply.status != 200) return state.SkipWithError(("listing failed: " + reply.body).c_str());
            largest = std::max(largest, reply.body.size());
            const Json page = Json::parse(reply.body, nullptr, false);
            rows += static_cast<int64_t>(page.size());
            ++pages;
            const std::optional<std::string> next = Header(reply.headers, "X-Next-Cursor");
            if (!next) break;
            cursor = *next;
        }
    }
    if (rows < kEvents) state.SkipWithError("the walk did not reach every event");
    Report(state, *running, serverStartKb, clientStartKb, rows, pages, largest);
}
BENCHMARK(BM_WalkAllEvents)->Arg(1000)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// One plain GET events: a page of the default size here (the old emulator: every event at once).
void BM_PlainListing(benchmark::State& state) {
    std::optional<Running> running = StartOverStore(state);
    if (!running) return;
    running->client->Get("/_emulator/status");
    const long serverStartKb = StatusKb(running->pid, "VmRSS");
    int64_t rows = 0;
    size_t largest = 0;
    long clientStartKb = 0;
    for (auto _ : state) {
        ResetPeak(running->pid);
        ResetPeak(getpid());
        clientStartKb = StatusKb(getpid(), "VmRSS");
        const vesk::emulator::ClientReply reply = running->client->Get("/_emulator/events");
        if (reply.status != 200) return state.SkipWithError(("listing failed: " + reply.body).c_str());
        largest = reply.body.size();
        rows = static_cast<int64_t>(Json::parse(reply.body, nullptr, false).size());
    }
    Report(state, *running, serverStartKb, clientStartKb, rows, 1, largest);
}
BENCHMARK(BM_PlainListing)->Iterations(1)->Unit(benchmark::kMillisecond);

// Counts by type over the whole store: one GROUP BY over an index.
void BM_EventCounts(benchmark::State& state) {
    std::optional<Running> running = StartOverStore(state);
    if (!running) return;
    int64_t events = 0;
    for (auto _ : state) {
        const auto counts = running->client->Admin("GET", "/_emulator/events/counts");
        events = counts ? counts->value("events", int64_t{0}) : 0;
    }
    if (events != kEvents) state.SkipWithError("the counts do not add up to the store");
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_EventCounts)->Unit(benchmark::kMillisecond);

// A filtered walk (one type of five, a time window): positions come from the filter's index.
void BM_WalkFiltered(benchmark::State& state) {
    std::optional<Running> running = StartOverStore(state);
    if (!running) return;
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        std::string cursor;
        while (true) {
            std::string path =
                "/_emulator/events?limit=1000&event_type=level_end&from_ms=1767230000000&to_ms=1767250000000";
            if (!cursor.empty()) path += "&cursor=" + cursor;
            const vesk::emulator::ClientReply reply = running->client->Get(path);
            if (reply.status != 200) return state.SkipWithError(("listing failed: " + reply.body).c_str());
            rows += static_cast<int64_t>(Json::parse(reply.body, nullptr, false).size());
            const std::optional<std::string> next = Header(reply.headers, "X-Next-Cursor");
            if (!next) break;
            cursor = *next;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_WalkFiltered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
