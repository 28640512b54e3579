#pragma once

// Shared by the benchmarks: how a result line looks, medians, and a Google Benchmark
// reporter that keeps the median of each benchmark so that main() can form ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// One line per figure, read by scripts/bench.sh:
//   RESULT <TAB> name <TAB> project <TAB> floor <TAB> ratio
// The figures are already formatted with their unit.
inline void printResult(const std::string& name, const std::string& project,
                        const std::string& floor, double ratio)
{
    std::printf("RESULT\t%s\t%s\t%s\t%.2f\n", name.c_str(), project.c_str(), floor.c_str(), ratio);
    std::fflush(stdout);
}

// A duration with a unit that keeps three significant digits or so.
inline std::string formatSeconds(double seconds)
{
    char text[32];
    if (seconds >= 1.0)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f µs", seconds * 1e6);
    return text;
}

template <typename T> T median(std::vector<T> values)
{
    if (values.empty())
        return T{};
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Prints what the console reporter prints and keeps, per benchmark (name with its
// arguments), the median real time of its repetitions in seconds.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                FFailed = true;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                FMedians[keyOf(run)] = run.GetAdjustedRealTime() * toSeconds(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median of "name" or "name/args"; negative when it did not run or failed.
    double seconds(const std::string& name) const
    {
        const auto found = FMedians.find(name);
        return found == FMedians.end() ? -1.0 : found->second;
    }
    bool failed() const { return FFailed; }

private:
    // The name and arguments, without the run settings ("min_time:", "repeats:", ...).
    static std::string keyOf(const Run& run)
    {
        const std::string& args = run.run_name.args;
        return run.run_name.function_name + (args.empty() ? "" : "/" + args);
    }

    static double toSeconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-9;
        case benchmark::kMicrosecond:
            return 1e-6;
        case benchmark::kMillisecond:
            return 1e-3;
        case benchmark::kSecond:
            return 1.0;
        }
        return 1.0;
    }

    std::map<std::string, double> FMedians;
    bool FFailed = false;
};

// Runs the registered benchmarks with their repetitions interleaved at random, so that the
// project and its floor share the machine's slow and quick moments alike.
inline int runInterleaved(int argc, char** argv, MedianReporter& reporter)
{
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 64;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

} // namespace bench
