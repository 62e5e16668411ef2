#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

// Console output plus the time per pass of each benchmark, for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> secondsPerPass;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                secondsPerPass[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
            // Statistics of repetitions ("name_median"), per pass already.
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_unit == benchmark::StatisticUnit::kTime)
                secondsPerPass[run.benchmark_name()]
                    = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per pass of the named benchmark; 0 when it did not run.
    double find(const std::string &name) const
    {
        const auto it = secondsPerPass.find(name);
        return it == secondsPerPass.end() ? 0.0 : it->second;
    }
};
