/*
 * bench_floor.cpp - the transcendental floor of a stale frame: only the
 * sines, cosines, arc tangents, square roots and divisions whose inputs
 * change from frame to frame, on inputs that change as a real frame's do,
 * and nothing else (no polynomial, no matrix, no host call).  A stale frame
 * cannot cost less than this with the same library functions and exact
 * arithmetic; BM_FrameStale is printed as a multiple of it.
 *
 * Per stale frame, with the plug-in's default nutation table (one row):
 *   sine and cosine   8 of the Earth orientation (precession zeta, theta,
 *                     z; the nutation row's argument; true and mean
 *                     obliquity; nutation in longitude; apparent sidereal
 *                     time), one per Newton step of Kepler's equation, one of
 *                     the eccentric anomaly found;
 *   arc tangent       3: longitude, geodetic latitude, ground-track heading;
 *   square root       2: of the geodetic conversion (the two of the
 *                     propagation take the same input every frame);
 *   division          25 plus one per Newton step of Kepler's equation and
 *                     one per Newton pass of the geodetic conversion.
 * The step and pass counts are those of the plug-in's own solvers at the
 * benchmark orbit, found before the timing.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_orbit.h"
#include "tavri_vendra.h"

namespace
{

/* A value that moves on by a fixed step every frame. */
struct Drifting {
    double value, step;
    double next() { return value += step; }
};

constexpr int EARTH_ORIENTATION_SINCOS = 8;
constexpr int FIXED_DIVISIONS = 25;
constexpr int MAX_STEPS = 64;

void BM_TranscendentalFloor(benchmark::State &state)
{
    /* Counts of the plug-in's solvers at the benchmark orbit. */
    const bench::KeplerOrbit orbit;
    const bench::StateVector sv = orbit.state_at(0.0);
    ORBITAL_ELEMENTS oe{};
    orb_car_to_elem(sv.pos, sv.vel, bench::MU, &oe);
    double E = 0.0;
    int kepler_steps = KepEqtnE(oe.mean_anom + bench::FRAME_STEP * oe.mean_motion, oe.e_mag, &E);
    float lat, lon, alt;
    int geodetic_passes = geodetic_lat_long_alt(sv.pos, &lat, &lon, &alt);
    if (kepler_steps < 1 || kepler_steps > MAX_STEPS || geodetic_passes < 1 ||
        geodetic_passes > MAX_STEPS) {
        state.SkipWithError("the solvers did not converge at the benchmark orbit");
        return;
    }
    const double frame_days = bench::FRAME_STEP / 86400.0;
    const double frame_centuries = frame_days / 36525.0;
    const double rad = 0.01745329;

    /* Angles of the Earth orientation (radians), each moving at its own
     * rate: precession about 2306 arcsec per century, the Moon's node
     * -1934 degrees per century, obliquities and nutation slowly, sidereal
     * time one turn per sidereal day. */
    Drifting eo[EARTH_ORIENTATION_SINCOS] = {
        {2306.2181 / 3600.0 * rad * 0.24, 2306.2181 / 3600.0 * rad * frame_centuries},
        {2004.3109 / 3600.0 * rad * 0.24, 2004.3109 / 3600.0 * rad * frame_centuries},
        {2306.2181 / 3600.0 * rad * 0.24, 2306.2181 / 3600.0 * rad * frame_centuries},
        {(125.0445 - 1934.1363 * 0.24) * rad, -1934.1363 * rad * frame_centuries},
        {0.40904, -0.013 * rad * frame_centuries + 1e-12},
        {0.40900, -0.013 * rad * frame_centuries},
        {-6.8e-5, 1e-13},
        {1.0, bench::FRAME_STEP * 7.292115e-5},
    };
    /* The eccentric anomaly's Newton iterates and its final value: the mean
     * motion per frame. */
    Drifting anomaly[MAX_STEPS + 1];
    for (int k = 0; k <= kepler_steps; ++k)
        anomaly[k] = {oe.mean_anom + 1e-9 * k, bench::FRAME_STEP * oe.mean_motion};
    /* Dividends of the frame's divisions: times, angles and positions that
     * move every frame, over divisors of their own size. */
    Drifting dividend[FIXED_DIVISIONS + 2 * MAX_STEPS];
    double divisor[FIXED_DIVISIONS + 2 * MAX_STEPS];
    const int divisions = FIXED_DIVISIONS + kepler_steps + geodetic_passes;
    for (int k = 0; k < divisions; ++k) {
        dividend[k] = {6.8e6 * (1.0 + 1e-3 * k), 150.0};
        divisor[k] = 3600.0 + 7.0 * k;
    }
    static bench::SampleFeed feed;
    Drifting heading_y{0.1, 1e-4}, heading_x{0.2, 1e-4};

    for (auto _ : state) {
        if (feed.empty()) {
            state.PauseTiming();
            feed.refill();
            state.ResumeTiming();
        }
        const bench::StateVector &s = feed.take();
        for (Drifting &a : eo) {
            const double x = a.next();
            benchmark::DoNotOptimize(std::sin(x));
            benchmark::DoNotOptimize(std::cos(x));
        }
        for (int k = 0; k <= kepler_steps; ++k) {
            const double x = anomaly[k].next();
            benchmark::DoNotOptimize(std::sin(x));
            benchmark::DoNotOptimize(std::cos(x));
        }
        benchmark::DoNotOptimize(std::atan2(s.pos[1], s.pos[0]));
        const double m = s.pos[0] * s.pos[0] + s.pos[1] * s.pos[1];
        benchmark::DoNotOptimize(std::sqrt(m));
        benchmark::DoNotOptimize(std::sqrt(m + s.pos[2] * s.pos[2]));
        benchmark::DoNotOptimize(std::atan2(s.pos[2], m));
        benchmark::DoNotOptimize(std::atan2(heading_y.next(), heading_x.next()));
        for (int k = 0; k < divisions; ++k)
            benchmark::DoNotOptimize(dividend[k].next() / divisor[k]);
    }
    state.counters["sincos"] = EARTH_ORIENTATION_SINCOS + kepler_steps + 1;
    state.counters["atan2"] = 3;
    state.counters["sqrt"] = 2;
    state.counters["divisions"] = divisions;
}
BENCHMARK(BM_TranscendentalFloor);

} // namespace
