/*
 * Attitude nodes: LVLH and J2000 attitude quaternions as yaw, pitch and
 * roll, the Sun line of sight as the turn of a Sun-pointing frame, the gate
 * flag of ISS_INERTIAL_ATT and the telemetry flag of ISS_STATE.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <erfa.h>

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

/* ---- Sun line of sight at the parallel and anti-parallel limits ----------- */

/* A Sun direction off_deg from the +x (sign 1) or -x (sign -1) axis, turned
 * azimuth_deg about that axis from the x-y plane. */
struct SunLimitCase {
    double off_deg, sign, azimuth_deg;
    /* Which side of the limits cos = +-0.999998 (0.1146 degrees): 0.1 and
     * 0.11 degrees off are inside (cos = 0.99999848, 0.99999816), 0.12 and
     * 0.2 outside (0.99999781, 0.99999391; a limit of 0.99999 would put
     * 0.2 inside too). */
    bool inside;
};

std::string sun_limit_name(const SunLimitCase &c)
{
    char text[64];
    std::snprintf(text, sizeof text, "%sX%03.0fmdegAz%03.0f", c.sign > 0 ? "Plus" : "Minus",
                  c.off_deg * 1000, c.azimuth_deg);
    return text;
}

std::vector<SunLimitCase> sun_limit_cases()
{
    std::vector<SunLimitCase> cases;
    for (double sign : {1.0, -1.0})
        for (double off : {0.1, 0.11, 0.12, 0.2})
            for (double azimuth : {0.0, 30.0, 90.0, 200.0})
                cases.push_back({off, sign, azimuth, off < 0.1146});
    return cases;
}

void PrintTo(const SunLimitCase &c, std::ostream *os)
{
    *os << sun_limit_name(c);
}

class SunLimits : public AttitudeNodes, public testing::WithParamInterface<SunLimitCase>
{
  protected:
    static double wrapped_difference_deg(double a, double b)
    {
        return std::remainder(a - b, 360.0);
    }
};

TEST_P(SunLimits, InsideTheLimitTheFixedAnglesOutsideTheShortestTurn)
{
    const SunLimitCase &c = GetParam();
    const double d2r = M_PI / 180.0, off = c.off_deg * d2r, az = c.azimuth_deg * d2r;
    const double n[3] = {c.sign * std::cos(off), std::sin(off) * std::cos(az),
                         std::sin(off) * std::sin(az)};
    set_los(n[0], n[1], n[2]);
    UpdateSunLOSAttitude();
    const TVS_NODE *node_att = node("SOLAR_LOS_ATT");
    if (c.inside) {
        const double turn = c.sign > 0 ? 0.0 : FULL_TURN_DEG;
        expect_rotation(node_att, turn, turn, turn);
        return;
    }
    /* Reference: ERFA's matrix of the rotation vector angle x unit(x cross
     * n), whose row 0 is n; pitch and yaw from n (row 0 of R1(r) R3(y) R2(p)
     * is (cos y cos p, sin y, -cos y sin p)); the roll from what is left
     * once R3(y) R2(p) is taken off.  The degree factor is the plug-in's.
     * Tolerance 1e-9 degrees: the plug-in's acos of a cosine within 6e-6
     * of +-1 loses up to eps / sin(0.2 deg), about 3e-14 rad (2e-12 deg),
     * and every other step is well conditioned. */
    double axis[3] = {0.0, -n[2], n[1]};
    const double len = std::hypot(axis[1], axis[2]);
    const double angle = std::atan2(len, n[0]); /* well conditioned, unlike acos */
    double rv[3], m[3][3], a[3][3], at[3][3], q[3][3];
    for (int i = 0; i < 3; i++)
        rv[i] = axis[i] / len * angle;
    eraRv2m(rv, m);
    for (int i = 0; i < 3; i++)
        ASSERT_NEAR(m[0][i], n[i], 1e-15) << "row 0 of the reference is the Sun";
    const double pitch = std::atan2(-n[2], n[0]), yaw = std::asin(n[1]);
    eraIr(a);
    eraRy(pitch, a);
    eraRz(yaw, a);
    eraTr(a, at);
    eraRxr(m, at, q);
    const double roll = std::atan2(q[1][2], q[1][1]);
    EXPECT_NEAR(q[0][0], 1.0, 1e-12) << "what is left is a turn about x";
    EXPECT_NEAR(wrapped_difference_deg(node_att->P, pitch * RAD_TO_DEG), 0.0, 1e-9);
    EXPECT_NEAR(wrapped_difference_deg(node_att->Y, yaw * RAD_TO_DEG), 0.0, 1e-9);
    EXPECT_NEAR(wrapped_difference_deg(node_att->R, roll * RAD_TO_DEG), 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, SunLimits, testing::ValuesIn(sun_limit_cases()),
                         [](const auto &info) { return sun_limit_name(info.param); });

/* ---- Attitude values that are not finite -------------------------------- */

enum class AttitudeUpdate { lvlh_gate_open, lvlh_gate_closed, j2000, sun };

struct NonFiniteAttitudeCase {
    std::string name;
    AttitudeUpdate update;
    int component;
    double value;
};

std::vector<NonFiniteAttitudeCase> non_finite_attitude_cases()
{
    const struct {
        const char *name;
        AttitudeUpdate update;
        int components;
    } updates[] = {{"LvlhGateOpen", AttitudeUpdate::lvlh_gate_open, 4},
                   {"LvlhGateClosed", AttitudeUpdate::lvlh_gate_closed, 4},
                   {"J2000", AttitudeUpdate::j2000, 4},
                   {"Sun", AttitudeUpdate::sun, 3}};
    const struct {
        const char *name;
        double value;
    } kinds[] = {{"Nan", std::nan("")}, {"PlusInf", INFINITY}, {"MinusInf", -INFINITY}};
    std::vector<NonFiniteAttitudeCase> cases;
    for (const auto &u : updates)
        for (const auto &k : kinds)
            for (int i = 0; i < u.components; i++)
                cases.push_back(
                    {std::string(u.name) + k.name + std::to_string(i), u.update, i, k.value});
    return cases;
}

void PrintTo(const NonFiniteAttitudeCase &c, std::ostream *os)
{
    *os << c.name;
}

class NonFiniteAttitude : public AttitudeNodes,
                          public testing::WithParamInterface<NonFiniteAttitudeCase>
{
  protected:
    /* Serves identity quaternions and a Sun along the eye axis, with the
     * case's component spoiled when spoil is set, and runs the update. */
    static void serve_and_update(const NonFiniteAttitudeCase &c, bool spoil)
    {
        double q[4] = {1, 0, 0, 0}, los[3] = {1, 0, 0};
        double *spoiled = (c.update == AttitudeUpdate::sun) ? los : q;
        if (spoil)
            spoiled[c.component] = c.value;
        switch (c.update) {
        case AttitudeUpdate::lvlh_gate_open:
        case AttitudeUpdate::lvlh_gate_closed:
            set_quat(LVLH_QUAT, q[0], q[1], q[2], q[3]);
            UpdateISSAttitude();
            break;
        case AttitudeUpdate::j2000:
            set_quat(J2000_QUAT, q[0], q[1], q[2], q[3]);
            UpdateJ2000Attitude();
            break;
        case AttitudeUpdate::sun:
            set_los(los[0], los[1], los[2]);
            UpdateSunLOSAttitude();
            break;
        }
    }
};

TEST_P(NonFiniteAttitude, HandledAsAFailedReadWithTheUpdatesOwnWarningOnly)
{
    const NonFiniteAttitudeCase &c = GetParam();
    const bool lvlh =
        c.update == AttitudeUpdate::lvlh_gate_open || c.update == AttitudeUpdate::lvlh_gate_closed;
    const char *shown = lvlh ? "ISS_INERTIAL_ATT"
                             : (c.update == AttitudeUpdate::j2000 ? "J2000_ATT" : "SOLAR_LOS_ATT");
    const char *warning =
        lvlh ? "WARNING!  Unable to get ISS LVLH to Body Quaterion\n"
             : (c.update == AttitudeUpdate::j2000 ? "WARNING!  Unable to get J2000 Quaterion\n"
                                                  : "WARNING! Unable to get Solar LOS XYZ\n");
    node("ISS_INERTIAL_ATT")->attrib = c.update == AttitudeUpdate::lvlh_gate_closed ? 0 : FLAG;
    node("ISS_STATE")->attrib = 2;

    serve_and_update(c, true);
    for (int32_t i = 0; i < 8; i++)
        expect_rotation(tavri_host::node(i), MARK, MARK, MARK);
    EXPECT_EQ(vendra_test::log_texts(), std::vector<std::string>{warning})
        << "no warning of the reader: the read itself succeeded";
    EXPECT_EQ(tavri_host::log_entries()[0].level, tavri_host::Level::warning);
    EXPECT_EQ(tavri_host::log_entries()[0].file, "tavri_vendra");
    EXPECT_EQ(node("ISS_STATE")->attrib, lvlh ? 2 | FLAG : 2);
    EXPECT_EQ(tavri_host::counters().begin_calls, lvlh ? 1 : 0);
    EXPECT_TRUE(tavri_host::notices().empty());
    expect_brackets_sound();

    /* Finite values again: the node shows them (the closed gate still
     * keeps the LVLH node and the flag). */
    serve_and_update(c, false);
    if (c.update == AttitudeUpdate::lvlh_gate_closed) {
        expect_rotation(node(shown), MARK, MARK, MARK);
        EXPECT_EQ(node("ISS_STATE")->attrib, 2 | FLAG);
    } else {
        expect_rotation(node(shown), 0.0, 0.0, 0.0);
        EXPECT_EQ(node("ISS_STATE")->attrib, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Components, NonFiniteAttitude,
                         testing::ValuesIn(non_finite_attitude_cases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
