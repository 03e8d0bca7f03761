// Save latency of one changed int through Prefs, against the same upsert committed with raw SQLite
// (WAL, synchronous=FULL, prepared statements, one transaction) on the same file system in the same run.
// Goal: Prefs at most 1.2x raw. Each pair runs on the temp directory (PINWOOD_BENCH_TMP, TMPDIR or /tmp)
// and, where it exists, on /dev/shm: there fsync costs nothing, so the ratio shows Prefs' own overhead.
// PrefsSaveLarge12MB runs beside them: the Save of a 12 MB string value rewritten, goal under 50 ms on disk.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs.h"
#include "tests/support/ratio_reporter.h"
#include "tests/support/test_dir.h"

namespace {

namespace fs = std::filesystem;

// Keys besides the one that changes, so both stores hold a realistic table.
constexpr int kOtherKeys = 50;

// A fresh folder of the benchmark's own on the file system under `base`; this process's own, so
// that two runs at once keep apart.
constexpr const char* kGroup = "pinwood-prefs-bench";
std::string MakeTempDir(const std::string& base, const char* name) {
    const fs::path dir =
        pinwood_test::FreshDirUnder(base, kGroup, name + std::string("-") + std::to_string(getpid()));
    return fs::is_directory(dir) ? dir.string() : "";
}

void PrefsSave(benchmark::State& state, const std::string& base) {
    const std::string dir = MakeTempDir(base, "prefs");
    std::string error;
    auto prefs = dir.empty() ? nullptr : engine::Prefs::Open(dir, &error);
    if (!prefs) {
        state.SkipWithError(("cannot open a store in " + base + ": " + error).c_str());
        return;
    }
    for (int i = 0; i < kOtherKeys; ++i) prefs->SetInt("key" + std::to_string(i), i);
    prefs->Save();
    int32_t value = 0;
    for (auto _ : state) {
        prefs->SetInt("counter", ++value);
        if (!prefs->Save()) {
            state.SkipWithError("Save failed");
            break;
        }
    }
    prefs.reset();
    fs::remove_all(dir);
}

// Save latency of a large string rewritten with a little more each time, the way a buffer of queued
// records that one record joins is rewritten: 12 MB, one more 1.2 KB record per Save. Goal: under 50 ms
// on disk.
constexpr size_t kLargeValueBytes = 12'000'000;
constexpr size_t kRecordBytes = 1'200;

void PrefsSaveLarge(benchmark::State& state, const std::string& base) {
    const std::string dir = MakeTempDir(base, "prefs-large");
    std::string error;
    auto prefs = dir.empty() ? nullptr : engine::Prefs::Open(dir, &error);
    if (!prefs) {
        state.SkipWithError(("cannot open a store in " + base + ": " + error).c_str());
        return;
    }
    for (int i = 0; i < kOtherKeys; ++i) prefs->SetInt("key" + std::to_string(i), i);
    std::string value(kLargeValueBytes, 'r');
    prefs->SetString("buffer", value);
    prefs->Save();
    char next = 'a';
    for (auto _ : state) {
        state.PauseTiming();
        value.append(kRecordBytes, next);
        next = next == 'z' ? 'a' : static_cast<char>(next + 1);
        state.ResumeTiming();
        prefs->SetString("buffer", value);
        if (!prefs->Save()) {
            state.SkipWithError("Save failed");
            break;
        }
    }
    state.counters["value_MB"] = static_cast<double>(value.size()) / 1e6;
    prefs.reset();
    fs::remove_all(dir);
}

void RawCommit(benchmark::State& state, const std::string& base) {
    const std::string dir = MakeTempDir(base, "raw");
    sqlite3* db = nullptr;
    if (dir.empty() || sqlite3_open((dir + "/prefs.sqlite").c_str(), &db) != SQLITE_OK) {
        state.SkipWithError(("cannot open a database in " + base).c_str());
        sqlite3_close(db);
        return;
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL);"
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49)"
                 "INSERT INTO prefs SELECT 'key' || i, 'int', i FROM n;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *begin = nullptr, *upsert = nullptr, *commit = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       -1, &upsert, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    int32_t value = 0;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_text(upsert, 1, "counter", -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 3, ++value);
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        if (rc != SQLITE_DONE || sqlite3_step(commit) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(commit);
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(upsert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
    fs::remove_all(dir);
}

std::string FileSystemName(const std::string& dir) {
    struct statfs info {};
    if (statfs(dir.c_str(), &info) != 0) return "unknown";
    return info.f_type == 0x01021994 ? "tmpfs" : "disk";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> bases;
    const char* configured = std::getenv("PINWOOD_BENCH_TMP");
    if (!configured) configured = std::getenv("TMPDIR");
    bases.push_back(configured ? configured : "/tmp");
    if (fs::is_directory("/dev/shm") && bases[0] != "/dev/shm") bases.push_back("/dev/shm");

    for (const std::string& base : bases) {
        // Real time: a commit waits on fsync, which costs no CPU.
        benchmark::RegisterBenchmark(("PrefsSave[" + base + "]").c_str(), PrefsSave, base)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("RawSqliteCommit[" + base + "]").c_str(), RawCommit, base)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        // Enough Saves to cross a checkpoint of the log, whose cost the mean then carries.
        benchmark::RegisterBenchmark(("PrefsSaveLarge12MB[" + base + "]").c_str(), PrefsSaveLarge, base)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(30);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pinwood_test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const std::string& base : bases) {
        std::error_code ec;
        fs::remove(fs::path(base) / kGroup, ec);  // once empty
        const double prefs = reporter.Nanoseconds("PrefsSave[" + base + "]");
        const double raw = reporter.Nanoseconds("RawSqliteCommit[" + base + "]");
        if (prefs <= 0.0 || raw <= 0.0) continue;
        std::printf("Prefs::Save / raw SQLite commit on %s (%s): %.0f ns / %.0f ns = %.2fx (goal <= 1.20x)\n",
                    base.c_str(), FileSystemName(base).c_str(), prefs, raw, prefs / raw);
    }
    return 0;
}
