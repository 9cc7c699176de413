/*
 * bench_main.cpp - tavri_bench: runs the benchmarks (five repetitions unless
 * the command line says otherwise) with Google Benchmark's own reporters
 * (--benchmark_format, --benchmark_out), and then prints on standard error
 * the frame times against the ERFA reference frame and the transcendental
 * floor measured in the same run, from the medians of the repetitions.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr const char *DEFAULT_REPETITIONS = "--benchmark_repetitions=5";
constexpr const char *DEFAULT_DISPLAY = "--benchmark_display_aggregates_only=true";

/* The display reporter that --benchmark_format asks for ("console", the
 * default, "json" or "csv"), or null for an unknown format (the library
 * then refuses it itself). */
std::unique_ptr<benchmark::BenchmarkReporter> display_reporter(const std::string &format)
{
    if (format == "console") {
        const bool tty = isatty(STDOUT_FILENO) != 0;
        return std::make_unique<benchmark::ConsoleReporter>(
            tty ? benchmark::ConsoleReporter::OO_Defaults : benchmark::ConsoleReporter::OO_Tabular);
    }
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    if (format == "csv") {
        /* Deprecated by the library, but still one of its formats. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
    }
    return nullptr;
}

/* Passes every report on to the display reporter, keeping the median real
 * time (ns) of every benchmark; a benchmark run without repetitions keeps
 * its one time. */
class MedianKeeper : public benchmark::BenchmarkReporter
{
  public:
    explicit MedianKeeper(benchmark::BenchmarkReporter *display) : display_(display) {}

    bool ReportContext(const Context &context) override
    {
        display_->SetOutputStream(&GetOutputStream());
        display_->SetErrorStream(&GetErrorStream());
        return display_->ReportContext(context);
    }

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
        display_->ReportRuns(runs);
    }

    void Finalize() override { display_->Finalize(); }

    /* Median of a benchmark in ns, or a negative value when it did not run. */
    double median_ns(const std::string &name) const
    {
        auto it = medians_.find(name);
        return it == medians_.end() ? -1.0 : it->second;
    }

  private:
    benchmark::BenchmarkReporter *display_;
    std::map<std::string, double> medians_;
};

/* The medians (ns) of frame and of the reference it is divided by, in t
 * and ref; false, after a line saying so, when either did not run. */
bool medians_of(const MedianKeeper &keeper, const char *frame, const char *reference, double &t,
                double &ref)
{
    t = keeper.median_ns(frame);
    ref = keeper.median_ns(reference);
    if (t >= 0.0 && ref >= 0.0)
        return true;
    std::fprintf(stderr, "  %-18s / %s: not measured in this run\n", frame, reference);
    return false;
}

void print_ratio(const MedianKeeper &keeper, const char *frame, double target)
{
    double t, ref;
    if (!medians_of(keeper, frame, "BM_ErfaReferenceFrame", t, ref))
        return;
    const double ratio = t / ref;
    std::fprintf(
        stderr,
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
    std::fprintf(stderr, "  %-18s - %-20s = %8.1f ns, / ERFA = %.3f  (the plug-in's own share)\n",
                 frame, share, t - s, (t - s) / ref);
}

void print_time(const MedianKeeper &keeper, const char *frame, double target_ns)
{
    const double t = keeper.median_ns(frame);
    if (t < 0.0) {
        std::fprintf(stderr, "  %-18s: not measured in this run\n", frame);
        return;
    }
    if (target_ns > 0.0)
        std::fprintf(stderr, "  %-18s = %8.1f ns  (target <= %.0f ns: %s)\n", frame, t, target_ns,
                     t <= target_ns ? "met" : "NOT met");
    else
        std::fprintf(stderr, "  %-18s = %8.1f ns\n", frame, t);
}

/* The stale frame as a multiple of the transcendental floor. */
void print_floor_ratio(const MedianKeeper &keeper, const char *frame, double target)
{
    double t, floor;
    if (!medians_of(keeper, frame, "BM_TranscendentalFloor", t, floor))
        return;
    const double ratio = t / floor;
    std::fprintf(
        stderr,
        "  %-18s / BM_TranscendentalFloor = %7.1f ns / %7.1f ns = %.2f  (aim <= %.0f: %s)\n", frame,
        t, floor, ratio, target, ratio <= target ? "met" : "NOT met");
}

/* The value of a flag given as --name=value, or fallback. */
std::string flag_value(int argc, char **argv, const char *flag, const char *fallback)
{
    const std::size_t n = std::strlen(flag);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, n) == 0 && argv[i][n] == '=')
            return argv[i] + n + 1;
    return fallback;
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

    const std::string format = flag_value(argc, argv, "--benchmark_format", "console");
    std::unique_ptr<benchmark::BenchmarkReporter> display = display_reporter(format);
    if (display == nullptr) {
        std::fprintf(stderr, "tavri_bench: unknown --benchmark_format '%s' (console, json, csv)\n",
                     format.c_str());
        return 1;
    }
    MedianKeeper keeper(display.get());
    benchmark::RunSpecifiedBenchmarks(&keeper);

    std::fflush(stdout);
    std::fprintf(stderr,
                 "\nFrame times against the ERFA reference frame and the transcendental floor\n"
                 "(medians of this run):\n");
    print_ratio(keeper, "BM_FrameStale", 0.1);
    print_floor_ratio(keeper, "BM_FrameStale", 2.0);
    print_ratio(keeper, "BM_FrameFresh", 0.2);
    print_net_ratio(keeper, "BM_FrameStale", "BM_StandInStaleReads");
    print_net_ratio(keeper, "BM_FrameFresh", "BM_StandInFreshReads");
    print_time(keeper, "BM_FrameThrottled", 50.0);
    print_time(keeper, "BM_FrameRejected", 0.0);
    print_time(keeper, "BM_ErfaReferenceFrame", 0.0);
    print_time(keeper, "BM_TranscendentalFloor", 0.0);
    benchmark::Shutdown();
    return 0;
}
