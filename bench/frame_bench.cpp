// One frame of a busy scene: 1,000 objects with an update each, 100 running routines and 100
// tweens. Goal: under 1 % of a 60 Hz frame (167 us) on one core, and no heap allocation per frame
// once the scene is warm. Allocations are counted by replacing the global operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"

namespace {
std::atomic<long long> gAllocations{0};
}

void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    ++gAllocations;
    if (void* p = std::aligned_alloc(static_cast<size_t>(a),
                                     (n + static_cast<size_t>(a) - 1) & ~(static_cast<size_t>(a) - 1)))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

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

    const long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        rt.StepFrame();
        ++frames;
    }
    const long long allocations = gAllocations.load() - before;
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
    state.counters["objects"] = double(rt.ObjectCount());
    state.counters["routines"] = double(rt.Routines().Count());
    state.counters["tweens"] = double(Tweens::Get().ActiveCount());
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
