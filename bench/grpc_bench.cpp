// Track calls to the emulator's TLS tracker (started as a process): raw unary calls against the
// same calls through the transport's policy stack (retry, the shared circuit breaker, the call
// layer) on the same channel, one call at a time. Goal: the stack keeps at least 0.9 of the raw
// rate; the difference in time per call is the latency the stack adds, and the stack alone around
// a call that succeeds at once shows what that is without the network's noise.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "sdk/analytics/proto/tracker_call.h"
#include "sdk/resilience/policy.h"
#include "tests/support/emulator_process.h"
#include "tests/support/ratio_reporter.h"

namespace {

using namespace vesk::resilience;

struct Tracker {
    std::unique_ptr<pinwood_test::EmulatorProcess> emulator;
    std::shared_ptr<analyticspb::Tracker::Stub> stub;
};

Tracker& Shared() {
    static Tracker t = [] {
        Tracker out;
        pinwood_test::EmulatorLaunch launch;
        launch.name = "grpc-bench";
        launch.contract = "";
        out.emulator = std::make_unique<pinwood_test::EmulatorProcess>(launch);
        if (!out.emulator->Ok()) return out;
        std::ifstream in(out.emulator->TrackerCertificate());
        std::stringstream pem;
        pem << in.rdbuf();
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = pem.str();
        out.stub = analyticspb::Tracker::NewStub(
            grpc::CreateChannel(out.emulator->TrackerAddress(), grpc::SslCredentials(tls)));
        return out;
    }();
    return t;
}

// The same event each time: a repeat is stored as one row with a count, so the store stays small.
std::shared_ptr<const analyticspb::Event> Event() {
    auto e = std::make_shared<analyticspb::Event>();
    e->set_id("00000000-0000-4000-8000-00000000beef");
    e->set_type("bench_event");
    (*e->mutable_eventdata())["level"] = "3";
    return e;
}

// Waits for one Done.
struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;
    void Set(const Outcome& o) {
        std::lock_guard l(m);
        ok = o.IsSuccess();
        done = true;
        cv.notify_one();
    }
    bool Wait() {
        std::unique_lock l(m);
        cv.wait(l, [this] { return done; });
        done = false;
        return ok;
    }
};

void RawTrack(benchmark::State& state) {
    Tracker& t = Shared();
    if (!t.stub) return state.SkipWithError(t.emulator->Why().c_str());
    const auto event = Event();
    const Action call = vesk::analytics::TrackCall(t.stub, event, 5);
    PolicyContext context;
    Waiter w;
    for (auto _ : state)
        if (call(context, {}, [&](const Outcome& o) { w.Set(o); }), !w.Wait())
            return state.SkipWithError("a raw call failed");
    state.SetItemsProcessed(state.iterations());
}

void PolicyStackTrack(benchmark::State& state) {
    Tracker& t = Shared();
    if (!t.stub) return state.SkipWithError(t.emulator->Why().c_str());
    auto scheduler = std::make_shared<ThreadScheduler>();
    const PolicyStack stack({std::make_shared<RetryPolicy>(scheduler, 3.0),
                             std::make_shared<CircuitBreakerPolicy>(scheduler, 3, 5.0)});
    const auto event = Event();
    CancellationSource source;
    Waiter w;
    for (auto _ : state) {
        auto context = PolicyContext::Make("RetryContext");
        context->Items["CancellationTokenSource"] = source;
        stack.Execute(context, source.Token(), vesk::analytics::TrackCall(t.stub, event, 5),
                      [&](const Outcome& o) { w.Set(o); });
        if (!w.Wait()) return state.SkipWithError("a call through the stack failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// The stack's own cost, without the network: a call layer that succeeds at once.
void PolicyStackAlone(benchmark::State& state) {
    auto scheduler = std::make_shared<ThreadScheduler>();
    const PolicyStack stack({std::make_shared<RetryPolicy>(scheduler, 3.0),
                             std::make_shared<CircuitBreakerPolicy>(scheduler, 3, 5.0)});
    const Action instant = [](PolicyContext&, const CancellationToken&, Done d) { d(Outcome::Succeeded()); };
    CancellationSource source;
    int64_t delivered = 0;
    for (auto _ : state) {
        auto context = PolicyContext::Make("RetryContext");
        context->Items["CancellationTokenSource"] = source;
        stack.Execute(context, source.Token(), instant,
                      [&](const Outcome& o) { delivered += o.IsSuccess(); });
    }
    if (delivered != static_cast<int64_t>(state.iterations())) state.SkipWithError("an instant call failed");
}

BENCHMARK(PolicyStackAlone);
BENCHMARK(RawTrack)->UseRealTime()->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(PolicyStackTrack)->UseRealTime()->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pinwood_test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double raw = reporter.Rate("RawTrack"), stacked = reporter.Rate("PolicyStackTrack");
    if (raw > 0 && stacked > 0) {
        std::printf("Track through the policy stack / raw unary: %.0f / %.0f calls/s = %.2f (goal >= 0.90)\n",
                    stacked, raw, stacked / raw);
        std::printf("latency the stack adds: %.1f us per call (%.1f us against %.1f us)\n",
                    (1.0 / stacked - 1.0 / raw) * 1e6, 1e6 / stacked, 1e6 / raw);
    }
    if (const double alone = reporter.Nanoseconds("PolicyStackAlone"); alone > 0)
        std::printf("the stack itself, around a call that succeeds at once: %.0f ns per call\n", alone);
    Shared().emulator.reset();
    return 0;
}
