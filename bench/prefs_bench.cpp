// Save latency of one changed int through Prefs, against the same upsert committed with raw SQLite
// (WAL, synchronous=FULL, prepared statements, one transaction) on the same file system in the same run.
// Goal: Prefs at most 1.2x raw. Each pair runs on the temp directory (PINWOOD_BENCH_TMP, TMPDIR or /tmp)
// and, where it exists, on /dev/shm: there fsync costs nothing, so the ratio shows Prefs' own overhead.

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
