#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so
// that a benchmark program can print ratios after its table: CPU time for the
// single-thread parts, wall time for the studies (whose names hold "study");
// with --benchmark_repetitions the median of the repetitions.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace varkon::bench {

class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.str();
            const double total =
                name.find("study") != std::string::npos ? run.real_accumulated_time : run.cpu_accumulated_time;
            if (median || !medians_.contains(name)) seconds_[name] = total / static_cast<double>(run.iterations);
            if (median) medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of the first benchmark whose name starts with
    // `prefix`, or a negative number when none ran.
    double find(const std::string& prefix) const {
        for (const auto& [name, value] : seconds_) {
            if (name.starts_with(prefix)) return value;
        }
        return -1;
    }

private:
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};

}  // namespace varkon::bench
