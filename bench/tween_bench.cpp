// The tween scheduler alone: one update of 1,000 value tweens and 100 looping sequences with
// callbacks, on a scheduler stepped by hand. Goal: well under 100 us per update on one core, and
// no heap allocation once warm (allocations counted by replacing the global operator new).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/tween/tween.h"
#include "tests/support/alloc_counter.h"

using namespace engine;

namespace {

void BM_TweenUpdate(benchmark::State& state) {
    const int tweenCount = static_cast<int>(state.range(0));
    Tweens tweens;
    std::vector<Vec3> values(static_cast<size_t>(tweenCount));
    std::vector<float> tracks(100);
    int calls = 0;
    for (int i = 0; i < tweenCount; ++i) {
        Vec3& v = values[static_cast<size_t>(i)];
        tweens.To([&v] { return v; }, [&v](Vec3 x) { v = x; }, Vec3{1, 2, 0}, 0.3f + 0.001f * float(i))
            .SetEase(i % 2 ? Ease::OutBack : Ease::InOutQuad)
            .SetLoops(-1, LoopType::Yoyo);
    }
    for (float& f : tracks) {
        auto to = [&tweens, &f](float end) {
            return tweens.To([&f] { return f; }, [&f](float x) { f = x; }, end, 0.2f);
        };
        tweens.CreateSequence()
            .Append(to(1.0f))
            .AppendCallback([&calls] { ++calls; })
            .Append(to(0.0f))
            .Join(to(0.5f))
            .AppendInterval(0.1f)
            .SetLoops(-1, LoopType::Yoyo);
    }
    for (int i = 0; i < 240; ++i) tweens.Update(1.0f / 60.0f, 1.0f / 60.0f);

    const long long before = pinwood_test::Allocations();
    long long updates = 0;
    for (auto _ : state) {
        tweens.Update(1.0f / 60.0f, 1.0f / 60.0f);
        ++updates;
    }
    state.counters["allocs_per_update"] =
        updates ? double(pinwood_test::Allocations() - before) / double(updates) : 0.0;
    state.counters["tweens"] = double(tweens.ActiveCount());
    benchmark::DoNotOptimize(calls);
    benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_TweenUpdate)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
