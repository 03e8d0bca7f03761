// Memory over many levels: `pinwood --headless --autoplay 100 --offline` from a fresh data folder,
// its resident set (VmRSS in /proc/PID/status) read each time it prints a level's line. The first
// five levels warm the process up (first level, first screens, first ad); every level after them
// should cost nothing that stays: the growth per level is the least-squares slope of the resident
// set over levels 6..100. Goal: 0 (flat; from run to run the slope wanders by a few tens of kB).
//
// Arg 0: headless as it runs by default (nothing drawn unless asked); 1: with --screenshots, so two
// frames a level are drawn and every level's picture, meshes and textures go up to the GPU.
//
// Each run stops by itself: the bot plays its hundred levels and every read has a hang guard.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/emulator_process.h"
#include "tests/support/test_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 100;
constexpr int kWarmLevels = 5;

/// VmRSS of a process in kB; -1 when it can't be read (the process has ended).
long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

/// Least-squares slope of y over its index.
double Slope(const std::vector<double>& y) {
    const double n = double(y.size());
    if (y.size() < 2) return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double x = double(i);
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void BM_ResidentSetOverLevels(benchmark::State& state) {
    const bool drawn = state.range(0) == 1;
    if (pinwood_test::PinwoodBinary().empty()) {
        state.SkipWithError("bin/pinwood not found above the benchmark");
        return;
    }
    const fs::path dir = pinwood_test::FreshDir("level_memory_bench", drawn ? "screenshots" : "headless");
    std::vector<std::string> args{pinwood_test::PinwoodBinary().string(),
                                  "--headless",
                                  "--autoplay",
                                  std::to_string(kLevels),
                                  "--offline",
                                  "--data-dir",
                                  (dir / "data").string()};
    if (drawn) args.insert(args.end(), {"--screenshots", (dir / "shots").string()});
    std::vector<double> kb;  // after each level's line
    for (auto _ : state) {
        kb.clear();
        pinwood_test::ChildProcess game(args, /*mergeStderr=*/true);  // its log is read past
        if (!game.Started()) {
            state.SkipWithError(game.Why().c_str());
            return;
        }
        while (const std::optional<std::string> line = game.ReadLine()) {
            if (line->rfind("level ", 0) != 0 || line->find(": pieces ") == std::string::npos) continue;
            if (const long rss = ResidentKb(game.Pid()); rss > 0) kb.push_back(double(rss));
        }
        if (!game.Wait().ExitedWith(0)) {
            state.SkipWithError("pinwood did not win its levels and exit with 0");
            return;
        }
    }
    if (kb.size() < size_t(kLevels)) {
        state.SkipWithError("fewer level lines than levels played");
        return;
    }
    const std::vector<double> after(kb.begin() + kWarmLevels, kb.end());
    const double slope = Slope(after);
    state.counters["level5_MB"] = kb[kWarmLevels - 1] / 1024.0;
    state.counters["level100_MB"] = kb.back() / 1024.0;
    state.counters["growth_kB_per_level"] = slope;
    std::printf(
        "Resident set over %d levels (%s): %.1f MB after level %d, %.1f MB after level %d; growth per "
        "level after the first five %+.1f kB (goal 0, flat)\n",
        kLevels, drawn ? "headless, --screenshots: two frames drawn a level" : "headless",
        kb[kWarmLevels - 1] / 1024.0, kWarmLevels, kb.back() / 1024.0, int(kb.size()), slope);
}

}  // namespace

BENCHMARK(BM_ResidentSetOverLevels)
    ->ArgName("drawn")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
