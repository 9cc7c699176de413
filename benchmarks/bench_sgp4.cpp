/*
 * bench_sgp4.cpp - the cost of a telemetry sample of tavri-run --tle: SGP4
 * at the sample time, the TEME to J2000 rotation (ERFA's precession,
 * nutation and equation of the equinoxes), the LVLH and J2000 attitude and
 * the Sun line of sight.  A day of 1 Hz samples is 86400 of them; the
 * counter day_s gives that day in seconds of one core.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "elements/tle_parse.h"
#include "feeds/tle_feed.h"

using namespace tavri_run;

namespace
{

/* The widely published ISS set of 2008-09-20. */
const char *const ISS =
    "ISS (ZARYA)\n1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";

void BM_Sgp4Sample(benchmark::State &state)
{
    std::vector<ElementSet> sets;
    std::string error;
    if (!parse_element_sets(ISS, "iss", sets, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TleSource source;
    source.set = sets[0];
    sgp4_init(sgp4_mean_elements(sets[0]), source.model);
    SimulationSettings settings;
    settings.epoch_ms = 1221913800000LL; /* 2008-09-20T12:30:00Z */
    settings.sample_rate = 1.0;
    settings.duration = 86400.0;
    TleFeed feed(source, settings);
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(feed.advance(t));
        t += 1.0;
    }
    state.counters["day_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 86400.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sgp4Sample);

/* SGP4 alone, for the share of the sample. */
void BM_Sgp4Propagate(benchmark::State &state)
{
    std::vector<ElementSet> sets;
    std::string error;
    parse_element_sets(ISS, "iss", sets, error);
    Sgp4Model model;
    sgp4_init(sgp4_mean_elements(sets[0]), model);
    double minutes = 0.0, r[3], v[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(sgp4_propagate(model, minutes, r, v));
        minutes += 1.0 / 60.0;
    }
}
BENCHMARK(BM_Sgp4Propagate);

/* The whole-run check of --tle before the first frame: SGP4 at every
 * sample time of a day at 1 Hz (86400 samples); a time per iteration of
 * a day's check, whose share of a sample gives the cost at any rate. */
void BM_TleWholeRunCheckOfADay(benchmark::State &state)
{
    std::vector<ElementSet> sets;
    std::string error;
    parse_element_sets(ISS, "iss", sets, error);
    TleSource source;
    source.set = sets[0];
    sgp4_init(sgp4_mean_elements(sets[0]), source.model);
    TleSettings settings;
    settings.path = "iss";
    settings.sampling.epoch_ms = 1221913800000LL; /* 2008-09-20T12:30:00Z */
    settings.sampling.sample_rate = 1.0;
    for (auto _ : state)
        if (!check_tle_run(settings, source, 86400.0, error))
            state.SkipWithError(error.c_str());
}
BENCHMARK(BM_TleWholeRunCheckOfADay)->Unit(benchmark::kMillisecond);

} // namespace
