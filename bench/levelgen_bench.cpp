// Content generation speed: all content on two threads (the build's cost on a 2-core machine),
// and one level at a time (cutting and picture).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "tests/support/test_dir.h"
#include "tools/levelgen/illustration.h"
#include "tools/levelgen/level.h"
#include "tools/levelgen/levelgen.h"

namespace {

// Times content generation at three scales: the whole set written to a fresh folder, a single
// level built in memory, and a single picture drawn from a level built beforehand. Each benchmark
// keeps its setup outside the loop, so only the generator's work is measured.
void BM_GenerateAllContentTwoThreads(benchmark::State& state) {
    const std::filesystem::path dir = pinwood_test::FreshDir("levelgen_bench", "content");
    for (auto _ : state) {
        levelgen::Options o;
        o.outDir = dir.string();
        o.threads = 2;
        const levelgen::Report r = levelgen::Generate(o);
        if (!r.ok) state.SkipWithError(r.error.c_str());
        state.counters["files"] = r.filesWritten;
    }
    std::filesystem::remove_all(dir);
}
// Pinned to one iteration, so the library does not repeat the full generation to gather more time.
BENCHMARK(BM_GenerateAllContentTwoThreads)->Unit(benchmark::kSecond)->Iterations(1);

void BM_BuildLevel(benchmark::State& state) {
    int id = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(levelgen::BuildLevel(id));
}
BENCHMARK(BM_BuildLevel)->Arg(0)->Arg(120)->Arg(243)->Unit(benchmark::kMillisecond);

// The level is built once up front; each iteration pays for a new 512 x 512 canvas, its view and
// the drawing.
void BM_DrawFinalPicture(benchmark::State& state) {
    const levelgen::Level level = levelgen::BuildLevel(120);
    for (auto _ : state) {
        levelgen::Canvas c(512, 512);
        c.View(levelgen::SpriteSquare(level));
        levelgen::DrawIllustration(c, level);
        benchmark::DoNotOptimize(c.surface());
    }
}
BENCHMARK(BM_DrawFinalPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
