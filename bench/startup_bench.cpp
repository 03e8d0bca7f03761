// Cold start as a player meets it: `pinwood --headless` from a fresh data folder, through the
// loading scene (the remote-config fetch against the emulator, started here as its own process on
// loopback), to the first level built and taking touches. Timed from the spawn of the process to
// the moment its line "pinwood: first level playable ..." is read, so the loader, the libraries'
// start, the graphics context and the loading scene are all in it. Also reported: the time the
// game itself measured from its static initialisation, and the same cold start offline (the fetch
// fails at once), which shows what the fetch costs.
//
// Each run stops by itself: the game plays one level (--autoplay 1) and every read has a hang guard.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/emulator_process.h"
#include "tests/support/payload_key.h"
#include "tests/support/test_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr double kGoalMs = 150.0;
constexpr const char* kPlayable = "pinwood: first level playable ";

using pinwood_test::PinwoodBinary;
using pinwood_test::WriteGameSettings;

struct ColdStart {
    bool ok = false;
    double spawnToPlayableMs = 0;  // measured here
    double ownMs = 0;              // what the game printed (from its static initialisation)
    std::string why;
};

ColdStart RunOnce(const fs::path& dataDir, const std::vector<std::string>& extra) {
    std::vector<std::string> args{PinwoodBinary().string(), "--headless", "--autoplay", "1", "--data-dir",
                                  dataDir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ColdStart result;
    const auto start = std::chrono::steady_clock::now();
    pinwood_test::ChildProcess game(args, /*mergeStderr=*/true);  // its log is read past, not shown
    if (!game.Started()) {
        result.why = game.Why();
        return result;
    }
    while (const std::optional<std::string> line = game.ReadLine()) {
        if (line->rfind(kPlayable, 0) != 0) continue;
        result.spawnToPlayableMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        result.ownMs = std::atof(line->c_str() + std::string(kPlayable).size());
        result.ok = true;
        break;
    }
    game.ReadToEnd();
    const pinwood_test::ExitStatus status = game.Wait();
    if (!status.ExitedWith(0)) {
        result.ok = false;
        result.why = "pinwood ended with " + std::to_string(status.code);
    } else if (!result.ok) {
        result.why = "no \"first level playable\" line";
    }
    return result;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// arg 0: against the emulator; 1: offline.
void BM_ColdStartToFirstPlayableLevel(benchmark::State& state) {
    const bool offline = state.range(0) == 1;
    if (PinwoodBinary().empty()) {
        state.SkipWithError("bin/pinwood not found above the benchmark");
        return;
    }
    const fs::path dir = pinwood_test::FreshDir("startup_bench", offline ? "offline" : "emulator");
    std::unique_ptr<pinwood_test::EmulatorProcess> emulator;
    std::vector<std::string> extra{"--offline"};
    if (!offline) {
        const std::string key = pinwood_test::RandomPayloadKey();
        pinwood_test::EmulatorLaunch launch;
        launch.name = "startup-bench";
        launch.settings = pinwood_test::EmulatorSettingsJson(key);
        emulator = std::make_unique<pinwood_test::EmulatorProcess>(launch);
        if (!emulator->Ok()) {
            state.SkipWithError(emulator->Why().c_str());
            return;
        }
        extra = {"--settings", WriteGameSettings(dir, key, emulator->BaseUrl()).string()};
    }
    std::vector<double> spawn, own;
    int run = 0;
    for (auto _ : state) {
        const fs::path data = dir / ("data-" + std::to_string(run++));  // a fresh player every time
        const ColdStart c = RunOnce(data, extra);
        if (!c.ok) {
            state.SkipWithError(c.why.c_str());
            return;
        }
        state.SetIterationTime(c.spawnToPlayableMs / 1000.0);
        spawn.push_back(c.spawnToPlayableMs);
        own.push_back(c.ownMs);
    }
    state.counters["median_ms"] = Median(spawn);
    state.counters["game_own_ms"] = Median(own);
    std::printf(
        "Cold start to the first playable level%s: median %.1f ms from spawn (%.1f ms by the "
        "game's own clock) over %zu runs (goal < %.0f ms)\n",
        offline ? ", offline" : " through the loading scene against the emulator", Median(spawn), Median(own),
        spawn.size(), kGoalMs);
}

}  // namespace

BENCHMARK(BM_ColdStartToFirstPlayableLevel)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

BENCHMARK_MAIN();
