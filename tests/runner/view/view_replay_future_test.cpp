/*
 * view_replay_future_test.cpp - the viewer's passes and track ahead over
 * a recording (--telemetry FILE), from the orbit the replay's source
 * gives (read on from the places its earlier orbits marked), are those of
 * an orbit read from the recording's start each time: field for field,
 * for refreshes in order and out of order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay_orbit_reference.h"
#include "run/telemetry_source.h"
#include "runner_test_util.h"
#include "view/view_future.h"
#include "view/view_passes.h"

using namespace tavri_run;
using replay_orbit_reference::positions_from_the_start;
using replay_orbit_reference::state_cells;
using replay_orbit_reference::state_header;

namespace
{

constexpr std::int64_t EPOCH_MS = 1575914400000; /* 2019-12-09T18:00:00Z */
/* 14 hours at 1 Hz: a whole search of the passes ahead fits in it. */
constexpr int ROWS = 14 * 3600 + 1;

std::string write_recording(const std::string &dir)
{
    const std::string path = dir + "/orbit.csv";
    std::string text = state_header() + "\n";
    for (int k = 0; k < ROWS; ++k)
        text += std::to_string(k) + "," + state_cells(k) + "\n";
    runner_test::write_file(path, text);
    return path;
}

void expect_same_passes(const std::vector<Pass> &got, const std::vector<Pass> &expected, double t0)
{
    ASSERT_EQ(got.size(), expected.size()) << "refresh at " << t0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Pass &g = got[i], &e = expected[i];
        SCOPED_TRACE("refresh at " + std::to_string(t0) + ", pass " + std::to_string(i));
        EXPECT_EQ(g.rise_time, e.rise_time);
        EXPECT_EQ(g.rise_azimuth_deg, e.rise_azimuth_deg);
        EXPECT_EQ(g.culmination_time, e.culmination_time);
        EXPECT_EQ(g.max_elevation_deg, e.max_elevation_deg);
        EXPECT_EQ(g.culmination_azimuth_deg, e.culmination_azimuth_deg);
        EXPECT_EQ(g.set_time, e.set_time);
        EXPECT_EQ(g.set_azimuth_deg, e.set_azimuth_deg);
        EXPECT_EQ(g.visible, e.visible);
        EXPECT_EQ(g.risen_before, e.risen_before);
        EXPECT_EQ(g.sets_after, e.sets_after);
    }
}

TEST(RunnerViewReplayFuture, PassesAndTrackAheadAsFromTheStart)
{
    const std::string path = write_recording(runner_test::test_directory());
    Options o;
    o.telemetry = path;
    o.epoch_ms = EPOCH_MS;
    o.view = true;
    TelemetrySource source;
    std::string error;
    ASSERT_TRUE(source.open(o, error)) << error;
    std::int64_t frames = 0;
    ASSERT_TRUE(source.frames(o, frames, error)) << error;
    const ObserverSite site{45.0, 10.0, 300.0};
    const struct {
        const char *name;
        std::vector<double> refreshes; /* host times, in the order made */
    } cases[] = {
        {"in order", {0.0, 300.0, 3600.5, 20000.0, 40000.0, 47000.25}},
        {"out of order", {45000.0, 100.0, 30000.25, 45000.0, 7000.0, ROWS + 10.0}},
    };
    std::size_t passes = 0, ticks = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EarthOrientation earth, reference_earth;
        for (double t0 : c.refreshes) {
            double until = 0.0, reference_until = 0.0;
            const std::vector<Pass> got =
                view_passes(source.future_positions(o, frames), earth, EPOCH_MS, t0, site, until);
            const std::vector<Pass> expected =
                view_passes(positions_from_the_start(path), reference_earth, EPOCH_MS, t0, site,
                            reference_until);
            expect_same_passes(got, expected, t0);
            EXPECT_EQ(until, reference_until) << "refresh at " << t0;
            passes += got.size();
            /* The track ahead from the same refresh time. */
            const ViewFuturePositions track = source.future_positions(o, frames);
            const ViewFuturePositions reference_track = positions_from_the_start(path);
            for (double t = t0; t <= t0 + VIEW_FUTURE_SPAN_S; t += VIEW_FUTURE_STEP_S) {
                ViewFuturePoint p, q;
                const bool known = view_future_point(track, earth, EPOCH_MS, t, p);
                ASSERT_EQ(known,
                          view_future_point(reference_track, reference_earth, EPOCH_MS, t, q))
                    << "refresh at " << t0 << ", tick " << t;
                if (!known)
                    break;
                ++ticks;
                EXPECT_EQ(p.utc_ms, q.utc_ms);
                EXPECT_EQ(p.lat, q.lat) << "tick " << t;
                EXPECT_EQ(p.lon, q.lon) << "tick " << t;
                EXPECT_EQ(p.height_km, q.height_km) << "tick " << t;
                EXPECT_EQ(p.sunlit, q.sunlit) << "tick " << t;
            }
        }
    }
    /* The orbit passes over the place several times in each search. */
    EXPECT_GT(passes, 20u);
    EXPECT_GT(ticks, 3000u);
}

} // namespace
