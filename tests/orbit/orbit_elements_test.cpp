// Orbital elements from an inertial state vector.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavri_host.h"
#include "tavri_vendra.h"

namespace
{

constexpr double DEG = ORBIT_PI / 180.0;

class OrbitElements : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        tavri_host::reset();
        tavri_host::set_log_sink({});
        debug_oe = 0;
        debug_state = 0;
    }
    ORBITAL_ELEMENTS oe{};
};

// Guarded magnitude: a component below 2^-511 in size contributes nothing, a
// component of exactly 2^-511 contributes its square.
TEST(OrbitGuardedMagnitude, SmallComponentsCountAsZero)
{
    const double guard = 1.4916681462400413e-154;
    EXPECT_EQ(guard, std::ldexp(1.0, -511));
    struct {
        double v[3];
        double magnitude;
    } cases[] = {
        {{3.0, 4.0, 0.0}, 5.0},           {{-3.0, 0.0, -4.0}, 5.0},
        {{guard, 0.0, 0.0}, guard},       {{std::nextafter(guard, 0.0), 0.0, 0.0}, 0.0},
        {{1e-160, -1e-160, 1e-160}, 0.0}, {{3.0, 1e-200, 4.0}, 5.0},
        {{0.0, 0.0, 0.0}, 0.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(guarded_magnitude(c.v), c.magnitude) << c.v[0] << " " << c.v[1];
}

// Vallado, Fundamentals of Astrodynamics and Applications, example of
// algorithm RV2COE, in kilometres with mu = 398600.4418 km^3/s^2.  The book
// prints p = 11067.790 km, a = 36127.343 km, e = 0.832853, i = 87.870 deg,
// RAAN = 227.898 deg, w = 53.38 deg, nu = 92.335 deg.  e, RAAN, w and nu are
// checked to half a unit in the last printed digit.  The printed p, a and i
// are a few parts in 1e6 off what the rounded input state itself gives
// (11067.798 km, 36127.338 km, 87.8691 deg, as other implementations of the
// algorithm also find), so they get 0.01 km and 0.001 deg.
TEST_F(OrbitElements, ValladoWorkedExample)
{
    const double r[3] = {6524.834, 6862.875, 6448.296};
    const double v[3] = {4.901327, 5.533756, -1.976341};
    orb_car_to_elem(r, v, 398600.4418, &oe);
    EXPECT_NEAR(oe.semiparam, 11067.790, 0.01);
    EXPECT_NEAR(oe.semi_major_axis, 36127.343, 0.01);
    EXPECT_NEAR(oe.e_mag, 0.832853, 5e-7);
    EXPECT_NEAR(oe.inclination / DEG, 87.870, 1e-3);
    EXPECT_NEAR(oe.long_asc_node / DEG, 227.898, 5e-4);
    EXPECT_NEAR(oe.arg_periapsis / DEG, 53.38, 5e-3);
    EXPECT_NEAR(oe.true_anom / DEG, 92.335, 5e-4);
    // Derived quantities of the same state.
    EXPECT_NEAR(oe.r_mag,
                std::sqrt(6524.834 * 6524.834 + 6862.875 * 6862.875 + 6448.296 * 6448.296), 1e-9);
    EXPECT_NEAR(oe.mean_motion, std::sqrt(398600.4418 / std::pow(oe.semi_major_axis, 3)), 1e-15);
    EXPECT_NEAR(oe.orb_energy, -398600.4418 / (2.0 * oe.semi_major_axis), 1e-9);
    EXPECT_EQ(oe.sin_v, std::sin(oe.true_anom));
    EXPECT_EQ(oe.cos_v, std::cos(oe.true_anom));
}

// The station at the ascending node and at periapsis at once: the node line,
// the eccentricity vector and the position all lie along +x, so the three
// angles come out exactly 0; e = v^2 r/mu - 1, i = atan(6020/4770).
TEST_F(OrbitElements, AscendingNodeAtPeriapsis)
{
    const double r[3] = {6778137.0, 0.0, 0.0}, v[3] = {0.0, 4770.0, 6020.0};
    orb_car_to_elem(r, v, VENDRA_MU, &oe);
    EXPECT_EQ(oe.long_asc_node, 0.0);
    EXPECT_EQ(oe.arg_periapsis, 0.0);
    EXPECT_EQ(oe.true_anom, 0.0);
    EXPECT_EQ(oe.mean_anom, 0.0);
    const double v2 = 4770.0 * 4770.0 + 6020.0 * 6020.0;
    EXPECT_NEAR(oe.e_mag, v2 * 6778137.0 / VENDRA_MU - 1.0, 1e-15);
    EXPECT_NEAR(oe.e_mag, 0.00317, 5e-6);
    EXPECT_NEAR(oe.inclination, std::atan2(6020.0, 4770.0), 1e-15);
    EXPECT_NEAR(oe.inclination, 0.900732, 5e-7);
    EXPECT_NEAR(oe.semiparam, 6778137.0 * 6778137.0 * v2 / VENDRA_MU, 1e-6);
}

// r = (6778137, 1000, 0) m, v = (0, +-7700, 0) m/s: prograde (i = 0) and
// retrograde (i = pi) equatorial orbits with the same eccentricity vector,
// e_y < 0.  The prograde orbit reflects the longitude of periapsis, the
// retrograde one does not, so the two add up to 2pi; the position angle seen
// from the periapsis is counted along the motion in both.
TEST_F(OrbitElements, EquatorialProgradeAndRetrogradePair)
{
    const double r[3] = {6778137.0, 1000.0, 0.0};
    const double v_pro[3] = {0.0, 7700.0, 0.0}, v_retro[3] = {0.0, -7700.0, 0.0};
    ORBITAL_ELEMENTS pro{}, retro{};
    orb_car_to_elem(r, v_pro, VENDRA_MU, &pro);
    orb_car_to_elem(r, v_retro, VENDRA_MU, &retro);

    EXPECT_EQ(pro.inclination, 0.0);
    EXPECT_EQ(retro.inclination, ORBIT_PI);
    EXPECT_EQ(pro.long_asc_node, 0.0);
    EXPECT_EQ(retro.long_asc_node, 0.0);
    EXPECT_EQ(pro.e_mag, retro.e_mag);

    // Eccentricity vector of the textbook: ((v^2 - mu/r) r - (r.v) v)/mu.
    const double rm = std::hypot(6778137.0, 1000.0), c = 7700.0 * 7700.0 - VENDRA_MU / rm;
    const double ex = c * 6778137.0 / VENDRA_MU;
    const double ey = (c * 1000.0 - 7700.0 * 7700.0 * 1000.0) / VENDRA_MU;
    ASSERT_LT(ey, 0.0);
    const double periapsis_angle = std::atan2(ey, ex); // in (-pi, 0)
    EXPECT_NEAR(pro.arg_periapsis, 2.0 * ORBIT_PI + periapsis_angle, 1e-12);
    EXPECT_NEAR(retro.arg_periapsis, -periapsis_angle, 1e-12);
    EXPECT_NEAR(pro.arg_periapsis + retro.arg_periapsis, 2.0 * ORBIT_PI, 1e-12);

    const double position_angle = std::atan2(1000.0, 6778137.0);
    EXPECT_NEAR(pro.true_anom, position_angle - periapsis_angle, 1e-12);
    EXPECT_NEAR(retro.true_anom, 2.0 * ORBIT_PI - (position_angle - periapsis_angle), 1e-12);
}

// The cosine q of the angle between periapsis and position, as the
// conversion forms it, to select states on which rounding makes it exceed 1.
double periapsis_cosine(const double r[3], const double v[3], double mu)
{
    double rm = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    double vm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    double rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
    double e[3], er = 0.0;
    for (int i = 0; i < 3; ++i) {
        e[i] = r[i] * (vm * vm - mu / rm) / mu - v[i] * rv / mu;
        er += e[i] * r[i];
    }
    return er / (std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) * rm);
}

// Equatorial states at periapsis (7700 m/s) or apoapsis (7000 m/s) at phase
// angles where rounding puts q just beyond +1 or -1: the true anomaly is 0
// (2pi when rounding also makes r.v slightly negative) or pi, and no warning
// is logged (acos(q) would be NaN).
TEST_F(OrbitElements, PeriapsisCosineJustBeyondOneByRounding)
{
    struct {
        double phase, speed, true_anom, periapsis;
    } cases[] = {{0.13, 7700.0, 0.0, 0.13},
                 {0.07, 7700.0, 2.0 * ORBIT_PI, 0.07},
                 {0.04, 7000.0, ORBIT_PI, ORBIT_PI + 0.04},
                 {0.32, 7000.0, ORBIT_PI, ORBIT_PI + 0.32}};
    for (const auto &c : cases) {
        const double R = 6778137.0;
        const double r[3] = {R * std::cos(c.phase), R * std::sin(c.phase), 0.0};
        const double v[3] = {-c.speed * std::sin(c.phase), c.speed * std::cos(c.phase), 0.0};
        const double q = periapsis_cosine(r, v, VENDRA_MU);
        ASSERT_GT(std::fabs(q), 1.0) << c.phase;
        ASSERT_LT(std::fabs(q), 1.01) << c.phase;
        orb_car_to_elem(r, v, VENDRA_MU, &oe);
        EXPECT_EQ(oe.inclination, 0.0);
        EXPECT_FALSE(orbit_is_circular(oe.e_mag));
        EXPECT_EQ(oe.true_anom, c.true_anom) << c.phase;
        EXPECT_NEAR(oe.arg_periapsis, c.periapsis, 1e-12) << c.phase;
    }
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

// With a gravitational parameter that is not a number the eccentricity is
// not a number either and q fails every test: the warning is logged and the
// record's previous true anomaly is kept, reflected because r.v < 0.
TEST_F(OrbitElements, TrueAnomalyFailureKeepsPreviousValue)
{
    const double r[3] = {6778137.0, 0.0, 0.0}, v[3] = {-10.0, 7700.0, 0.0};
    oe.true_anom = 0.25;
    orb_car_to_elem(r, v, NAN, &oe);
    EXPECT_EQ(oe.inclination, 0.0);
    EXPECT_EQ(oe.true_anom, 2.0 * ORBIT_PI - 0.25);
    EXPECT_EQ(oe.long_asc_node, 0.0);
    const auto &log = tavri_host::log_entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, tavri_host::Level::warning);
    EXPECT_EQ(log[0].text, "Error in true anomaly computation");
    EXPECT_EQ(log[0].file, "tavri_vendra");
}

// A purely radial velocity has no angular momentum: the elements are not
// finite, and the conversion still returns.
TEST_F(OrbitElements, RadialVelocityGivesNonFiniteElements)
{
    const double r[3] = {7000e3, 0.0, 0.0}, v[3] = {100.0, 0.0, 0.0};
    orb_car_to_elem(r, v, VENDRA_MU, &oe);
    EXPECT_EQ(oe.orb_ang_momentum, 0.0);
    EXPECT_TRUE(std::isnan(oe.inclination));
    EXPECT_TRUE(std::isnan(oe.long_asc_node));
}

struct CircularCase {
    const char *name;
    double r[3], v[3];
    double inclination, true_anom;
};

// Exactly circular states (mu = 4e14, r = 4000 km, v = 10 km/s, so that
// v^2 = mu/r without rounding): the true anomaly is the argument of latitude
// for an inclined orbit and the true longitude, counted along the motion,
// for an equatorial one; the periapsis angle is 0.
TEST_F(OrbitElements, CircularOrbitAngles)
{
    const double mu = 4e14;
    const CircularCase cases[] = {
        {"inclined_at_node", {4e6, 0, 0}, {0, 6000, 8000}, std::acos(0.6), 0.0},
        {"inclined_descending", {-4e6, 0, 0}, {0, -6000, -8000}, std::acos(0.6), ORBIT_PI},
        {"inclined_below_plane", {0, 0, -4e6}, {-6000, 8000, 0}, ORBIT_PI / 2, 1.5 * ORBIT_PI},
        {"prograde_at_y", {0, 4e6, 0}, {-1e4, 0, 0}, 0.0, ORBIT_PI / 2},
        {"prograde_at_minus_y", {0, -4e6, 0}, {1e4, 0, 0}, 0.0, 1.5 * ORBIT_PI},
        {"retrograde_at_y", {0, 4e6, 0}, {1e4, 0, 0}, ORBIT_PI, 1.5 * ORBIT_PI},
        {"retrograde_at_minus_y", {0, -4e6, 0}, {-1e4, 0, 0}, ORBIT_PI, ORBIT_PI / 2},
    };
    for (const CircularCase &c : cases) {
        orb_car_to_elem(c.r, c.v, mu, &oe);
        EXPECT_EQ(oe.e_mag, 0.0) << c.name;
        EXPECT_EQ(oe.semi_major_axis, 4e6) << c.name;
        EXPECT_EQ(oe.semiparam, 4e6) << c.name;
        EXPECT_EQ(oe.mean_motion, 0.0025) << c.name;
        EXPECT_EQ(oe.arg_periapsis, 0.0) << c.name;
        EXPECT_NEAR(oe.inclination, c.inclination, 1e-15) << c.name;
        EXPECT_NEAR(oe.true_anom, c.true_anom, 1e-15) << c.name;
        EXPECT_EQ(oe.mean_anom, oe.true_anom) << c.name;
        EXPECT_EQ(oe.orbital_anom, oe.true_anom) << c.name;
    }
}

// Hyperbolic and parabolic sizes: a < 0 and n = sqrt(mu/-a^3) for e > 1;
// a = 0, p = h^2/mu and n = 2 sqrt(mu/p^3) for an escape speed exactly
// sqrt(2 mu/r) (mu = 4e14, r = 2e6 m: v = 2e4 m/s, e = 1 without rounding).
TEST_F(OrbitElements, HyperbolicAndParabolicSizes)
{
    const double r[3] = {7000e3, 0.0, 0.0}, v[3] = {1000.0, 12000.0, 3000.0};
    orb_car_to_elem(r, v, VENDRA_MU, &oe);
    ASSERT_TRUE(orbit_is_hyperbolic(oe.e_mag));
    const double energy =
        0.5 * (1000.0 * 1000.0 + 12000.0 * 12000.0 + 3000.0 * 3000.0) - VENDRA_MU / 7000e3;
    EXPECT_NEAR(oe.semi_major_axis, -VENDRA_MU / (2.0 * energy), 1e-6);
    EXPECT_LT(oe.semi_major_axis, 0.0);
    EXPECT_NEAR(oe.mean_motion, std::sqrt(VENDRA_MU / -std::pow(oe.semi_major_axis, 3)), 1e-18);

    const double rp[3] = {2e6, 0.0, 0.0}, vp[3] = {0.0, 2e4, 0.0};
    orb_car_to_elem(rp, vp, 4e14, &oe);
    EXPECT_EQ(oe.e_mag, 1.0);
    EXPECT_EQ(oe.semi_major_axis, 0.0);
    EXPECT_EQ(oe.semiparam, 4e6); // h^2/mu = (4e10)^2/4e14
    EXPECT_EQ(oe.mean_motion, 2.0 * std::sqrt(4e14 / 4e6) / 4e6);
    EXPECT_EQ(oe.true_anom, 0.0);
    EXPECT_EQ(oe.mean_anom, 0.0);
}

// The "-debug_oe" listing: three lines on entry and the elements at the end,
// all status lines of "tavri_vendra".
TEST_F(OrbitElements, DebugListing)
{
    const double r[3] = {4e6, 0, 0}, v[3] = {0, 6000, 8000};
    orb_car_to_elem(r, v, 4e14, &oe);
    EXPECT_TRUE(tavri_host::log_entries().empty());

    debug_oe = 1;
    orb_car_to_elem(r, v, 4e14, &oe);
    const std::string stars = "******************************************************\n";
    const std::vector<std::string> expected = {
        stars,
        "In orb_car_to_elem (Getting latest orbital elements)  \n",
        stars,
        stars,
        "semi_major_axis is 4000000.000000\n",
        "semiparam is 4000000.000000\n",
        "e_mag is 0.000000\n",
        "inclination is 0.927295\n",
        "arg_periapsis is 0.000000\n",
        "long_asc_node is 0.000000\n",
        std::string(44, '-') + "  \n",
        "r_mag is 4000000.000000\n",
        "vel_mag is 10000.000000\n",
        "arg_periapsis is 0.000000\n",
        "orb_ang_momentum is 40000000000.000000\n",
        "true_anom is 0.000000\n",
        "mean_anom is 0.000000\n",
        "mean_motion is 0.002500\n",
        stars,
    };
    const auto &log = tavri_host::log_entries();
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log[i].text, expected[i]) << i;
        EXPECT_EQ(log[i].level, tavri_host::Level::status) << i;
        EXPECT_EQ(log[i].file, "tavri_vendra") << i;
    }
}

} // namespace
