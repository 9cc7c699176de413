// The read pattern of the plug-in that tavri-run tells its frames apart by
// (docs/plugin.md, "What the runner reads from a frame"): the real module,
// frame by frame through every road of its cycle, each frame's modified
// notices, telemetry reads and data-state indicator given to the runner's
// classify_frame, which must name the kind the script made.  The pattern
// itself is pinned too, so that a change of it fails here even where the
// classification would still come out right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "run/plugin_run.h"
#include "vendra_test_support.h"

using namespace tavri_run;

namespace ks = keshisp_standin;

namespace
{

constexpr double MU = 3.986012e14, RADIUS = 6378137.0 + 410000.0;

double rate()
{
    return std::sqrt(MU / RADIUS) / RADIUS;
}

/* One scripted frame: what is served before it, and what it must be. */
enum class Serve {
    same,        /* nothing changes */
    good,        /* the orbit's sample at the frame's time, with the next tag */
    far,         /* the same, 5 km off on x */
    slow,        /* the same, its velocity a billion times too small */
    not_finite,  /* the same, a velocity component not a number */
    no_tag,      /* the coarse time tag unreadable */
    no_position, /* a new tag, the x position unreadable */
    earth_off,   /* the EARTH node's enable flag cleared */
    earth_on,    /* set again */
};

struct Step {
    const char *what;
    double t; /* host time, s */
    Serve serve;
    FrameKind kind;
    /* The pattern: telemetry reads and modified notices of the frame (the
     * inertial-position node shown: its notice comes with every full read
     * of position and velocity), and ISS_STATE x after it. */
    std::int64_t reads, notices;
    double indicator;
};

// Reads: the tag is two names; position and velocity six; the attitude
// update reads the LVLH quaternion (4, its gate open), the J2000 quaternion
// (4) and the Sun's line of sight (3).  Notices: ISS_INERTIAL_POS (1) with
// each full read, the three attitude nodes (3) on a take-up, EARTH,
// EARTH_DIR and HORIZON (3) whenever the ground position is placed.
const Step SCRIPT[] = {
    {"the channel found", 0.0, Serve::good, FrameKind::no_update, 0, 0, 0.0},
    {"the first tag stored", 1.0, Serve::same, FrameKind::no_update, 2, 0, 0.0},
    {"the same tag: still waiting", 2.0, Serve::same, FrameKind::no_update, 2, 0, 0.0},
    {"initialized, taken up", 3.0, Serve::good, FrameKind::fresh, 2 + 6 + 6 + 11, 1 + 1 + 3 + 3,
     0.0},
    {"stale", 3.5, Serve::same, FrameKind::stale, 2, 3, 1.0},
    {"below the minimum interval", 3.50001, Serve::same, FrameKind::no_update, 0, 0, 1.0},
    {"a fresh sample taken up", 4.0, Serve::good, FrameKind::fresh, 2 + 6 + 11, 1 + 3 + 3, 0.0},
    {"stale", 4.5, Serve::same, FrameKind::stale, 2, 3, 1.0},
    {"far from the orbit: rejected", 5.0, Serve::far, FrameKind::rejected, 2 + 6, 1, 0.0},
    {"stale", 5.5, Serve::same, FrameKind::stale, 2, 3, 1.0},
    {"no orbit: rejected as degenerate", 6.0, Serve::slow, FrameKind::rejected, 2 + 6, 1, 0.0},
    {"stale", 6.5, Serve::same, FrameKind::stale, 2, 3, 1.0},
    {"not finite: rejected", 7.0, Serve::not_finite, FrameKind::rejected, 2 + 6, 1, 0.0},
    {"stale", 7.5, Serve::same, FrameKind::stale, 2, 3, 1.0},
    {"the tag unreadable", 8.0, Serve::no_tag, FrameKind::no_update, 1, 0, 1.0},
    {"the position unreadable on a fresh run", 8.5, Serve::no_position, FrameKind::no_update, 2 + 1,
     0, 1.0},
    {"a good sample again, screened, taken up", 9.0, Serve::good, FrameKind::fresh, 2 + 6 + 11,
     1 + 3 + 3, 0.0},
    {"the display switched off", 9.5, Serve::earth_off, FrameKind::no_update, 0, 0, 0.0},
    {"on again: the tag stored", 10.0, Serve::earth_on, FrameKind::no_update, 2, 0, 0.0},
    {"initialized again, taken up", 11.0, Serve::good, FrameKind::fresh, 2 + 6 + 6 + 11,
     1 + 1 + 3 + 3, 0.0},
};

class FrameKindContract : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vendra_test::make_kivo_scene();
        tavri_host::node("EARTH")->attrib = 2;
        tavri_host::node("ISS_INERTIAL_ATT")->attrib = 4; // the LVLH update's gate open
        auto r = tavri_host::load_plugin(vendra_test::module_path(), {});
        ASSERT_TRUE(r.loaded) << r.error;
        TVV_double_on = 1;
        ks::publish();
    }

    /* Serves what the step asks for; returns whether position and velocity
     * can be read. */
    bool serve(const Step &step)
    {
        auto sample = vendra_test::iss_sample(rate() * step.t, tag);
        switch (step.serve) {
        case Serve::same:
            return posvel_readable;
        case Serve::good:
            break;
        case Serve::far:
            sample.pos[0] += 5000.0;
            break;
        case Serve::slow:
            for (double &v : sample.vel)
                v *= 1e-9;
            break;
        case Serve::not_finite:
            sample.vel[1] = std::numeric_limits<double>::quiet_NaN();
            break;
        case Serve::no_tag:
            ks::set_unreadable(ks::COARSE_TIME_TAG);
            return posvel_readable;
        case Serve::no_position:
            sample.coarse_time_tag = ++tag;
            ks::set_sample(sample);
            ks::set_unreadable(ks::POSITION[0]);
            return posvel_readable = false;
        case Serve::earth_off:
            tavri_host::node("EARTH")->attrib = 0;
            return posvel_readable;
        case Serve::earth_on:
            tavri_host::node("EARTH")->attrib = 2;
            return posvel_readable;
        }
        sample.coarse_time_tag = ++tag;
        ks::set_sample(sample);
        return posvel_readable = true;
    }

    double tag = 100.0;
    bool posvel_readable = true;
};

} // namespace

TEST_F(FrameKindContract, EveryRoadOfTheCycleIsToldApartByItsReadsAndNotices)
{
    const tavri_host::Counters &counters = tavri_host::counters();
    for (const Step &step : SCRIPT) {
        const bool readable = serve(step);
        tavri_host::set_seconds(step.t);
        const std::int64_t notices_before = counters.modified_calls;
        const std::int64_t reads_before = ks::read_count();
        tavri_host::run_frame();
        const std::int64_t notices = counters.modified_calls - notices_before;
        const std::int64_t reads = ks::read_count() - reads_before;
        const double indicator = tavri_host::node("ISS_STATE")->x;
        EXPECT_EQ(reads, step.reads) << step.what << " at " << step.t;
        EXPECT_EQ(notices, step.notices) << step.what << " at " << step.t;
        EXPECT_EQ(indicator, step.indicator) << step.what << " at " << step.t;
        EXPECT_EQ(frame_kind_name(classify_frame(notices, reads, readable, indicator)),
                  std::string(frame_kind_name(step.kind)))
            << step.what << " at " << step.t;
        if (step.serve == Serve::no_tag)
            ks::set_sample(vendra_test::iss_sample(rate() * step.t, tag)); // readable again
    }
}
