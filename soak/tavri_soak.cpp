/*
 * tavri_soak - runs the real tavri_vendra module in the stand-in host for
 * many frames (10^8 by default, "tavri_soak [frames]") and checks that it
 * keeps working: the Earth and horizon nodes follow ERFA's ground position
 * of the orbit, the heading follows the ground track, far-off samples are
 * rejected every time, the host's counters stay consistent, and resident
 * memory does not grow.  Exit status 0 when every check holds.
 */
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "erfa_ground_position.h"
#include "resident_memory.h"
#include "soak_schedule.h"
#include "test_utc_clock.h"
#include "vendra_test_support.h"

namespace ks = keshisp_standin;

namespace
{

constexpr std::int64_t EPOCH_UNIX = 1710936000; /* 2024-03-20T12:00:00Z */
constexpr std::int64_t DEFAULT_FRAMES = 100000000;
constexpr std::int64_t WARM_UP_FRAMES = 300000; /* covers every kind of event once */
constexpr std::int64_t CHECK_EVERY = 600;       /* frames between position checks */
constexpr int HEADING_RING = 100;               /* frames the heading is averaged over */
constexpr double MU = 3.986012e14, RADIUS = 6378137.0 + 410000.0; /* iss_sample's orbit */

/* Tolerances of the position checks, as for the undisturbed ground track:
 * longitude 0.002 degrees (degree factor 0.01745329 on the unreduced GMST,
 * one-term nutation), latitude 0.001 degrees (the single-precision geodetic
 * iteration stops at |F| <= 0.001; over 19 days of host time the largest
 * latitude difference seen is 0.00098 degrees), altitude 0.002 km (single
 * precision near 6780 km). */
constexpr double LON_TOL = 0.002, LAT_TOL = 0.001, ALT_TOL = 0.002;
/* The heading is the mean of 100 frame-to-frame directions on the
 * latitude-longitude map, compared with the direction of the chord over the
 * same 100 frames: single-precision positions move about 1e-3 degrees per
 * frame and are resolved to about 8e-6 degrees, so one direction is good to
 * about 0.5 degrees and their mean to well under that; the track turns by
 * less than 0.2 degrees in 100 frames.  Bound: 1 degree. */
constexpr double HEADING_TOL = 1.0;

double orbit_rate()
{
    return std::sqrt(MU / RADIUS) / RADIUS;
}

struct Failures {
    std::int64_t count = 0;
    std::int64_t runs_checked = 0, rejections_checked = 0, positions_checked = 0,
                 headings_checked = 0;
    void report(std::int64_t frame, const char *what, double value)
    {
        if (++count <= 200)
            std::fprintf(stderr, "tavri_soak: frame %lld: %s (%g)\n", static_cast<long long>(frame),
                         what, value);
    }
};

/* Loads the module into a kivo scene with the host's own recording off
 * (its notice and log recording grows without bound). */
bool start_host()
{
    vendra_test::make_kivo_scene();
    tavri_host::node("EARTH")->attrib = 2;
    tavri_host::node("ISS_INERTIAL_ATT")->attrib = 4;
    tavri_host::record_notices(false);
    tavri_host::record_log(false);
    tavri_host::set_log_sink({});
    test_utc_clock::follow_host_clock(EPOCH_UNIX);
    const auto r = tavri_host::load_plugin(vendra_test::module_path(), {});
    if (!r.loaded || r.status != 1) {
        std::fprintf(stderr, "tavri_soak: cannot load the module: %s\n", r.error.c_str());
        return false;
    }
    ks::publish();
    ks::set_sample(vendra_test::iss_sample(0.0, 0.0)); /* every name readable */
    tavri_host::set_seconds(0.0);
    tavri_host::run_frame(); /* finds the channel */
    return true;
}

/* The telemetry names as strings made once: serving a value then allocates
 * nothing, so that the soak loop itself does not make the resident memory
 * grow (under AddressSanitizer every freed block is held in quarantine). */
struct Names {
    std::string coarse{ks::COARSE_TIME_TAG}, fine{ks::FINE_TIME_TAG};
    std::string pos[3]{ks::POSITION[0], ks::POSITION[1], ks::POSITION[2]};
    std::string vel[3]{ks::VELOCITY[0], ks::VELOCITY[1], ks::VELOCITY[2]};
};

/* Serves position, velocity and tag of a sample; the attitude and Sun
 * values stay those of the first sample. */
void serve_sample(const Names &names, const ks::Sample &s)
{
    ks::set_value(names.coarse, s.coarse_time_tag);
    ks::set_value(names.fine, s.fine_time_tag);
    for (int i = 0; i < 3; ++i) {
        ks::set_value(names.pos[i], s.pos[i]);
        ks::set_value(names.vel[i], s.vel[i]);
    }
}

/* Sets the telemetry for frame n; tag becomes the coarse tag now served. */
void serve_telemetry(const Names &names, std::int64_t n, const soak::FrameEvent &e, double &tag)
{
    if (e.new_sample) {
        tag = 100.0 + static_cast<double>(n / soak::FRAMES_PER_SECOND);
        auto s = vendra_test::iss_sample(orbit_rate() * e.host_time, tag);
        if (e.offset)
            s.pos[0] += soak::OFFSET_M;
        serve_sample(names, s);
    }
    if (e.tag_fault)
        ks::set_unreadable(names.coarse);
    if (e.paused)
        tavri_host::node("EARTH")->attrib = 0;
}

void restore_after(const Names &names, const soak::FrameEvent &e, double tag)
{
    if (e.tag_fault)
        ks::set_value(names.coarse, tag);
    if (e.paused)
        tavri_host::node("EARTH")->attrib = 2;
}

/* A sample that has arrived and not yet been seen by a run of the cycle
 * (a run whose time tag is unreadable, or a paused one, does not see it). */
struct PendingSample {
    bool waiting = false, offset = false;
};

/* Node notices and the data-state indicator of one run in the running
 * cycle: a taken-up sample writes 3 ground and 3 attitude nodes, a
 * propagated run the 3 ground nodes, a rejected sample none. */
void check_run(std::int64_t n, const soak::FrameEvent &e, PendingSample &sample,
               std::int64_t notices, Failures &f)
{
    if (e.new_sample)
        sample = {true, e.offset};
    if (e.tag_fault || e.paused)
        return; /* no run of the cycle */
    const PendingSample seen = sample;
    sample = {};
    const double indicator = tavri_host::node("ISS_STATE")->x;
    if (n < soak::PAUSE_SETTLE_FRAMES || soak::pause_within(n, soak::PAUSE_SETTLE_FRAMES))
        return; /* waiting for the time tag to change */
    ++f.runs_checked;
    if (seen.waiting && seen.offset) {
        ++f.rejections_checked;
        if (notices != 0 || indicator != 0.0)
            f.report(n, "a sample 20 km off was taken up", static_cast<double>(notices));
    } else if (seen.waiting) {
        if (notices != 6 || indicator != 0.0)
            f.report(n, "a fresh sample did not write the six nodes", static_cast<double>(notices));
    } else if (notices != 3 || indicator != 1.0) {
        f.report(n, "a propagated run did not write the three ground nodes",
                 static_cast<double>(notices));
    }
}

erfa_reference::GroundPosition true_ground_position(double t)
{
    const auto truth = vendra_test::iss_sample(orbit_rate() * t, 0.0);
    return erfa_reference::ground_position(static_cast<double>(EPOCH_UNIX) + t, truth.pos);
}

/* EARTH, HORIZON and EARTH_DIR against ERFA at host time t. */
void check_ground(std::int64_t n, double t, Failures &f)
{
    const auto ref = true_ground_position(t);
    ++f.positions_checked;
    const TVS_NODE *earth = tavri_host::node("EARTH");
    const double dlon = erfa_reference::longitude_difference(earth->Y, ref.lon_deg);
    if (!(std::fabs(dlon) < LON_TOL))
        f.report(n, "EARTH longitude off ERFA (deg)", dlon);
    if (!(std::fabs(earth->P - ref.lat_deg) < LAT_TOL))
        f.report(n, "EARTH latitude off ERFA (deg)", earth->P - ref.lat_deg);
    const double dalt = tavri_host::node("HORIZON")->z - 6371.0 - ref.alt_km;
    if (!(std::fabs(dalt) < ALT_TOL))
        f.report(n, "HORIZON height off ERFA (km)", dalt);

    const auto before =
        true_ground_position(t - static_cast<double>(HEADING_RING) / soak::FRAMES_PER_SECOND);
    const double chord_lon = ref.lon_deg - before.lon_deg;
    if (std::fabs(chord_lon) > 180.0)
        return; /* the chord crosses the date line: its direction is not the track's */
    const double chord = std::atan2(ref.lat_deg - before.lat_deg, chord_lon) * 180.0 / M_PI;
    if (std::fabs(chord) > 50.0)
        return; /* near the edge of the heading window */
    const double heading = tavri_host::node("EARTH_DIR")->R;
    ++f.headings_checked;
    if (!(std::fabs(heading - chord) < HEADING_TOL))
        f.report(n, "EARTH_DIR heading off the ground track (deg)", heading - chord);
}

void check_counters(std::int64_t runs, Failures &f)
{
    const tavri_host::Counters &c = tavri_host::counters();
    if (c.unbracketed_modified != 0)
        f.report(runs, "modified notices outside a bracket", double(c.unbracketed_modified));
    if (c.unbalanced_brackets != 0 || c.begin_calls != c.end_calls || tavri_host::bracket_depth())
        f.report(runs, "unbalanced modify brackets", double(c.unbalanced_brackets));
    if (c.execute_core_calls < runs || c.execute_core_calls > 2 * runs)
        f.report(runs, "TVF_ExecuteCore not called once or twice per run",
                 double(c.execute_core_calls));
}

} // namespace

int main(int argc, char **argv)
{
    const std::int64_t frames = argc > 1 ? std::atoll(argv[1]) : DEFAULT_FRAMES;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: tavri_soak [frames]   (default %lld)\n",
                     static_cast<long long>(DEFAULT_FRAMES));
        return 2;
    }
    if (!start_host())
        return 1;

    Failures failures;
    const std::int64_t warm_up = frames < 4 * WARM_UP_FRAMES ? frames * 3 / 10 : WARM_UP_FRAMES;
    std::int64_t start_rss = resident_bytes(), runs = 1;
    double tag = 0.0;
    PendingSample pending;
    const Names names;
    const auto wall_start = std::chrono::steady_clock::now();

    for (std::int64_t n = 0; n < frames; ++n) {
        if (n == warm_up)
            start_rss = resident_bytes();
        const soak::FrameEvent e = soak::frame_event(n);
        serve_telemetry(names, n, e, tag);
        const std::int64_t notices = tavri_host::counters().modified_calls;
        tavri_host::set_seconds(e.host_time);
        tavri_host::run_frame();
        ++runs;
        const std::int64_t written = tavri_host::counters().modified_calls - notices;
        check_run(n, e, pending, written, failures);
        restore_after(names, e, tag);
        if (e.throttled) {
            const std::int64_t reads = ks::read_count();
            tavri_host::set_seconds(e.host_time + 1e-5);
            tavri_host::run_frame();
            ++runs;
            if (ks::read_count() != reads)
                failures.report(n, "a run within the minimum interval read telemetry", 0);
        }
        /* Only after runs that wrote the nodes (not rejected, tag readable). */
        if (n % CHECK_EVERY == CHECK_EVERY / 2 && written >= 3 && n > 3 * HEADING_RING &&
            !soak::pause_within(n, soak::PAUSE_SETTLE_FRAMES + 3 * HEADING_RING))
            check_ground(n, e.host_time, failures);
    }
    check_counters(runs, failures);

    const std::int64_t end_rss = resident_bytes();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    std::printf("tavri_soak: %lld frames (%lld runs) in %.1f s of wall time, %.3g days of host "
                "time\n",
                static_cast<long long>(frames), static_cast<long long>(runs), wall,
                static_cast<double>(frames) / soak::FRAMES_PER_SECOND / 86400.0);
    std::printf("tavri_soak: resident memory %lld bytes after %lld warm-up frames, %lld bytes "
                "at the end (%+lld)\n",
                static_cast<long long>(start_rss), static_cast<long long>(warm_up),
                static_cast<long long>(end_rss), static_cast<long long>(end_rss - start_rss));
    std::printf("tavri_soak: checked %lld runs (%lld rejections), %lld ground positions, %lld "
                "headings\n",
                static_cast<long long>(failures.runs_checked),
                static_cast<long long>(failures.rejections_checked),
                static_cast<long long>(failures.positions_checked),
                static_cast<long long>(failures.headings_checked));
    if (start_rss < 0 || end_rss < 0)
        failures.report(frames, "resident memory unreadable", 0);
    else if (end_rss > start_rss)
        failures.report(frames, "resident memory grew (bytes)", double(end_rss - start_rss));
    if (failures.count != 0) {
        std::fprintf(stderr, "tavri_soak: FAILED, %lld failed checks\n",
                     static_cast<long long>(failures.count));
        return 1;
    }
    std::printf("tavri_soak: passed\n");
    return 0;
}
