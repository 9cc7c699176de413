/*
 * frame_cycle_fixture.h - the real plug-in module loaded into the stand-in
 * host with the kivo scene, the stand-in telemetry and a host clock set by
 * the test.
 */
#ifndef FRAME_CYCLE_FIXTURE_H
#define FRAME_CYCLE_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "vendra_test_support.h"

namespace ks = keshisp_standin;

class FrameCycleTest : public ::testing::Test
{
  protected:
    static constexpr double MU = 3.986012e14;
    static constexpr double RADIUS = 6378137.0 + 410000.0; /* iss_sample's orbit */

    void SetUp() override
    {
        vendra_test::make_kivo_scene();
        tavri_host::node("EARTH")->attrib = 2;
        tavri_host::node("ISS_INERTIAL_ATT")->attrib = 4;
    }

    void TearDown() override
    {
        EXPECT_EQ(tavri_host::counters().unbracketed_modified, 0);
        EXPECT_EQ(tavri_host::counters().unbalanced_brackets, 0);
        EXPECT_EQ(tavri_host::bracket_depth(), 0);
    }

    void load(const std::vector<std::string> &options = {})
    {
        auto r = tavri_host::load_plugin(vendra_test::module_path(), options);
        ASSERT_TRUE(r.loaded) << r.error;
        ASSERT_EQ(r.status, 1);
    }

    /* Loads, publishes the channel and lets the first frame find it. */
    void load_and_connect(const std::vector<std::string> &options = {})
    {
        load(options);
        ks::publish();
        frame(0.0);
    }

    /* Runs one frame at host time t; returns its TVF_ExecuteCore calls. */
    long frame(double t)
    {
        tavri_host::set_seconds(t);
        const long before = tavri_host::counters().execute_core_calls;
        tavri_host::run_frame();
        return static_cast<long>(tavri_host::counters().execute_core_calls - before);
    }

    /* Angular rate of iss_sample's circular orbit, rad/s. */
    static double rate() { return std::sqrt(MU / RADIUS) / RADIUS; }

    /* Telemetry of the circular orbit at host time t with the given tag. */
    static void sample_at(double t, double tag)
    {
        ks::set_sample(vendra_test::iss_sample(rate() * t, tag));
    }

    /* Waits twice on the first tag and initializes on the second, at host
     * times t0, t0 + 1, t0 + 2; the orbit's phase follows host time. */
    void initialize_at(double t0)
    {
        sample_at(t0, 100.0);
        frame(t0);
        frame(t0 + 1.0);
        sample_at(t0 + 2.0, 101.0);
        frame(t0 + 2.0);
    }

    static size_t notice_count() { return tavri_host::notices().size(); }
    static TVS_NODE *node(const char *name) { return tavri_host::node(name); }
    static int count(const std::string &text) { return vendra_test::count_log(text); }
};

#endif
