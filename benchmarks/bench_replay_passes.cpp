/*
 * bench_replay_passes.cpp - the cost of one refresh of the viewer's
 * passes over a recording (--telemetry FILE --view): a fresh orbit from
 * the recording's rows, asked as view_passes asks it (every 2 s from the
 * refresh on), late in the run.  Recordings of 1, 6 and 24 hours at 1 Hz,
 * every channel a column (about 400 bytes a row); the refresh half an
 * hour before the recording's end, so that each one needs the same rows
 * (the last 30 minutes) whatever the recording's length.  An earlier
 * refresh of the same run is made before the timing, as the viewer has
 * made them all along.
 */
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "model/telemetry_csv.h"
#include "run/telemetry_source.h"
#include "view/view_passes.h"

using namespace tavri_run;

namespace
{

constexpr double RATE_HZ = 1.0;
/* How long before the recording's end the refresh is made (s). */
constexpr double BEFORE_END_S = 1800.0;
constexpr std::int64_t EPOCH_MS = 1575914400000; /* 2019-12-09T18:00:00Z */

/* A circular orbit 400 km up, inclined 51.6 degrees: J2000 position (m)
 * and velocity (m/s) at t; the other channels fixed plausible values. */
TelemetryRow circular_row(double t)
{
    const double gm = 3.986004418e14, r = 6778137.0, inc = 51.6 * M_PI / 180.0;
    const double n = std::sqrt(gm / (r * r * r)), u = n * t;
    TelemetryRow row;
    row.time = t;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        row.value[c] = 0.25 + 0.001 * c;
        row.readable |= 1u << c;
    }
    const double p[3] = {r * std::cos(u), r * std::sin(u) * std::cos(inc),
                         r * std::sin(u) * std::sin(inc)};
    const double v[3] = {-r * n * std::sin(u), r * n * std::cos(u) * std::cos(inc),
                         r * n * std::cos(u) * std::sin(inc)};
    for (int k = 0; k < 3; ++k) {
        row.value[Channel::pos_x + k] = p[k];
        row.value[Channel::vel_x + k] = v[k];
    }
    return row;
}

/* The recording of `hours` at RATE_HZ, written once per process into a
 * directory of its own under TMPDIR (removed at exit). */
const std::string &recording(int hours)
{
    static std::map<int, std::string> made;
    static std::string dir;
    auto found = made.find(hours);
    if (found != made.end())
        return found->second;
    if (dir.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/tavri_bench_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        std::atexit([] {
            for (const auto &entry : made)
                std::remove(entry.second.c_str());
            ::rmdir(dir.c_str());
        });
    }
    const std::string path = dir + "/" + std::to_string(hours) + "h.csv";
    TelemetryCsvWriter writer;
    std::string error;
    if (!writer.open(path, error))
        std::abort();
    const auto rows = static_cast<std::int64_t>(hours * 3600.0 * RATE_HZ);
    for (std::int64_t k = 0; k <= rows; ++k)
        writer.write(circular_row(static_cast<double>(k) / RATE_HZ));
    if (!writer.close())
        std::abort();
    return made[hours] = path;
}

/* The replay's source opened as tavri-run opens it. */
struct Replay {
    Options options;
    TelemetrySource source;
    std::int64_t frames = 0;
};

std::unique_ptr<Replay> open_replay(int hours)
{
    auto r = std::make_unique<Replay>();
    r->options.telemetry = recording(hours);
    r->options.epoch_ms = EPOCH_MS;
    r->options.view = true;
    std::string error;
    if (!r->source.open(r->options, error) || !r->source.frames(r->options, r->frames, error))
        std::abort();
    return r;
}

/* One refresh of the orbit alone: the positions view_passes asks for. */
double orbit_refresh(const Replay &r, double t0)
{
    const auto positions = r.source.future_positions(r.options, r.frames);
    double sum = 0.0, p[3];
    for (int k = 0; k * VIEW_PASSES_STEP_S <= VIEW_PASSES_SPAN_S; ++k) {
        if (!positions(t0 + k * VIEW_PASSES_STEP_S, p))
            break;
        sum += p[0];
    }
    return sum;
}

void BM_ReplayOrbitRefresh(benchmark::State &state)
{
    const int hours = static_cast<int>(state.range(0));
    const auto r = open_replay(hours);
    const double t0 = hours * 3600.0 - BEFORE_END_S;
    benchmark::DoNotOptimize(orbit_refresh(*r, t0 - 300.0));
    for (auto _ : state)
        benchmark::DoNotOptimize(orbit_refresh(*r, t0));
    struct stat st = {};
    if (::stat(r->options.telemetry.c_str(), &st) == 0)
        state.counters["recording_MB"] = static_cast<double>(st.st_size) / 1e6;
    state.SetLabel(std::to_string(hours) + " h at 1 Hz, refresh at " +
                   std::to_string(static_cast<int>(t0)) + " s");
}
BENCHMARK(BM_ReplayOrbitRefresh)->Arg(1)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond);

/* One whole refresh of the passes, as the viewer makes it. */
void BM_ReplayPassesRefresh(benchmark::State &state)
{
    const int hours = static_cast<int>(state.range(0));
    const auto r = open_replay(hours);
    const double t0 = hours * 3600.0 - BEFORE_END_S;
    const ObserverSite site{48.137, 11.575, 520.0};
    EarthOrientation earth;
    double until = 0.0;
    benchmark::DoNotOptimize(view_passes(r->source.future_positions(r->options, r->frames), earth,
                                         EPOCH_MS, t0 - 300.0, site, until));
    for (auto _ : state) {
        const auto passes = view_passes(r->source.future_positions(r->options, r->frames), earth,
                                        EPOCH_MS, t0, site, until);
        benchmark::DoNotOptimize(passes.data());
    }
    if (until < hours * 3600.0 - 2.0 * VIEW_PASSES_STEP_S)
        state.SkipWithError("the passes did not reach the recording's end");
}
BENCHMARK(BM_ReplayPassesRefresh)->Arg(1)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace
