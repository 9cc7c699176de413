/*
 * bench_main.cpp - tavri_bench: runs the benchmarks (five repetitions unless
 * the command line says otherwise) and then prints the frame times against
 * the ERFA reference frame measured in the same run, from the medians of
 * the repetitions.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr const char *DEFAULT_REPETITIONS = "--benchmark_repetitions=5";
constexpr const char *DEFAULT_DISPLAY = "--benchmark_display_aggregates_only=true";

/* The console reporter, keeping the median real time (ns) of every
 * benchmark; a benchmark run without repetitions keeps its one time. */
class MedianKeeper : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single)
                medians_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /* Median of a benchmark in ns, or a negative value when it did not run. */
    double median_ns(const std::string &name) const
    {
        auto it = medians_.find(name);
        return it == medians_.end() ? -1.0 : it->second;
    }

  private:
    std::map<std::string, double> medians_;
};

void print_ratio(const MedianKeeper &keeper, const char *frame, double target)
{
    const double t = keeper.median_ns(frame), ref = keeper.median_ns("BM_ErfaReferenceFrame");
    if (t < 0.0 || ref < 0.0) {
        std::printf("  %-18s / BM_ErfaReferenceFrame: not measured in this run\n", frame);
        return;
    }
    const double ratio = t / ref;
    std::printf(
        "  %-18s / BM_ErfaReferenceFrame = %8.1f ns / %8.1f ns = %.3f  (target <= %.1f: %s)\n",
        frame, t, ref, ratio, target, ratio <= target ? "met" : "NOT met");
}

/* The same ratio with the stand-in telemetry's share taken off the frame. */
void print_net_ratio(const MedianKeeper &keeper, const char *frame, const char *share)
{
    const double t = keeper.median_ns(frame), s = keeper.median_ns(share);
    const double ref = keeper.median_ns("BM_ErfaReferenceFrame");
    if (t < 0.0 || s < 0.0 || ref < 0.0)
        return;
    std::printf("  %-18s - %-20s = %8.1f ns, / ERFA = %.3f  (the plug-in's own share)\n", frame,
                share, t - s, (t - s) / ref);
}

void print_time(const MedianKeeper &keeper, const char *frame, double target_ns)
{
    const double t = keeper.median_ns(frame);
    if (t < 0.0) {
        std::printf("  %-18s: not measured in this run\n", frame);
        return;
    }
    if (target_ns > 0.0)
        std::printf("  %-18s = %8.1f ns  (target <= %.0f ns: %s)\n", frame, t, target_ns,
                    t <= target_ns ? "met" : "NOT met");
    else
        std::printf("  %-18s = %8.1f ns\n", frame, t);
}

bool has_flag(int argc, char **argv, const char *flag)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    if (!has_flag(argc, argv, "--benchmark_repetitions"))
        args.push_back(const_cast<char *>(DEFAULT_REPETITIONS));
    if (!has_flag(argc, argv, "--benchmark_display_aggregates_only") &&
        !has_flag(argc, argv, "--benchmark_report_aggregates_only"))
        args.push_back(const_cast<char *>(DEFAULT_DISPLAY));
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);

    std::printf("\nFrame times against the ERFA reference frame (medians of this run):\n");
    print_ratio(keeper, "BM_FrameStale", 0.1);
    print_ratio(keeper, "BM_FrameFresh", 0.2);
    print_net_ratio(keeper, "BM_FrameStale", "BM_StandInStaleReads");
    print_net_ratio(keeper, "BM_FrameFresh", "BM_StandInFreshReads");
    print_time(keeper, "BM_FrameThrottled", 50.0);
    print_time(keeper, "BM_FrameRejected", 0.0);
    print_time(keeper, "BM_ErfaReferenceFrame", 0.0);
    benchmark::Shutdown();
    return 0;
}
