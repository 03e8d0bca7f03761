#pragma once
// A benchmark reporter for goals stated as a ratio of two benchmarks run side by side ("Prefs at
// most 1.2x raw SQLite"): it prints Google Benchmark's console table and keeps each benchmark's
// real time per iteration, the median of its repetitions when repeated, for the closing ratio
// lines. For benchmark binaries (they link benchmark::benchmark); header only.
//
//   pinwood_test::RatioReporter reporter;
//   benchmark::RunSpecifiedBenchmarks(&reporter);
//   if (const double r = reporter.Ratio("Mine", "Raw")) std::printf("... %.2fx\n", r);

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace pinwood_test {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colour only on a terminal: a custom reporter does not get --benchmark_color applied.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || run.run_type == Run::RT_Iteration)
                seconds_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    /// Real seconds per iteration of the benchmark registered as `name`; 0 when it did not run.
    double Seconds(const std::string& name) const {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0.0 : it->second;
    }
    double Nanoseconds(const std::string& name) const { return Seconds(name) * 1e9; }
    /// Iterations per second; 0 when it did not run.
    double Rate(const std::string& name) const {
        const double s = Seconds(name);
        return s > 0 ? 1.0 / s : 0.0;
    }
    /// Time of `name` over time of `reference`; 0 unless both ran.
    double Ratio(const std::string& name, const std::string& reference) const {
        const double a = Seconds(name), b = Seconds(reference);
        return a > 0 && b > 0 ? a / b : 0.0;
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace pinwood_test
