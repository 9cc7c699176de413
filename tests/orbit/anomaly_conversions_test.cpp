// Anomaly conversions of the orbital-element record and the orbit classes.
#include <cmath>
#include <cstddef>
#include <ostream>

#include <gtest/gtest.h>

#include "tavri_host.h"
#include "tavri_vendra.h"

namespace
{

class OrbitAnomaly : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        tavri_host::reset();
        tavri_host::set_log_sink({});
    }

    // A record of one class with every field set to a distinct sentinel, so
    // that writes to fields outside the anomalies show up.
    static ORBITAL_ELEMENTS record(double e, double true_anom)
    {
        ORBITAL_ELEMENTS oe;
        double *fields = &oe.semi_major_axis;
        for (int i = 0; i < 16; ++i)
            fields[i] = 1000.0 + i;
        oe.e_mag = e;
        oe.true_anom = true_anom;
        oe.mean_motion = 1.1e-3;
        return oe;
    }

    // Fields neither conversion may write.
    static void expect_orbit_untouched(const ORBITAL_ELEMENTS &a, const ORBITAL_ELEMENTS &b)
    {
        EXPECT_EQ(a.semi_major_axis, b.semi_major_axis);
        EXPECT_EQ(a.semiparam, b.semiparam);
        EXPECT_EQ(a.e_mag, b.e_mag);
        EXPECT_EQ(a.inclination, b.inclination);
        EXPECT_EQ(a.arg_periapsis, b.arg_periapsis);
        EXPECT_EQ(a.long_asc_node, b.long_asc_node);
        EXPECT_EQ(a.r_mag, b.r_mag);
        EXPECT_EQ(a.vel_mag, b.vel_mag);
        EXPECT_EQ(a.mean_motion, b.mean_motion);
        EXPECT_EQ(a.orb_energy, b.orb_energy);
        EXPECT_EQ(a.orb_ang_momentum, b.orb_ang_momentum);
    }
};

// The record holds sixteen doubles in the documented order.
TEST(OrbitalElementsRecord, SixteenDoublesInOrder)
{
    static_assert(sizeof(ORBITAL_ELEMENTS) == 16 * sizeof(double));
    EXPECT_EQ(offsetof(ORBITAL_ELEMENTS, semi_major_axis), 0 * sizeof(double));
    EXPECT_EQ(offsetof(ORBITAL_ELEMENTS, e_mag), 2 * sizeof(double));
    EXPECT_EQ(offsetof(ORBITAL_ELEMENTS, r_mag), 6 * sizeof(double));
    EXPECT_EQ(offsetof(ORBITAL_ELEMENTS, true_anom), 8 * sizeof(double));
    EXPECT_EQ(offsetof(ORBITAL_ELEMENTS, orbital_anom), 11 * sizeof(double));
    EXPECT_EQ(offsetof(ORBITAL_ELEMENTS, cos_v), 13 * sizeof(double));
    EXPECT_EQ(offsetof(ORBITAL_ELEMENTS, orb_ang_momentum), 15 * sizeof(double));
}

struct ClassCase {
    double e;
    bool circular, elliptic, hyperbolic, parabolic;
};

// One tolerance, 1e-15, with strict comparisons; the bounds themselves belong
// to the parabolic class.
TEST(OrbitClasses, EccentricityBounds)
{
    const ClassCase cases[] = {
        {0.0, true, false, false, false},
        {std::nextafter(1e-15, 0.0), true, false, false, false},
        {1e-15, false, true, false, false},
        {0.5, false, true, false, false},
        {std::nextafter(0.999999999999999, 0.0), false, true, false, false},
        {0.999999999999999, false, false, false, true},
        {1.0, false, false, false, true},
        {1.000000000000001, false, false, false, true},
        {std::nextafter(1.000000000000001, 2.0), false, false, true, false},
        {3.0, false, false, true, false},
    };
    for (const ClassCase &c : cases) {
        EXPECT_EQ(orbit_is_circular(c.e), c.circular) << c.e;
        EXPECT_EQ(orbit_is_elliptic(c.e), c.elliptic) << c.e;
        EXPECT_EQ(orbit_is_hyperbolic(c.e), c.hyperbolic) << c.e;
        EXPECT_EQ(orbit_is_parabolic(c.e), c.parabolic) << c.e;
    }
}

TEST(OrbitClasses, EquatorialBounds)
{
    EXPECT_EQ(ORBIT_PI - ORBIT_TOLERANCE, 3.1415926535897922);
    EXPECT_TRUE(orbit_is_prograde_equatorial(0.0));
    EXPECT_TRUE(orbit_is_prograde_equatorial(std::nextafter(1e-15, 0.0)));
    EXPECT_FALSE(orbit_is_equatorial(1e-15));
    EXPECT_FALSE(orbit_is_equatorial(1.0));
    EXPECT_FALSE(orbit_is_equatorial(3.1415926535897922));
    EXPECT_TRUE(orbit_is_retrograde_equatorial(std::nextafter(3.1415926535897922, 4.0)));
    EXPECT_TRUE(orbit_is_retrograde_equatorial(ORBIT_PI));
    EXPECT_FALSE(orbit_is_prograde_equatorial(ORBIT_PI));
}

struct RoundTripCase {
    const char *name;
    double e, nu;
};

void PrintTo(const RoundTripCase &c, std::ostream *os)
{
    *os << c.name;
}

// True anomaly -> mean anomaly -> (dt = 0) -> true anomaly returns the start
// to within the Kepler solvers' stop rule, 1e-8 rad, in every class, and the
// sine and cosine agree with the angle to the same size.
class OrbitAnomalyRoundTrip : public OrbitAnomaly,
                              public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(OrbitAnomalyRoundTrip, ZeroStepGivesStartingTrueAnomaly)
{
    const RoundTripCase &c = GetParam();
    ORBITAL_ELEMENTS oe = record(c.e, c.nu);
    nu_to_anomalies(&oe);
    const ORBITAL_ELEMENTS before = oe;
    mean_anom_to_nu(&oe, 0.0);
    expect_orbit_untouched(oe, before);
    EXPECT_EQ(oe.mean_anom, before.mean_anom);
    EXPECT_NEAR(oe.true_anom, c.nu, 1e-8);
    EXPECT_NEAR(oe.sin_v, std::sin(c.nu), 1e-8);
    EXPECT_NEAR(oe.cos_v, std::cos(c.nu), 1e-8);
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

const RoundTripCase ROUND_TRIPS[] = {
    {"circular", 0.0, 2.0},
    {"elliptic_low_e", 0.001, 0.4},
    {"elliptic_past_apoapsis", 0.3, 4.5},
    {"elliptic_high_e", 0.95, 2.9},
    {"hyperbolic_outbound", 1.8, 1.2},
    {"hyperbolic_inbound", 1.8, 2.0 * ORBIT_PI - 1.2},
    {"parabolic", 1.0, 2.5},
};
INSTANTIATE_TEST_SUITE_P(Orbit, OrbitAnomalyRoundTrip, ::testing::ValuesIn(ROUND_TRIPS),
                         [](const auto &info) { return std::string(info.param.name); });

// Textbook relations for elliptic true anomalies in (pi, 2pi): E and M lie
// in (pi, 2pi) too, with tan(E/2) = sqrt((1-e)/(1+e)) tan(nu/2) and Kepler's
// equation M = E - e sin E (Vallado, nu2anomaly).  Rounding level, 1e-14.
TEST_F(OrbitAnomaly, EllipticSecondHalfOfTheOrbit)
{
    const double e = 0.3;
    for (double nu : {3.5, 5.0, 5.8, 6.2}) {
        ORBITAL_ELEMENTS oe = record(e, nu);
        const ORBITAL_ELEMENTS before = oe;
        nu_to_anomalies(&oe);
        expect_orbit_untouched(oe, before);
        EXPECT_EQ(oe.true_anom, nu);
        double E = 2.0 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(nu / 2));
        if (E < 0.0)
            E += 2.0 * ORBIT_PI;
        EXPECT_NEAR(oe.orbital_anom, E, 1e-14) << nu;
        EXPECT_NEAR(oe.mean_anom, E - e * std::sin(E), 1e-14) << nu;
        EXPECT_GT(oe.orbital_anom, ORBIT_PI) << nu;
        EXPECT_GT(oe.mean_anom, ORBIT_PI) << nu;
        EXPECT_LT(oe.mean_anom, 2.0 * ORBIT_PI) << nu;
        EXPECT_EQ(oe.sin_v, std::sin(nu));
        EXPECT_EQ(oe.cos_v, std::cos(nu));
    }
}

// Hyperbolic: tanh(H/2) = sqrt((e-1)/(e+1)) tan(nu/2) and M = e sinh H - H.
TEST_F(OrbitAnomaly, HyperbolicAnomalies)
{
    const double e = 2.5, nu = -1.0;
    ORBITAL_ELEMENTS oe = record(e, nu);
    nu_to_anomalies(&oe);
    double H = 2.0 * std::atanh(std::sqrt((e - 1) / (e + 1)) * std::tan(nu / 2));
    EXPECT_NEAR(oe.orbital_anom, H, 1e-14);
    EXPECT_NEAR(oe.mean_anom, e * std::sinh(H) - H, 1e-14);
    // Propagated back to the same place, the true anomaly is given in
    // [0, 2pi).
    mean_anom_to_nu(&oe, 0.0);
    EXPECT_NEAR(oe.true_anom, nu + 2.0 * ORBIT_PI, 1e-8);
}

// A circular record keeps its angle unreduced over many revolutions.
TEST_F(OrbitAnomaly, CircularAngleIsNotReduced)
{
    ORBITAL_ELEMENTS oe = record(0.0, 1.0);
    nu_to_anomalies(&oe);
    EXPECT_EQ(oe.orbital_anom, 1.0);
    EXPECT_EQ(oe.mean_anom, 1.0);
    oe.mean_motion = 0.002;
    mean_anom_to_nu(&oe, 9500.0); // 1 + 19 rad
    EXPECT_EQ(oe.mean_anom, 20.0);
    EXPECT_EQ(oe.true_anom, 20.0);
    EXPECT_EQ(oe.orbital_anom, 20.0);
    EXPECT_EQ(oe.sin_v, std::sin(20.0));
    EXPECT_EQ(oe.cos_v, std::cos(20.0));
}

// Parabolic orbit at nu = pi/2: B = 1, Barker's mean anomaly 4/3; back from
// there sin = 1, cos = 0 and pi/2 to a few ulps (tan, atan, cube root).
TEST_F(OrbitAnomaly, ParabolicQuarterTurn)
{
    ORBITAL_ELEMENTS oe = record(1.0, ORBIT_PI / 2.0);
    nu_to_anomalies(&oe);
    EXPECT_NEAR(oe.orbital_anom, 1.0, 1e-15);
    EXPECT_NEAR(oe.mean_anom, 4.0 / 3.0, 1e-15);
    mean_anom_to_nu(&oe, 0.0);
    EXPECT_NEAR(oe.sin_v, 1.0, 1e-15);
    EXPECT_NEAR(oe.cos_v, 0.0, 4e-15);
    EXPECT_NEAR(oe.true_anom, ORBIT_PI / 2.0, 4e-15);
}

// e = 1 - 1e-15 is parabolic: its own anomaly is tan(nu/2), not E.
TEST_F(OrbitAnomaly, BoundaryEccentricityIsParabolic)
{
    ORBITAL_ELEMENTS oe = record(0.999999999999999, 1.0);
    nu_to_anomalies(&oe);
    EXPECT_EQ(oe.orbital_anom, std::tan(0.5));
    EXPECT_NEAR(oe.mean_anom, std::tan(0.5) + std::pow(std::tan(0.5), 3) / 3.0, 1e-15);
}

// A step advances the mean anomaly by n dt, forwards and backwards.
TEST_F(OrbitAnomaly, StepAdvancesMeanAnomaly)
{
    ORBITAL_ELEMENTS oe = record(0.2, 1.0);
    nu_to_anomalies(&oe);
    const double M0 = oe.mean_anom;
    mean_anom_to_nu(&oe, 100.0);
    EXPECT_EQ(oe.mean_anom, M0 + 100.0 * 1.1e-3);
    EXPECT_GT(oe.true_anom, 1.0);
    mean_anom_to_nu(&oe, -100.0);
    EXPECT_NEAR(oe.mean_anom, M0, 1e-15);
    EXPECT_NEAR(oe.true_anom, 1.0, 1e-8);
}

struct NonConvergenceCase {
    const char *name;
    double e, mean_anom;
    const char *warning;
};

void PrintTo(const NonConvergenceCase &c, std::ostream *os)
{
    *os << c.name;
}

// When Kepler's equation does not settle, a warning is logged, the mean
// anomaly stays advanced, the orbit's own anomaly holds the solver's last
// iterate and the true anomaly with its sine and cosine keep the old values.
class OrbitAnomalyNonConvergence : public OrbitAnomaly,
                                   public ::testing::WithParamInterface<NonConvergenceCase>
{
};

TEST_P(OrbitAnomalyNonConvergence, KeepsPreviousTrueAnomaly)
{
    const NonConvergenceCase &c = GetParam();
    ORBITAL_ELEMENTS oe = record(c.e, 1.0);
    nu_to_anomalies(&oe);
    oe.mean_anom = c.mean_anom;
    const ORBITAL_ELEMENTS before = oe;
    mean_anom_to_nu(&oe, 0.0);

    expect_orbit_untouched(oe, before);
    EXPECT_EQ(oe.mean_anom, c.mean_anom);
    EXPECT_EQ(oe.true_anom, 1.0);
    EXPECT_EQ(oe.sin_v, std::sin(1.0));
    EXPECT_EQ(oe.cos_v, std::cos(1.0));
    double last = 0.0;
    if (orbit_is_elliptic(c.e))
        EXPECT_EQ(KepEqtnE(c.mean_anom, c.e, &last), -1);
    else
        EXPECT_EQ(KepEqtnH(c.mean_anom, c.e, &last), -1);
    if (std::isnan(last))
        EXPECT_TRUE(std::isnan(oe.orbital_anom));
    else
        EXPECT_EQ(oe.orbital_anom, last);

    const auto &log = tavri_host::log_entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, tavri_host::Level::warning);
    EXPECT_EQ(log[0].text, c.warning);
    EXPECT_EQ(log[0].file, "tavri_vendra");
}

const NonConvergenceCase NON_CONVERGING[] = {
    {"elliptic", 0.999, 6.328,
     "ERROR: mean_anom_to_nu - Iteration for Eccentric Anomaly did not converge"},
    {"hyperbolic", 1.5, 1000.0,
     "ERROR: mean_anom_to_nu - Iteration for Hyperbolic Anomaly did not converge."},
};
INSTANTIATE_TEST_SUITE_P(Orbit, OrbitAnomalyNonConvergence, ::testing::ValuesIn(NON_CONVERGING),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
