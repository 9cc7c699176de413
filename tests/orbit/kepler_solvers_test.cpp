// Kepler's equation (elliptic, hyperbolic) and Barker's equation.
#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "tavri_vendra.h"

namespace
{

constexpr double DEG = ORBIT_PI / 180.0;

struct NewtonCase {
    const char *name;
    bool hyperbolic;
    double M, e;
    int32_t steps; // Newton steps the solver reports
    double anomaly;
};

void PrintTo(const NewtonCase &c, std::ostream *os)
{
    *os << c.name;
}

// Iteration counts and results of the Newton solvers.  The results are
// checked to 1e-15 rad: once two iterates differ by less than 1e-8 the
// quadratic convergence of Newton's method has already reached rounding
// level, so only the last bits may differ.  Where the value is not given to
// full precision (large M) the residual of the equation is checked as well.
const NewtonCase NEWTON_CASES[] = {
    {"E_M1_e01", false, 1.0, 0.1, 3, 1.0885977523978936},
    {"E_M0_starts_above", false, 0.0, 0.5, 4, 0.0},
    {"E_M_pi", false, ORBIT_PI, 0.3, 3, ORBIT_PI},
    {"E_M_minus_pi", false, -ORBIT_PI, 0.3, 3, -ORBIT_PI},
    {"E_many_revolutions", false, 100.0, 0.3, 4, 99.79964398781283},
    // Each start value shows in the step count (from the other start the
    // counts would be 7, 7 and 5).
    {"E_start_above", false, 0.5, 0.9, 3, 1.3844127202021628},
    {"E_start_below", false, -0.5, 0.9, 3, -1.3844127202021628},
    {"E_beyond_pi_starts_below", false, 4.0, 0.9, 4, 3.600958331435393},
    {"H_M10_e2", true, 10.0, 2.0, 11, 2.5348145176603545},
    {"H_Mminus10_e5", true, -10.0, 5.0, 6, -1.5763501631668453},
    {"H_M1_e15", true, 1.0, 1.5, 7, 1.161635444504607},
    // 1.6 <= e < 3.6: M/(e - 1) for |M| <= pi (M + e would take 8 and 10
    // steps), M + e for M < -pi (M/(e - 1) would take 13).
    {"H_small_M_medium_e", true, 2.0, 2.0, 6, 1.266466394761583},
    {"H_small_M_e25", true, 3.0, 2.5, 6, 1.3136597360773739},
    {"H_large_negative_M", true, -10.0, 2.0, 11, -2.5348145176603545},
};

class OrbitKeplerNewton : public ::testing::TestWithParam<NewtonCase>
{
};

TEST_P(OrbitKeplerNewton, StepsAndResult)
{
    const NewtonCase &c = GetParam();
    double anomaly = NAN;
    int32_t steps = c.hyperbolic ? KepEqtnH(c.M, c.e, &anomaly) : KepEqtnE(c.M, c.e, &anomaly);
    EXPECT_EQ(steps, c.steps);
    EXPECT_NEAR(anomaly, c.anomaly, 1e-15 * std::fmax(1.0, std::fabs(c.anomaly)));
    double residual = c.hyperbolic ? c.e * std::sinh(anomaly) - anomaly - c.M
                                   : anomaly - c.e * std::sin(anomaly) - c.M;
    EXPECT_NEAR(residual, 0.0, 1e-13);
}

INSTANTIATE_TEST_SUITE_P(Orbit, OrbitKeplerNewton, ::testing::ValuesIn(NEWTON_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// Vallado, Fundamentals of Astrodynamics and Applications, example of
// algorithm KepEqtnE: M = 235.4 deg, e = 0.4 gives E = 220.512074767522 deg.
// The book prints 12 decimals of a degree (1e-12 deg = 2e-14 rad).
TEST(OrbitKeplerElliptic, ValladoExample)
{
    double E = 0.0;
    ASSERT_GT(KepEqtnE(235.4 * DEG, 0.4, &E), 0);
    EXPECT_NEAR(E / DEG, 220.512074767522, 1e-11);
}

// Newton's method restarted from M -/+ e on an unreduced mean anomaly does
// not settle for a nearly parabolic ellipse just past one revolution: the
// first step lands where 1 - e cos E is tiny and the iterates wander.  The
// solver stops after exactly 1000 steps with the 1000th iterate; the
// wandering is chaotic, so only the very same number of the very same steps
// reproduces that value bit for bit.
TEST(OrbitKeplerElliptic, NonConvergenceReturnsThousandthIterate)
{
    const double M = 6.328, e = 0.999;
    double E = 0.0;
    ASSERT_EQ(KepEqtnE(M, e, &E), -1);

    double iterate = M - e; // M > pi
    double before_last = iterate;
    for (int k = 1; k <= 1000; ++k) {
        before_last = iterate;
        iterate = iterate + (M - iterate + e * std::sin(iterate)) / (1.0 - e * std::cos(iterate));
    }
    EXPECT_EQ(E, iterate);
    EXPECT_NE(E, before_last);
    EXPECT_GT(std::fabs(E - e * std::sin(E) - M), 1.0); // far from a root
}

// A hyperbolic mean anomaly of 1000 starts at H = 998.5, where sinh and cosh
// overflow: every step gives not-a-number, the test of convergence never
// passes, and the solver gives up with -1 and the last (non-finite) iterate.
TEST(OrbitKeplerHyperbolic, OverflowDoesNotConverge)
{
    double H = 0.0;
    EXPECT_EQ(KepEqtnH(1000.0, 1.5, &H), -1);
    EXPECT_TRUE(std::isnan(H));
}

// Starting values: with e >= 3.6 the start is M/(e - 1) even for |M| > pi;
// the solver then converges from there to the root.
TEST(OrbitKeplerHyperbolic, LargeMeanAnomalyWithLargeEccentricity)
{
    double H = 0.0;
    int32_t steps = KepEqtnH(50.0, 4.0, &H);
    ASSERT_GT(steps, 0);
    EXPECT_NEAR(4.0 * std::sinh(H) - H - 50.0, 0.0, 1e-12);
}

struct BarkerCase {
    double M, B;
};

// Barker's equation B + B^3/3 = M: B = 1 for M = 4/3, B = -1 for M = -4/3
// (to a few ulps: the closed form goes through tan, atan and a cube root),
// a larger case with its residual, and M = 0, where 1/(1.5 M) is infinite and
// B comes out at rounding level.
TEST(OrbitKeplerBarker, ClosedFormSolutions)
{
    const BarkerCase cases[] = {
        {4.0 / 3.0, 1.0}, {-4.0 / 3.0, -1.0}, {0.0, 0.0}, {2.0 + 8.0 / 3.0, 2.0}};
    for (const BarkerCase &c : cases) {
        double B = NAN;
        EXPECT_EQ(KepEqtnB(c.M, &B), 0) << c.M;
        EXPECT_NEAR(B, c.B, 4e-15) << c.M;
        EXPECT_NEAR(B + B * B * B / 3.0, c.M, 1e-14) << c.M;
    }
}

} // namespace
