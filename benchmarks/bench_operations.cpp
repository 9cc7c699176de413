/*
 * bench_operations.cpp - the hot operations of a frame, called directly
 * (tavri_vendra_core), and the reference frame: the same Earth-orientation
 * and geodetic work done with ERFA.
 */
#include <benchmark/benchmark.h>

#include <erfa.h>
#include <erfam.h>

#include <cstring>

#include "bench_orbit.h"
#include "tavri_host.h"
#include "tavri_vendra.h"

namespace
{

/* Julian dates of the benchmark epoch, 2024-03-20 12:00 (TT and UT1 are
 * taken 69.184 s apart, as then). */
constexpr double EPOCH_TT_JD = 2460390.0;
constexpr double TT_MINUS_UT1_DAYS = 69.184 / 86400.0;
constexpr double SECONDS_PER_DAY = 86400.0;

/* Makes the feed's next block of states, outside the timing, when it is
 * used up. */
void top_up(bench::SampleFeed &feed, benchmark::State &state)
{
    if (!feed.empty())
        return;
    state.PauseTiming();
    feed.refill();
    state.ResumeTiming();
}

/* A time record and an Earth-orientation record, initialized as the
 * plug-in initializes its own (UTC clock defaults replaced by the epoch). */
struct EarthOrientation {
    UTIME U;
    RNP R;
    double t = 0.0;

    EarthOrientation()
    {
        std::memset(&U, 0, sizeof U);
        std::memset(&R, 0, sizeof R);
        S_univ_time_init(&U);
        U.in.Time_Input = 1;
        U.in.year = 2024, U.in.month = 3, U.in.day = 20, U.in.hour = 12, U.in.min = 0;
        U.in.second = 0.0;
        univ_time_init(&U, &t);
        S_rnp_init(&R);
        rnp_J2000_init(&R, &U, &t);
    }
};

/* The full-option update of the J2000 to Earth-fixed rotation.  np_J2000
 * reads only jed and GMST of the time record, which advance here by one
 * frame step each iteration (univ_time is measured on its own). */
void BM_np_J2000(benchmark::State &state)
{
    EarthOrientation eo;
    const double djed = bench::FRAME_STEP / SECONDS_PER_DAY;
    const double dgmst = bench::FRAME_STEP * eo.U.out.ratio;
    for (auto _ : state) {
        eo.U.out.jed += djed;
        eo.U.out.GMST += dgmst;
        eo.t += bench::FRAME_STEP;
        np_J2000(&eo.R, &eo.U, &eo.t);
        benchmark::DoNotOptimize(eo.R.out.RNP);
    }
}
BENCHMARK(BM_np_J2000);

/* The time update of every stale frame. */
void BM_univ_time(benchmark::State &state)
{
    EarthOrientation eo;
    for (auto _ : state) {
        eo.t += bench::FRAME_STEP;
        univ_time(&eo.U, &eo.t);
        benchmark::DoNotOptimize(eo.U.out.GMST);
    }
}
BENCHMARK(BM_univ_time);

/* Two-body propagation of the elements by one frame step. */
void BM_get_estimated_position(benchmark::State &state)
{
    const bench::StateVector sv = bench::KeplerOrbit().state_at(0.0);
    ORBITAL_ELEMENTS oe{};
    orb_car_to_elem(sv.pos, sv.vel, bench::MU, &oe);
    double pos[3], vel[3];
    for (auto _ : state) {
        get_estimated_position(bench::MU, &oe, bench::FRAME_STEP, pos, vel);
        benchmark::DoNotOptimize(pos);
        benchmark::DoNotOptimize(vel);
    }
}
BENCHMARK(BM_get_estimated_position);

/* Elements from a state vector, over a ring of states along the orbit. */
void BM_orb_car_to_elem(benchmark::State &state)
{
    constexpr int RING = 256;
    static bench::StateVector ring[RING];
    const bench::KeplerOrbit orbit;
    for (int k = 0; k < RING; ++k)
        ring[k] = orbit.state_at(60.0 * k);
    ORBITAL_ELEMENTS oe{};
    int k = 0;
    for (auto _ : state) {
        orb_car_to_elem(ring[k].pos, ring[k].vel, bench::MU, &oe);
        benchmark::DoNotOptimize(oe);
        k = (k + 1) & (RING - 1);
    }
}
BENCHMARK(BM_orb_car_to_elem);

/* Geodetic conversion, heading smoothing and node writes, with the station
 * moving along its orbit (taken as Earth-fixed: the ground track stays
 * smooth, so the heading takes its ordinary road).  The nodes are those of
 * the frame benchmarks' scene in the stand-in host (notice recording off);
 * the plug-in module there keeps its own copies of the node indices and the
 * heading history, untouched by these calls. */
void BM_CalcLatLong_PCS(benchmark::State &state)
{
    bench::start_frame_rig();
    earth_node = TVF_GetNodeID("EARTH");
    earth_dir_node = TVF_GetNodeID("EARTH_DIR");
    horizon_node = TVF_GetNodeID("HORIZON");
    if (earth_node < 0 || earth_dir_node < 0 || horizon_node < 0) {
        state.SkipWithError("no scene in the stand-in host");
        return;
    }
    static bench::SampleFeed feed;
    for (auto _ : state) {
        top_up(feed, state);
        CalcLatLong_PCS(feed.take().pos);
    }
    benchmark::DoNotOptimize(tavri_host::node(earth_node)->P);
}
BENCHMARK(BM_CalcLatLong_PCS);

/* The reference: the Earth-orientation and geodetic work of a stale frame
 * done with ERFA - IAU 1976 precession, IAU 1980 nutation and mean
 * obliquity, nutation matrix, GAST = GMST (IAU 1982) + equation of the
 * equinoxes (IAU 1994), Earth rotation, the rotated position and its
 * geodetic coordinates on the plug-in's ellipsoid (a = 6378.14 km,
 * f = 1/298.3). */
void BM_ErfaReferenceFrame(benchmark::State &state)
{
    static bench::SampleFeed feed;
    double tt = EPOCH_TT_JD - ERFA_DJ00; /* days from J2000, TT */
    const double dt = bench::FRAME_STEP / SECONDS_PER_DAY;
    for (auto _ : state) {
        tt += dt;
        top_up(feed, state);
        const double ut1 = tt - TT_MINUS_UT1_DAYS;
        double rp[3][3], rn[3][3], npb[3][3], dpsi, deps;
        eraPmat76(ERFA_DJ00, tt, rp);
        eraNut80(ERFA_DJ00, tt, &dpsi, &deps);
        const double epsa = eraObl80(ERFA_DJ00, tt);
        eraNumat(epsa, dpsi, deps, rn);
        eraRxr(rn, rp, npb);
        const double gast = eraGmst82(ERFA_DJ00, ut1) + eraEqeq94(ERFA_DJ00, tt);
        eraRz(gast, npb);
        const bench::StateVector &sv = feed.take();
        double pos[3] = {sv.pos[0], sv.pos[1], sv.pos[2]}, ecef[3];
        eraRxp(npb, pos, ecef);
        double elong, phi, height;
        eraGc2gde(6378140.0, 1.0 / 298.3, ecef, &elong, &phi, &height);
        benchmark::DoNotOptimize(elong);
        benchmark::DoNotOptimize(phi);
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(BM_ErfaReferenceFrame);

} // namespace
