// For benchmarks that hold one side against another: the console report, keeping the best
// real time of each benchmark function over its repetitions (-1 when a run failed).
//
//   BestTimeReporter report;
//   benchmark::RunSpecifiedBenchmarks(&report);
//   const double ours = report.times["BM_Ours"];
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            const double time = run.error_occurred ? -1.0 : run.GetAdjustedRealTime();
            const auto [at, fresh] = times.emplace(name, time);
            if (!fresh && at->second >= 0)
                at->second = time < 0 ? time : std::min(at->second, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// A benchmark program's main: the benchmarks the command line names run once through `report`;
// false when the command line holds an argument the benchmark library does not know.
inline bool RunBenchmarksForBestTimes(int* argc, char** argv, BestTimeReporter* report)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(report);
    benchmark::Shutdown();
    return true;
}
