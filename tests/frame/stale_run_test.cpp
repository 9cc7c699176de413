// A stale run whose propagation is not finite: the frame function, linked
// in, runs with the plug-in's orbit record spoiled between frames (a
// circular orbit whose mean anomaly is infinite, so that its position is
// not a number), as no sample that passes the take-up checks can make it
// within any host time a clock reaches.  The run writes no node derived
// from the propagated state: EARTH, EARTH_DIR and HORIZON keep what they
// show and send no notice (the longitude of such a state once came out as
// exactly 90 and was written), and the heading history takes nothing in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace ks = keshisp_standin;

namespace
{

class StaleRunTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vendra_test::make_kivo_scene();
        tavri_host::node("EARTH")->attrib = 2;
        earth_node = TVF_GetNodeID("EARTH");
        earth_dir_node = TVF_GetNodeID("EARTH_DIR");
        horizon_node = TVF_GetNodeID("HORIZON");
        iss_state_node = TVF_GetNodeID("ISS_STATE");
        j2_att_node = TVF_GetNodeID("J2000_ATT");
        iss_att_node = TVF_GetNodeID("ISS_INERTIAL_ATT");
        iss_pos_node = TVF_GetNodeID("ISS_INERTIAL_POS");
        solar_att_node = TVF_GetNodeID("SOLAR_LOS_ATT");
        ks::publish();
    }
    static long frame(double t)
    {
        tavri_host::set_seconds(t);
        const long before = tavri_host::counters().execute_core_calls;
        UpdateState();
        return static_cast<long>(tavri_host::counters().execute_core_calls - before);
    }
    static double rate()
    {
        const double r = 6378137.0 + 410000.0;
        return std::sqrt(3.986012e14 / r) / r;
    }
    static TVS_NODE *node(const char *name) { return tavri_host::node(name); }
};

} // namespace

TEST_F(StaleRunTest, APropagationThatIsNotFiniteWritesNoNode)
{
    frame(0.0); // finds the channel
    ks::set_sample(vendra_test::iss_sample(rate() * 1.0, 100.0));
    frame(1.0);
    ks::set_sample(vendra_test::iss_sample(rate() * 2.0, 101.0));
    ASSERT_EQ(frame(2.0), 1) << "initialized";
    ASSERT_EQ(frame(2.5), 2) << "a stale run of a finite propagation";
    ASSERT_GT(tavri_host::counters().modified_calls, 0);

    OE.e_mag = 0.0; // circular: the position follows sin and cos of the mean anomaly
    OE.mean_anom = std::numeric_limits<double>::infinity();
    // What the display shows before the run, set apart from anything the
    // conversion of a position that is not finite could give.
    node("EARTH")->P = 12.5, node("EARTH")->Y = -33.25;
    node("EARTH_DIR")->R = 45.0, node("HORIZON")->z = 6790.0;
    const auto notices = tavri_host::counters().modified_calls;
    EXPECT_EQ(frame(3.0), 2) << "still a stale run";
    EXPECT_EQ(node("EARTH")->P, 12.5);
    EXPECT_EQ(node("EARTH")->Y, -33.25);
    EXPECT_EQ(node("EARTH_DIR")->R, 45.0);
    EXPECT_EQ(node("HORIZON")->z, 6790.0);
    EXPECT_EQ(tavri_host::counters().modified_calls, notices) << "no notice";
    EXPECT_EQ(node("ISS_STATE")->x, 1.0) << "propagated";
    EXPECT_EQ(tavri_host::counters().unbalanced_brackets, 0);
}
