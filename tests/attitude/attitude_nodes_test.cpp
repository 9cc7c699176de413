/*
 * Attitude nodes: LVLH and J2000 attitude quaternions as yaw, pitch and
 * roll, the Sun line of sight as the turn of a Sun-pointing frame, the gate
 * flag of ISS_INERTIAL_ATT and the telemetry flag of ISS_STATE.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

using keshisp_standin::J2000_QUAT;
using keshisp_standin::LVLH_QUAT;
using keshisp_standin::SOLAR_LOS;

constexpr double RAD_TO_DEG = 57.2957795;
constexpr double QUARTER_TURN_DEG = 89.99999997945034; /* pi/2 x 57.2957795 */
constexpr double FULL_TURN_DEG = 359.99999991780135;   /* 2 pi x 57.2957795 */
constexpr int32_t FLAG = 4;
/* A quarter turn about z: (H, 0, 0, H) gives C11 = 0 exactly. */
const double H = std::sqrt(0.5);
constexpr double MARK = 5.0; /* in every rotation field before a call */

class AttitudeNodes : public testing::Test
{
  protected:
    void SetUp() override
    {
        vendra_test::make_kivo_scene();
        kesh_isp_comm = keshisp_standin::channel();
        iss_state_node = TVF_GetNodeID("ISS_STATE");
        j2_att_node = TVF_GetNodeID("J2000_ATT");
        iss_att_node = TVF_GetNodeID("ISS_INERTIAL_ATT");
        solar_att_node = TVF_GetNodeID("SOLAR_LOS_ATT");
        debug_state = 0;
        LastISSTimeTag = 0.0;
        for (int32_t i = 0; i < 8; i++) {
            TVS_NODE *n = tavri_host::node(i);
            n->P = n->Y = n->R = MARK;
        }
    }

    static void set_quat(const char *const names[4], double q0, double q1, double q2, double q3)
    {
        const double q[4] = {q0, q1, q2, q3};
        for (int i = 0; i < 4; i++)
            keshisp_standin::set_value(names[i], q[i]);
    }
    static void set_los(double x, double y, double z)
    {
        keshisp_standin::set_value(SOLAR_LOS[0], x);
        keshisp_standin::set_value(SOLAR_LOS[1], y);
        keshisp_standin::set_value(SOLAR_LOS[2], z);
    }
    static TVS_NODE *node(const char *name) { return tavri_host::node(name); }
    static void expect_rotation(const TVS_NODE *n, double P, double Y, double R)
    {
        EXPECT_EQ(n->P, P);
        EXPECT_EQ(n->Y, Y);
        EXPECT_EQ(n->R, R);
    }
    static void expect_brackets_sound()
    {
        EXPECT_EQ(tavri_host::counters().unbracketed_modified, 0);
        EXPECT_EQ(tavri_host::counters().unbalanced_brackets, 0);
        EXPECT_EQ(tavri_host::bracket_depth(), 0);
    }
};

/* ---- Sun line of sight ---------------------------------------------------- */

struct SunCase {
    const char *name;
    double los[3];
    double P, Y, R; /* degrees */
};

const SunCase SUN_CASES[] = {
    {"AlongY", {0, 1, 0}, 0.0, QUARTER_TURN_DEG, 0.0},
    {"AlongZ", {0, 0, 1}, -QUARTER_TURN_DEG, 0.0, 0.0},
    {"AlongEyeAxis", {2, 0, 0}, 0.0, 0.0, 0.0},
    {"StraightBehind", {-1, 0, 0}, FULL_TURN_DEG, FULL_TURN_DEG, FULL_TURN_DEG},
    {"Zero", {0, 0, 0}, 0.0, 0.0, 0.0},
    {"BelowTheLengthBound", {1e-13, 0, 0}, 0.0, 0.0, 0.0},
};

class SunLineOfSight : public AttitudeNodes, public testing::WithParamInterface<SunCase>
{
};

TEST_P(SunLineOfSight, NodeAngles)
{
    const SunCase &c = GetParam();
    set_los(c.los[0], c.los[1], c.los[2]);
    UpdateSunLOSAttitude();
    expect_rotation(node("SOLAR_LOS_ATT"), c.P, c.Y, c.R);
    ASSERT_EQ(tavri_host::notices().size(), 1u);
    EXPECT_EQ(tavri_host::notices()[0].node, solar_att_node);
    EXPECT_EQ(tavri_host::notices()[0].mask, 512);
    EXPECT_EQ(tavri_host::counters().begin_calls, 1);
    expect_brackets_sound();
}

INSTANTIATE_TEST_SUITE_P(Cases, SunLineOfSight, testing::ValuesIn(SUN_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AttitudeNodes, SunGeneralDirection)
{
    /* (1, 2, 3): pitch = atan2(-n_z, n_x), yaw = asin(n_y) of the unit Sun
     * vector, to rounding (1e-12 deg); the roll of the shortest turn as
     * worked out by hand to 3 decimals (tolerance half of the last). */
    set_los(1, 2, 3);
    UpdateSunLOSAttitude();
    const double len = std::sqrt(14.0);
    const TVS_NODE *n = node("SOLAR_LOS_ATT");
    EXPECT_NEAR(n->P, std::atan2(-3 / len, 1 / len) * RAD_TO_DEG, 1e-12);
    EXPECT_NEAR(n->Y, std::asin(2 / len) * RAD_TO_DEG, 1e-12);
    EXPECT_NEAR(n->P, -71.565, 5e-4);
    EXPECT_NEAR(n->Y, 32.312, 5e-4);
    EXPECT_NEAR(n->R, 23.587, 5e-4);
}

TEST_F(AttitudeNodes, SunUnreadableKeepsTheNode)
{
    set_los(0, 1, 0);
    keshisp_standin::set_unreadable(SOLAR_LOS[1], 7);
    UpdateSunLOSAttitude();
    expect_rotation(node("SOLAR_LOS_ATT"), MARK, MARK, MARK);
    EXPECT_EQ(vendra_test::count_log("WARNING! Unable to get Solar LOS XYZ\n"), 1);
    EXPECT_EQ(tavri_host::counters().begin_calls, 0);
    EXPECT_TRUE(tavri_host::notices().empty());
}

/* ---- J2000 attitude ----------------------------------------------------- */

TEST_F(AttitudeNodes, J2000IdentityAndQuarterYaw)
{
    set_quat(J2000_QUAT, 1, 0, 0, 0);
    UpdateJ2000Attitude();
    expect_rotation(node("J2000_ATT"), 0.0, 0.0, 0.0);

    set_quat(J2000_QUAT, H, 0, 0, H);
    UpdateJ2000Attitude();
    expect_rotation(node("J2000_ATT"), 0.0, QUARTER_TURN_DEG, 0.0);
    ASSERT_EQ(tavri_host::notices().size(), 2u);
    EXPECT_EQ(tavri_host::notices()[1].node, j2_att_node);
    EXPECT_EQ(tavri_host::notices()[1].mask, 512);
    expect_brackets_sound();
}

TEST_F(AttitudeNodes, J2000PitchAndRollGoToTheirFields)
{
    /* A pure pitch of 0.25 rad about y and a pure roll of -0.5 about x. */
    set_quat(J2000_QUAT, std::cos(0.125), 0, std::sin(0.125), 0);
    UpdateJ2000Attitude();
    const TVS_NODE *n = node("J2000_ATT");
    EXPECT_NEAR(n->P, 0.25 * RAD_TO_DEG, 1e-12);
    EXPECT_EQ(n->Y, 0.0);
    EXPECT_EQ(n->R, 0.0);
    set_quat(J2000_QUAT, std::cos(-0.25), std::sin(-0.25), 0, 0);
    UpdateJ2000Attitude();
    EXPECT_EQ(n->P, 0.0);
    EXPECT_EQ(n->Y, 0.0);
    EXPECT_NEAR(n->R, -0.5 * RAD_TO_DEG, 1e-12);
}

TEST_F(AttitudeNodes, J2000UnreadableKeepsTheNode)
{
    set_quat(J2000_QUAT, 1, 0, 0, 0);
    keshisp_standin::set_unreadable(J2000_QUAT[3]);
    UpdateJ2000Attitude();
    expect_rotation(node("J2000_ATT"), MARK, MARK, MARK);
    EXPECT_EQ(vendra_test::count_log("WARNING!  Unable to get J2000 Quaterion\n"), 1);
    EXPECT_EQ(tavri_host::counters().begin_calls, 0);
}

TEST_F(AttitudeNodes, J2000DebugLineOnStandardError)
{
    debug_state = 1;
    LastISSTimeTag = 1234.5;
    set_quat(J2000_QUAT, H, 0, 0, H);
    testing::internal::CaptureStderr();
    UpdateJ2000Attitude();
    const std::string err = testing::internal::GetCapturedStderr();
    char expected[128];
    /* Time tag, then yaw, pitch and roll as written into the node (pitch
     * is -0 here: minus the arc tangent of +0). */
    const TVS_NODE *n = node("J2000_ATT");
    std::snprintf(expected, sizeof expected, "J2 ATT %lf %lf %lf %lf\n\n", 1234.5, n->Y, n->P,
                  n->R);
    EXPECT_EQ(err, expected);
    EXPECT_EQ(err, "J2 ATT 1234.500000 90.000000 -0.000000 0.000000\n\n");
}

/* ---- LVLH attitude: gate and telemetry flag -------------------------- */

TEST_F(AttitudeNodes, LvlhGateOpenWritesNodeAndClearsTheFlag)
{
    node("ISS_INERTIAL_ATT")->attrib = FLAG | 1;
    node("ISS_STATE")->attrib = FLAG | 2;
    set_quat(LVLH_QUAT, H, 0, 0, H);
    UpdateISSAttitude();
    expect_rotation(node("ISS_INERTIAL_ATT"), 0.0, QUARTER_TURN_DEG, 0.0);
    EXPECT_EQ(node("ISS_STATE")->attrib, 2);
    EXPECT_EQ(node("ISS_INERTIAL_ATT")->attrib, FLAG | 1);
    /* One notice, for the attitude node only. */
    ASSERT_EQ(tavri_host::notices().size(), 1u);
    EXPECT_EQ(tavri_host::notices()[0].node, iss_att_node);
    EXPECT_EQ(tavri_host::notices()[0].mask, 512);
    EXPECT_EQ(tavri_host::counters().begin_calls, 1);
    expect_brackets_sound();
}

TEST_F(AttitudeNodes, LvlhGateClosedChangesNothing)
{
    node("ISS_INERTIAL_ATT")->attrib = 1;
    node("ISS_STATE")->attrib = FLAG;
    set_quat(LVLH_QUAT, 1, 0, 0, 0);
    UpdateISSAttitude();
    expect_rotation(node("ISS_INERTIAL_ATT"), MARK, MARK, MARK);
    EXPECT_EQ(node("ISS_STATE")->attrib, FLAG);
    EXPECT_EQ(tavri_host::counters().begin_calls, 0);
    EXPECT_TRUE(tavri_host::notices().empty());
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

TEST_F(AttitudeNodes, LvlhGateClosedOffMessageOncePerCall)
{
    debug_state = 1;
    set_quat(LVLH_QUAT, 1, 0, 0, 0);
    testing::internal::CaptureStderr();
    UpdateISSAttitude();
    UpdateISSAttitude();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Message! ISS Attitude update is OFF\nMessage! ISS Attitude update is OFF\n");
}

struct UnreadableCase {
    const char *name;
    int32_t gate_attrib;
    int32_t state_attrib;
};

const UnreadableCase UNREADABLE_CASES[] = {
    {"GateOpen", FLAG, 0},
    {"GateClosed", 0, 0},
    {"OtherStateFlagsKept", FLAG, 1 | 2 | 8},
};

class LvlhUnreadable : public AttitudeNodes, public testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(LvlhUnreadable, SetsTheStateFlagWithoutNotice)
{
    const UnreadableCase &c = GetParam();
    node("ISS_INERTIAL_ATT")->attrib = c.gate_attrib;
    node("ISS_STATE")->attrib = c.state_attrib;
    set_quat(LVLH_QUAT, 1, 0, 0, 0);
    keshisp_standin::set_unreadable(LVLH_QUAT[0], 3);
    UpdateISSAttitude();
    EXPECT_EQ(node("ISS_STATE")->attrib, c.state_attrib | FLAG);
    expect_rotation(node("ISS_INERTIAL_ATT"), MARK, MARK, MARK);
    EXPECT_EQ(vendra_test::count_log("WARNING!  Unable to get ISS LVLH to Body Quaterion\n"), 1);
    EXPECT_EQ(tavri_host::counters().begin_calls, 1);
    EXPECT_TRUE(tavri_host::notices().empty());
    expect_brackets_sound();
}

INSTANTIATE_TEST_SUITE_P(Cases, LvlhUnreadable, testing::ValuesIn(UNREADABLE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AttitudeNodes, LvlhFlagClearedOnlyWhenTheGateIsOpen)
{
    TVS_NODE *state = node("ISS_STATE");
    TVS_NODE *att = node("ISS_INERTIAL_ATT");
    set_quat(LVLH_QUAT, 1, 0, 0, 0);
    keshisp_standin::set_unreadable(LVLH_QUAT[2]);
    UpdateISSAttitude();
    EXPECT_EQ(state->attrib, FLAG);

    set_quat(LVLH_QUAT, 1, 0, 0, 0); /* readable again */
    UpdateISSAttitude();             /* gate closed */
    EXPECT_EQ(state->attrib, FLAG);
    expect_rotation(att, MARK, MARK, MARK);

    att->attrib = FLAG;
    UpdateISSAttitude();
    EXPECT_EQ(state->attrib, 0);
    expect_rotation(att, 0.0, 0.0, 0.0);
}

TEST_F(AttitudeNodes, LvlhDebugLineCarriesTheLastTimeTag)
{
    debug_state = 1;
    LastISSTimeTag = 987654.25;
    node("ISS_INERTIAL_ATT")->attrib = FLAG;
    set_quat(LVLH_QUAT, H, 0, 0, H);
    testing::internal::CaptureStderr();
    UpdateISSAttitude();
    const std::string err = testing::internal::GetCapturedStderr();
    char expected[128];
    const TVS_NODE *n = node("ISS_INERTIAL_ATT");
    std::snprintf(expected, sizeof expected, "ATT %lf %lf %lf %lf\n\n", 987654.25, n->Y, n->P,
                  n->R);
    EXPECT_EQ(err, expected);
    EXPECT_EQ(err, "ATT 987654.250000 90.000000 -0.000000 0.000000\n\n");
}

/* ---- Node indices that name no node --------------------------------- */

TEST_F(AttitudeNodes, InvalidIndicesLeaveTheSceneUntouched)
{
    /* Every flag the updates could set or clear, and a quaternion and Sun
     * vector that would move every node. */
    for (int32_t i = 0; i < 8; i++)
        tavri_host::node(i)->attrib = FLAG;
    set_quat(LVLH_QUAT, std::cos(0.3), 0, 0, std::sin(0.3));
    set_quat(J2000_QUAT, std::cos(0.3), 0, 0, std::sin(0.3));
    set_los(1, 2, 3);
    iss_att_node = -1;
    iss_state_node = 8;
    j2_att_node = -1;
    solar_att_node = 1 << 30;

    UpdateISSAttitude();
    UpdateJ2000Attitude();
    UpdateSunLOSAttitude();
    keshisp_standin::set_unreadable(LVLH_QUAT[0]);
    UpdateISSAttitude(); /* would set the ISS_STATE flag */

    for (int32_t i = 0; i < 8; i++) {
        const TVS_NODE *n = tavri_host::node(i);
        SCOPED_TRACE(vendra_test::NODE_NAMES[i]);
        EXPECT_EQ(n->attrib, FLAG);
        expect_rotation(n, MARK, MARK, MARK);
    }
    EXPECT_TRUE(tavri_host::notices().empty());
    expect_brackets_sound();
}

TEST_F(AttitudeNodes, MissingGateNodeCountsAsClosed)
{
    node("ISS_STATE")->attrib = FLAG;
    iss_att_node = -1;
    set_quat(LVLH_QUAT, 1, 0, 0, 0);
    UpdateISSAttitude();
    EXPECT_EQ(node("ISS_STATE")->attrib, FLAG); /* not cleared */
    EXPECT_EQ(tavri_host::counters().begin_calls, 0);
}

} // namespace
