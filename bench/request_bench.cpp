// Requests per second through RequestRunner against a plain libcurl loop, both to the same
// vesk-emulator on loopback, one request at a time. The runner does more per request (encrypt
// the body, decrypt and parse the answer, one routine per request, polling once per frame);
// goal: at least 0.8 of the plain loop's rate. Frames are stepped back to back, as a headless
// run does; a paced 60 Hz game would add up to a frame of latency per request by design.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/runtime.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/settings.h"
#include "sdk/crypto/crpyto.h"
#include "tests/support/emulator_process.h"
#include "tests/support/ratio_reporter.h"
#include "tests/support/test_dir.h"

namespace {

using pinwood_test::EmulatorProcess;

EmulatorProcess& Emulator() {
    static EmulatorProcess emulator("request_bench");
    return emulator;
}

vesk::Settings SettingsFor(const std::string& base) {
    vesk::Settings s;
    vesk::Settings::LoadFile(pinwood_test::ShippedSettingsFile().string(), s, nullptr);
    s.ConsentServiceUrl = base + "/consent";
    return s;
}

size_t Discard(char*, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(size * n, '\0');
    return size * n;
}

// A consent choice with every key of its record: the emulator runs strict and refuses any less.
const engine::Json& SetConsentRecord() {
    static const engine::Json record = {{"idfa", "bench-ad"},     {"bundle_id", "com.pinwood.game"},
                                        {"locale", "DE"},         {"os", "android"},
                                        {"app_version", "0.1.0"}, {"sdk_version", "1.0.0"},
                                        {"device_id", "bench-1"}, {"gdpr_version", "v3"},
                                        {"tarn_id", "pinwood"},   {"ac", true}};
    return record;
}

// The same exchange with libcurl alone: one reused handle, the body encrypted once up front.
void BM_PlainCurlLoop(benchmark::State& state) {
    EmulatorProcess& emulator = Emulator();
    if (!emulator.Ok()) return state.SkipWithError(emulator.Why().c_str());
    const vesk::Settings settings = SettingsFor(emulator.BaseUrl());
    const std::string url = settings.ConsentServiceUrl + "/s";
    const std::string body = vesk::Crpyto::TryEncrypt(SetConsentRecord().dump(), settings.PayloadKey).text;
    CURL* h = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain");
    headers = curl_slist_append(headers, "X-Vesk-Agent: com.pinwood.game 0.1.0 Android pinwood");
    headers = curl_slist_append(headers, "Expect:");
    std::string answer;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    for (auto _ : state) {
        answer.clear();
        long status = 0;
        if (curl_easy_perform(h) != CURLE_OK ||
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
            return state.SkipWithError("plain request failed");
        benchmark::DoNotOptimize(answer.size());
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    state.SetItemsProcessed(state.iterations());
    state.counters["requests_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RequestRunner(benchmark::State& state) {
    EmulatorProcess& emulator = Emulator();
    if (!emulator.Ok()) return state.SkipWithError(emulator.Why().c_str());
    engine::ApplicationInfo app;
    app.dataDirectory = pinwood_test::FreshDir("request_bench", "app").string();
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    vesk::Settings::Override(SettingsFor(emulator.BaseUrl()));
    const engine::Json& record = SetConsentRecord();
    int done = 0, failed = 0;
    auto success = [&](const engine::Json&) { ++done; };
    auto error = [&](const vesk::RequestError&) { ++failed; };
    for (auto _ : state) {
        const int before = done + failed;
        vesk::RequestRunner::Post<engine::Json>(vesk::RequestType::GDPRSetConsent, record, false, success,
                                                error);
        while (done + failed == before) rt.StepFrame();
    }
    if (failed) state.SkipWithError("requests failed");
    state.SetItemsProcessed(state.iterations());
    state.counters["requests_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    vesk::Settings::Reset();
}

}  // namespace

BENCHMARK(BM_PlainCurlLoop)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RequestRunner)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pinwood_test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The same requests, so the ratio of rates is the inverse ratio of times.
    const double runner = reporter.Rate("BM_RequestRunner"), plain = reporter.Rate("BM_PlainCurlLoop");
    if (runner > 0 && plain > 0)
        std::printf("RequestRunner / plain libcurl: %.0f / %.0f requests/s = ratio %.2f (goal >= 0.80)\n",
                    runner, plain, runner / plain);
    return 0;
}
