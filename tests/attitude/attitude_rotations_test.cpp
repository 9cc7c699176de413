/*
 * Euler angles of attitude quaternions (3-2-1) and of direction-cosine
 * matrices (2-3-1).
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tavri_vendra.h"

namespace
{

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double DEG = PI / 180.0;

using Quat = std::array<double, 4>;
using Mat = std::array<std::array<double, 3>, 3>;

/* Hamilton product p q, scalar first. */
Quat hamilton(const Quat &p, const Quat &q)
{
    return {p[0] * q[0] - p[1] * q[1] - p[2] * q[2] - p[3] * q[3],
            p[0] * q[1] + p[1] * q[0] + p[2] * q[3] - p[3] * q[2],
            p[0] * q[2] - p[1] * q[3] + p[2] * q[0] + p[3] * q[1],
            p[0] * q[3] + p[1] * q[2] - p[2] * q[1] + p[3] * q[0]};
}

/* Turn through a about coordinate axis 1, 2 or 3. */
Quat axis_quat(int axis, double a)
{
    Quat q = {std::cos(a / 2), 0.0, 0.0, 0.0};
    q[axis] = std::sin(a / 2);
    return q;
}

/* Elementary frame rotations R1, R2, R3. */
Mat R1(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}
Mat R2(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}
Mat R3(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}
Mat mul(const Mat &a, const Mat &b)
{
    Mat m{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

std::array<double, 3> euler231_of(const Mat &m)
{
    double mat[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            mat[i][j] = m[i][j];
    std::array<double, 3> angle{};
    euler231(angle.data(), mat);
    return angle;
}

std::array<double, 3> quat2euler_of(const Quat &q)
{
    std::array<double, 3> ypr{};
    quat2euler(ypr.data(), q.data());
    return ypr;
}

/* ---- quat2euler -------------------------------------------------------- */

TEST(Quat2Euler, IdentityAndZeroQuaternionGiveZeroAngles)
{
    EXPECT_EQ(quat2euler_of({1, 0, 0, 0}), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(quat2euler_of({0, 0, 0, 0}), (std::array<double, 3>{0, 0, 0}));
}

TEST(Quat2Euler, QuarterTurnAboutZIsYaw)
{
    /* Both parts sqrt(1/2): C11 = 0 exactly, yaw exactly pi/2. */
    const double h = std::sqrt(0.5);
    auto ypr = quat2euler_of({h, 0, 0, h});
    EXPECT_EQ(ypr[0], HALF_PI);
    EXPECT_EQ(ypr[1], 0.0);
    EXPECT_EQ(ypr[2], 0.0);
    /* cos 45 and sin 45 differ in the last bit: pi/2 to rounding. */
    ypr = quat2euler_of({std::cos(PI / 4), 0, 0, std::sin(PI / 4)});
    EXPECT_NEAR(ypr[0], HALF_PI, 4e-16);
    EXPECT_EQ(ypr[1], 0.0);
    EXPECT_EQ(ypr[2], 0.0);
}

/* Round trips: the quaternion q_z(yaw) q_y(pitch) q_x(roll) comes back as
 * [yaw, pitch, roll].  Tolerance 1e-12 rad: each element of the matrix is
 * good to a few 1e-16, and the angles lose at most a factor 1/cos(pitch)
 * (57 at 89 degrees) through the arc tangents. */
TEST(Quat2Euler, YawPitchRollRoundTrip)
{
    const double yaws[] = {-179.0, -120.0, -45.0, 0.0, 30.0, 90.0, 150.0, 179.5};
    const double pitches[] = {-89.0, -60.0, -10.0, 0.0, 25.0, 75.0, 89.0};
    const double rolls[] = {-179.0, -90.0, -5.0, 0.0, 45.0, 135.0, 179.5};
    int cases = 0;
    for (double yaw : yaws)
        for (double pitch : pitches)
            for (double roll : rolls) {
                const Quat q =
                    hamilton(hamilton(axis_quat(3, yaw * DEG), axis_quat(2, pitch * DEG)),
                             axis_quat(1, roll * DEG));
                const auto ypr = quat2euler_of(q);
                SCOPED_TRACE(testing::Message()
                             << "yaw " << yaw << " pitch " << pitch << " roll " << roll);
                EXPECT_NEAR(ypr[0], yaw * DEG, 1e-12);
                EXPECT_NEAR(ypr[1], pitch * DEG, 1e-12);
                EXPECT_NEAR(ypr[2], roll * DEG, 1e-12);
                cases++;
            }
    EXPECT_EQ(cases, 8 * 7 * 7);
}

TEST(Quat2Euler, PitchOfPlusMinusNinetyGivesRollZero)
{
    /* (1/2)(1, -1, 1, 1): C13 = -1 exactly, pitch +90 deg with the whole
     * remaining turn on yaw. */
    auto ypr = quat2euler_of({0.5, -0.5, 0.5, 0.5});
    EXPECT_EQ(ypr[0], HALF_PI);
    EXPECT_EQ(ypr[1], HALF_PI);
    EXPECT_EQ(ypr[2], 0.0);
    /* (1/2)(1, 1, -1, 1): C13 = +1, pitch -90 deg. */
    ypr = quat2euler_of({0.5, 0.5, -0.5, 0.5});
    EXPECT_EQ(ypr[1], -HALF_PI);
    EXPECT_EQ(ypr[2], 0.0);
}

TEST(Quat2Euler, LongQuaternionGivesNotANumberPitch)
{
    /* Not normalised: C13 = -8, beyond the sine's range. */
    const auto ypr = quat2euler_of({2, 0, 2, 0});
    EXPECT_TRUE(std::isnan(ypr[1]));
    EXPECT_EQ(ypr[2], 0.0);
}

/* ---- euler231 ------------------------------------------------------------ */

TEST(Euler231, IdentityGivesZeroAngles)
{
    const Mat identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(euler231_of(identity), (std::array<double, 3>{0, 0, 0}));
}

/* Round trips: R1(roll) R3(yaw) R2(pitch) comes back as [pitch, yaw, roll];
 * tolerance as for the 3-2-1 round trips. */
TEST(Euler231, PitchYawRollRoundTrip)
{
    const double pitches[] = {-179.0, -100.0, -30.0, 0.0, 15.0, 90.0, 170.0};
    const double yaws[] = {-89.0, -45.0, -1.0, 0.0, 20.0, 60.0, 89.0};
    const double rolls[] = {-170.0, -90.0, 0.0, 10.0, 100.0, 179.0};
    for (double pitch : pitches)
        for (double yaw : yaws)
            for (double roll : rolls) {
                const auto angle =
                    euler231_of(mul(mul(R1(roll * DEG), R3(yaw * DEG)), R2(pitch * DEG)));
                SCOPED_TRACE(testing::Message()
                             << "pitch " << pitch << " yaw " << yaw << " roll " << roll);
                EXPECT_NEAR(angle[0], pitch * DEG, 1e-12);
                EXPECT_NEAR(angle[1], yaw * DEG, 1e-12);
                EXPECT_NEAR(angle[2], roll * DEG, 1e-12);
            }
}

TEST(Euler231, SingularYawGivesRollZero)
{
    /* Yaw -90 deg: the whole turn goes to pitch. */
    auto angle = euler231_of(mul(mul(R1(0.0), R3(-HALF_PI)), R2(0.3)));
    EXPECT_NEAR(angle[0], 0.3, 1e-15);
    EXPECT_EQ(angle[1], -HALF_PI);
    EXPECT_EQ(angle[2], 0.0);
    /* Within 1e-6 rad of +90 deg counts as singular. */
    angle = euler231_of(mul(mul(R1(0.2), R3(HALF_PI - 5e-7)), R2(0.3)));
    EXPECT_EQ(angle[1], HALF_PI);
    EXPECT_EQ(angle[2], 0.0);
    /* 2e-6 rad off it does not.  Tolerance 1e-10: next to 1 the arc sine
     * magnifies the sine's rounding by 1/cos(yaw) = 5e5. */
    angle = euler231_of(mul(mul(R1(0.2), R3(HALF_PI - 2e-6)), R2(0.3)));
    EXPECT_NEAR(angle[1], HALF_PI - 2e-6, 1e-10);
    EXPECT_NEAR(angle[2], 0.2, 1e-6);
}

struct OutOfRangeCase {
    const char *name;
    double sine; /* mat[0][1] */
    double yaw;  /* expected, or NaN */
};

const double NaN = std::nan("");

const OutOfRangeCase OUT_OF_RANGE_CASES[] = {
    {"TwoUlpsAbove1", 1.0 + 2 * 0x1p-52, HALF_PI},
    {"FiveUlpsAbove1", 1.0 + 5 * 0x1p-52, HALF_PI},
    {"SixUlpsAbove1", 1.0 + 6 * 0x1p-52, NaN},
    {"TwoUlpsBelowMinus1", -1.0 - 2 * 0x1p-52, -HALF_PI},
    {"OnePointZeroOne", 1.01, NaN},
    {"MinusOnePointZeroOne", -1.01, NaN},
    {"NotANumber", NaN, NaN},
};

class Euler231OutOfRange : public testing::TestWithParam<OutOfRangeCase>
{
};

TEST_P(Euler231OutOfRange, SineJustBeyondOneIsSingularFurtherIsNotANumber)
{
    const OutOfRangeCase &c = GetParam();
    Mat m = {{{0, c.sine, 0}, {-1, 0, 0}, {0.6, 0, 0.8}}};
    const auto angle = euler231_of(m);
    if (std::isnan(c.yaw)) {
        EXPECT_TRUE(std::isnan(angle[0]));
        EXPECT_TRUE(std::isnan(angle[1]));
        EXPECT_TRUE(std::isnan(angle[2]));
    } else {
        EXPECT_EQ(angle[0], std::atan2(0.6, 0.8));
        EXPECT_EQ(angle[1], c.yaw);
        EXPECT_EQ(angle[2], 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Euler231OutOfRange, testing::ValuesIn(OUT_OF_RANGE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
