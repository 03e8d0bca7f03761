// One frame of a busy scene: 1,000 objects with an update each, 100 running routines and 100
// tweens. Goal: under 1 % of a 60 Hz frame (167 us) on one core, and no heap allocation per frame
// once the scene is warm. Allocations are counted by replacing the global operator new.
#include <benchmark/benchmark.h>

#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "tests/support/alloc_counter.h"

using namespace engine;

namespace {

struct Ticker : Behaviour {
    float angle = 0;
    void Update() override {
        angle += 90.0f * Time::DeltaTime();
        if (angle > 360.0f) angle -= 360.0f;
    }
};

struct RoutineHost : Behaviour {};

Routine EveryFrame(int& counter) {
    for (;;) {
        ++counter;
        co_await NextFrame();
    }
}

Routine Periodic(int& counter) {
    for (;;) {
        co_await WaitSeconds(0.25f);
        ++counter;
        co_await WaitRealSeconds(0.1f);
    }
}

void BM_Frame(benchmark::State& state) {
    Runtime rt(std::make_unique<ManualClock>());
    for (int i = 0; i < 1000; ++i) GameObject::Create("Ticker")->AddComponent<Ticker>();
    auto* host = GameObject::Create("Host")->AddComponent<RoutineHost>();
    int counter = 0;
    for (int i = 0; i < 100; ++i) host->StartRoutine(i % 2 ? EveryFrame(counter) : Periodic(counter));
    for (int i = 0; i < 100; ++i) {
        Transform* t = GameObject::Create("Tweened")->transform();
        ScaleTo(t, Vec3{0.94f, 0.94f, 1}, 0.5f + 0.01f * float(i)).SetLoops(-1, LoopType::Yoyo);
    }
    rt.StepFrames(240);  // warm: every buffer at its working size

    const long long before = pinwood_test::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        rt.StepFrame();
        ++frames;
    }
    const long long allocations = pinwood_test::Allocations() - before;
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
    state.counters["objects"] = double(rt.ObjectCount());
    state.counters["routines"] = double(rt.Routines().Count());
    state.counters["tweens"] = double(Tweens::Get().ActiveCount());
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
