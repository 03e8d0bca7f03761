// vesk-emulator under load: 32 clients on loopback post analytics events as the SDK does (each
// event encrypted with the payload key, sent as the form field "data" with the agent header, one
// kept-alive connection per client) for a fixed time, against the emulator as its own process
// with a durable event store, strict about the contract. Reported: requests per second, latency
// (p50, p99, the slowest), the emulator's resident memory before and after and its peak between,
// and whether every event answered 200 is stored exactly once (events/counts: events, deliveries,
// repeats). A run that loses, repeats or invents an event ends in an error, not in figures.
//
// The run stops by itself: at the time given, or once kMaxRequests were sent, whichever comes
// first; every request has a time-out. The exit status is 1 when the run ended in an error.
//   emulator_load_bench                        32 clients, 30 s
//   emulator_load_bench --load_seconds=3       a short run
//   emulator_load_bench --load_clients=8       fewer clients
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "emulator/contract.h"
#include "emulator/service_client.h"
#include "sdk/crypto/crpyto.h"
#include "tests/support/emulator_process.h"
#include "tests/support/payload_key.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Set from the command line (main below).
int gLoadSeconds = 30;
int gClients = 32;
// Set when the run ended in an error, for the exit status.
bool gFailed = false;

void Fail(benchmark::State& state, const std::string& why) {
    gFailed = true;
    state.SkipWithError(why.c_str());
}

// A bound on the run besides its time: far beyond what a 30 s run reaches on loopback.
constexpr int64_t kMaxRequests = 5'000'000;
// No request waits longer than this; one that does counts as failed.
constexpr long kRequestTimeoutMs = 10'000;

// A status field of /proc/PID/status in kB ("VmRSS", "VmHWM"); 0 when unreadable.
long StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return 0;
}

// Resets the peak to the current resident size (Linux 4.0+), so that VmHWM is the load's peak.
void ResetPeak(pid_t pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

size_t Discard(char*, size_t size, size_t n, void*) {
    return size * n;
}

// An analytics event with every key of its record, unique by `n` (0 or more).
Json Event(int64_t n) {
    static const char* kTypes[] = {"level_start", "level_end", "session_start", "ad_impression",
                                   "first_open"};
    Json event = vesk::emulator::SampleRecord("Analytics");
    event["event_id"] = "load-" + std::to_string(n);
    event["event_type"] = kTypes[n % 5];
    return event;
}

struct ClientResult {
    std::vector<float> latenciesMs;  // of the requests answered 200
    int64_t failed = 0;
    std::string firstFailure;
};

// One client: a kept-alive connection, events posted back to back until the deadline or the count.
void RunClient(const std::string& url, const std::string& key, Clock::time_point deadline,
               std::atomic<int64_t>& next, ClientResult& result) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.failed = 1;
        result.firstFailure = "curl_easy_init failed";
        return;
    }
    curl_slist* headers =
        curl_slist_append(nullptr, ("X-Vesk-Agent: " + vesk::emulator::SampleAgent("pinwood")).c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    result.latenciesMs.reserve(1 << 16);
    while (Clock::now() < deadline) {
        const int64_t n = next.fetch_add(1);
        if (n >= kMaxRequests) break;
        const vesk::CryptoResult sealed = vesk::Crpyto::TryEncrypt(Event(n).dump(), key);
        curl_mime* mime = curl_mime_init(curl);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, "data");
        curl_mime_data(part, sealed.text.data(), sealed.text.size());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
        const Clock::time_point start = Clock::now();
        const CURLcode rc = curl_easy_perform(curl);
        const float ms = std::chrono::duration<float, std::milli>(Clock::now() - start).count();
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_mime_free(mime);
        if (rc == CURLE_OK && status == 200) {
            result.latenciesMs.push_back(ms);
        } else {
            if (result.failed++ == 0)
                result.firstFailure =
                    rc != CURLE_OK ? curl_easy_strerror(rc) : "status " + std::to_string(status);
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

float Percentile(const std::vector<float>& sorted, double share) {
    if (sorted.empty()) return 0;
    const size_t at =
        std::min(sorted.size() - 1, static_cast<size_t>(share * static_cast<double>(sorted.size())));
    return sorted[at];
}

void BM_AnalyticsLoad(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string key = pinwood_test::RandomPayloadKey();
    pinwood_test::EmulatorLaunch launch;
    launch.name = "emulator_load_bench";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    pinwood_test::EmulatorProcess emulator(launch);
    if (!emulator.Ok()) return Fail(state, emulator.Why());
    const pid_t pid = emulator.Pid();
    const std::string url = emulator.BaseUrl() + "/analytics/v3";
    vesk::emulator::ServiceClient admin(emulator.BaseUrl(), key, 600'000);

    // One event first: the store open and the server's code warm before the figures start.
    Json warmUp = Event(0);
    warmUp["event_id"] = "load-warm-up";
    if (admin.Call("/analytics/v3", warmUp, true).reply.status != 200)
        return Fail(state, "the warm-up event was refused");
    const long rssBeforeKb = StatusKb(pid, "VmRSS");
    ResetPeak(pid);

    std::vector<ClientResult> results(static_cast<size_t>(gClients));
    std::atomic<int64_t> next{0};
    double seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point deadline = start + std::chrono::seconds(gLoadSeconds);
        std::vector<std::thread> clients;
        for (ClientResult& result : results)
            clients.emplace_back(RunClient, std::cref(url), std::cref(key), deadline, std::ref(next),
                                 std::ref(result));
        for (std::thread& client : clients) client.join();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const long rssAfterKb = StatusKb(pid, "VmRSS");
    const long peakKb = StatusKb(pid, "VmHWM");

    std::vector<float> latencies;
    int64_t failed = 0;
    std::string firstFailure;
    for (ClientResult& result : results) {
        latencies.insert(latencies.end(), result.latenciesMs.begin(), result.latenciesMs.end());
        failed += result.failed;
        if (firstFailure.empty()) firstFailure = result.firstFailure;
    }
    std::sort(latencies.begin(), latencies.end());
    const int64_t answered = static_cast<int64_t>(latencies.size());

    state.counters["clients"] = gClients;
    state.counters["requests"] = static_cast<double>(answered + failed);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["requests_per_s"] = seconds > 0 ? static_cast<double>(answered) / seconds : 0;
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = latencies.empty() ? 0 : latencies.back();
    state.counters["rss_before_MB"] = rssBeforeKb / 1024.0;
    state.counters["rss_after_MB"] = rssAfterKb / 1024.0;
    state.counters["rss_peak_MB"] = peakKb / 1024.0;

    // Every event answered 200 is stored, once; the warm-up event besides. A failed request may
    // or may not have been stored (a time-out after the store), so none may fail.
    const std::optional<Json> counts = admin.Admin("GET", "/_emulator/events/counts");
    if (!counts || !counts->is_object()) return Fail(state, "no event counts");
    const int64_t events = counts->value("events", int64_t{-1});
    const int64_t repeats = counts->value("repeats", int64_t{-1});
    state.counters["stored_events"] = static_cast<double>(events);
    state.counters["stored_repeats"] = static_cast<double>(repeats);
    if (failed > 0) {
        const std::string why = std::to_string(failed) + " requests failed, the first: " + firstFailure;
        return Fail(state, why);
    }
    if (events != answered + 1 || repeats != 0) {
        const std::string why = "stored " + std::to_string(events) + " events with " +
                                std::to_string(repeats) + " repeats for " + std::to_string(answered + 1) +
                                " answered";
        return Fail(state, why);
    }
}
BENCHMARK(BM_AnalyticsLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Takes "--load_seconds=N" and "--load_clients=N" out of the arguments; false on a bad value.
bool TakeLoadFlags(int* argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* arg = argv[i];
        for (const auto& [name, into, low, high] : {std::tuple{"--load_seconds=", &gLoadSeconds, 1, 3600},
                                                    std::tuple{"--load_clients=", &gClients, 1, 512}}) {
            if (std::strncmp(arg, name, std::strlen(name)) != 0) continue;
            char* end = nullptr;
            const long value = std::strtol(arg + std::strlen(name), &end, 10);
            if (*end != '\0' || value < low || value > high) {
                std::fprintf(stderr, "emulator_load_bench: %s wants a whole number from %d to %d\n", name,
                             low, high);
                return false;
            }
            *into = static_cast<int>(value);
            arg = nullptr;
            break;
        }
        if (arg) argv[kept++] = argv[i];
    }
    *argc = kept;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeLoadFlags(&argc, argv)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return gFailed ? 1 : 0;
}
