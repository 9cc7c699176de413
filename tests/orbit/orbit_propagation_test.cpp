// Two-body propagation of the orbital elements and the state vector.
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tavri_host.h"
#include "tavri_vendra.h"
#include "two_body_reference.h"

namespace
{

using two_body::distance;
using two_body::State;

class OrbitPropagation : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        tavri_host::reset();
        tavri_host::set_log_sink({});
        debug_oe = 0;
        debug_state = 0;
    }
};

struct StateCase {
    const char *name;
    double mu;
    State state;
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.name;
}

// An ISS-like orbit: 400 km, e = 0.003, i = 51.6 deg, at the ascending node
// and at periapsis.
const State ISS_LIKE = {{6778137.0, 0.0, 0.0}, {0.0, 4770.0, 6020.0}};

// Generic states of every orbit class (no angle near 0 or pi, where acos
// loses precision).  The exactly circular ones use mu = 4e14 with
// v^2 = mu/r without rounding; the last is Vallado's RV2COE example in km.
const StateCase STATES[] = {
    {"inclined_elliptic", VENDRA_MU, {{5000e3, 4000e3, 2500e3}, {-4000.0, 5200.0, 3100.0}}},
    {"iss_like_after_node", VENDRA_MU, {{4500e3, 3800e3, 3300e3}, {-5800.0, 2500.0, 4700.0}}},
    {"prograde_equatorial", VENDRA_MU, {{5000e3, 4000e3, 0.0}, {-5000.0, 6100.0, 0.0}}},
    {"retrograde_equatorial", VENDRA_MU, {{5000e3, 4000e3, 0.0}, {5000.0, -6100.0, 0.0}}},
    {"circular_inclined", 4e14, {{2.4e6, 3.2e6, 0.0}, {-4800.0, 3600.0, 8000.0}}},
    {"circular_prograde_equatorial", 4e14, {{2.4e6, 3.2e6, 0.0}, {-8000.0, 6000.0, 0.0}}},
    {"circular_retrograde_equatorial", 4e14, {{2.4e6, 3.2e6, 0.0}, {8000.0, -6000.0, 0.0}}},
    {"hyperbolic_outbound", VENDRA_MU, {{7000e3, 1000e3, 500e3}, {2000.0, 11500.0, 3000.0}}},
    {"hyperbolic_inbound", VENDRA_MU, {{7000e3, 1000e3, 500e3}, {-2000.0, 11500.0, 3000.0}}},
    {"vallado_km", 398600.4418, {{6524.834, 6862.875, 6448.296}, {4.901327, 5.533756, -1.976341}}},
};

double magnitude(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

class OrbitStateRoundTrip : public OrbitPropagation, public ::testing::WithParamInterface<StateCase>
{
};

// State -> elements -> state at dt = 0 reproduces the state to rounding:
// relative 1e-13 of the position and velocity magnitudes (a few dozen ulps
// through the inverse cosines, sines and products).
TEST_P(OrbitStateRoundTrip, ZeroStepReturnsTheState)
{
    const StateCase &c = GetParam();
    ORBITAL_ELEMENTS oe{};
    orb_car_to_elem(c.state.r, c.state.v, c.mu, &oe);
    double pos[3], vel[3];
    orb_elem_to_car(c.mu, &oe, 0.0, pos, vel);
    EXPECT_LT(distance(pos, c.state.r), 1e-13 * magnitude(c.state.r));
    EXPECT_LT(distance(vel, c.state.v), 1e-13 * magnitude(c.state.v));
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

// Angular momentum vector and energy are constants of the two-body motion:
// after steps forwards and backwards, r x v and v^2/2 - mu/r of the
// propagated state agree with the start to relative 1e-12 (rounding in the
// state, amplified at most a few hundred times by the anomaly solution).
TEST_P(OrbitStateRoundTrip, EnergyAndAngularMomentumAreConserved)
{
    const StateCase &c = GetParam();
    ORBITAL_ELEMENTS oe{};
    orb_car_to_elem(c.state.r, c.state.v, c.mu, &oe);
    double h0[3];
    two_body::angular_momentum(c.state.r, c.state.v, h0);
    const double e0 = two_body::energy(c.mu, c.state.r, c.state.v);
    const double period = 2.0 * ORBIT_PI / oe.mean_motion;
    for (double fraction : {0.13, 0.4, -0.7, 0.25}) {
        double pos[3], vel[3], h[3];
        orb_elem_to_car(c.mu, &oe, fraction * period, pos, vel);
        two_body::angular_momentum(pos, vel, h);
        EXPECT_LT(distance(h, h0), 1e-12 * magnitude(h0)) << fraction;
        EXPECT_NEAR(two_body::energy(c.mu, pos, vel), e0, 1e-12 * std::fabs(e0)) << fraction;
    }
}

INSTANTIATE_TEST_SUITE_P(Orbit, OrbitStateRoundTrip, ::testing::ValuesIn(STATES),
                         [](const auto &info) { return std::string(info.param.name); });

// One orbital period later the station is back where it was; the mean
// anomaly is larger by 2pi, not reduced.  Position to 1e-6 m and velocity to
// 1e-9 m/s: rounding of an angle near 2pi (1e-15 rad) times 7e6 m.
TEST_F(OrbitPropagation, OnePeriodReturnsTheSameState)
{
    for (const State &s : {ISS_LIKE, STATES[0].state}) {
        ORBITAL_ELEMENTS oe{};
        orb_car_to_elem(s.r, s.v, VENDRA_MU, &oe);
        const double M0 = oe.mean_anom;
        double pos[3], vel[3];
        orb_elem_to_car(VENDRA_MU, &oe, 2.0 * ORBIT_PI / oe.mean_motion, pos, vel);
        EXPECT_NEAR(oe.mean_anom - M0, 2.0 * ORBIT_PI, 1e-14);
        EXPECT_LT(distance(pos, s.r), 1e-6);
        EXPECT_LT(distance(vel, s.v), 1e-9);
    }
}

// Propagation is cumulative: two steps of 30 s equal one of 60 s, to the
// rounding of the mean anomaly sums (1e-15 rad, a few nanometres).
TEST_F(OrbitPropagation, TwoHalfStepsEqualOneStep)
{
    ORBITAL_ELEMENTS twice{};
    orb_car_to_elem(ISS_LIKE.r, ISS_LIKE.v, VENDRA_MU, &twice);
    ORBITAL_ELEMENTS once = twice;
    double pos_a[3], vel_a[3], pos_b[3], vel_b[3];
    orb_elem_to_car(VENDRA_MU, &twice, 30.0, pos_a, vel_a);
    orb_elem_to_car(VENDRA_MU, &twice, 30.0, pos_a, vel_a);
    orb_elem_to_car(VENDRA_MU, &once, 60.0, pos_b, vel_b);
    EXPECT_NEAR(twice.mean_anom, once.mean_anom, 1e-15);
    EXPECT_NEAR(twice.true_anom, once.true_anom, 1e-14);
    EXPECT_LT(distance(pos_a, pos_b), 1e-6);
    EXPECT_LT(distance(vel_a, vel_b), 1e-9);
    EXPECT_GT(distance(pos_a, ISS_LIKE.r), 60.0 * 7000.0); // it did move
}

// Fixed-step RK4 integration of r'' = -mu r/|r|^3 (1 s steps) against the
// propagator, every minute over ten minutes of the ISS-like orbit, the
// propagator advanced a minute at a time.  RK4's own error at 1 s steps is
// below 1e-5 m here (local error of order (n h)^5 r); Newton's method stops
// one quadratic step after the iterates come closer than 1e-8 rad, leaving
// an error of order (1e-8)^2 rad in the eccentric anomaly.  1e-4 m and
// 1e-7 m/s therefore hold with a wide margin (measured: below 1e-7 m) and are
// still far inside "well under a metre".
TEST_F(OrbitPropagation, AgreesWithNumericalIntegration)
{
    ORBITAL_ELEMENTS oe{};
    orb_car_to_elem(ISS_LIKE.r, ISS_LIKE.v, VENDRA_MU, &oe);
    State reference = ISS_LIKE;
    double worst = 0.0;
    for (int minute = 1; minute <= 10; ++minute) {
        reference = two_body::integrate_rk4(VENDRA_MU, reference, 60.0, 1.0);
        double pos[3], vel[3];
        orb_elem_to_car(VENDRA_MU, &oe, 60.0, pos, vel);
        EXPECT_LT(distance(pos, reference.r), 1e-4) << minute;
        EXPECT_LT(distance(vel, reference.v), 1e-7) << minute;
        worst = std::fmax(worst, distance(pos, reference.r));
    }
    char worst_text[32];
    std::snprintf(worst_text, sizeof worst_text, "%.3g", worst);
    RecordProperty("worst_position_difference_m", worst_text);
}

// A negative step moves the station backwards along its orbit: it lands
// where a backwards numerical integration lands (same 1e-4 m as above), and
// behind the start along the velocity; the mean anomaly drops by n dt.
TEST_F(OrbitPropagation, NegativeStepGoesBackwards)
{
    for (const State &s : {ISS_LIKE, STATES[0].state, STATES[8].state}) {
        ORBITAL_ELEMENTS oe{};
        orb_car_to_elem(s.r, s.v, VENDRA_MU, &oe);
        const double M0 = oe.mean_anom;
        double pos[3], vel[3];
        orb_elem_to_car(VENDRA_MU, &oe, -120.0, pos, vel);
        EXPECT_NEAR(oe.mean_anom, M0 - 120.0 * oe.mean_motion, 1e-15);
        const State back = two_body::integrate_rk4(VENDRA_MU, s, -120.0, -1.0);
        EXPECT_LT(distance(pos, back.r), 1e-4);
        double along = 0.0;
        for (int i = 0; i < 3; ++i)
            along += (pos[i] - s.r[i]) * s.v[i];
        EXPECT_LT(along, 0.0);
    }
}

// A circular record advances its angle from the node (inclined) or from the
// x axis (equatorial, counted along the motion) by n dt; mu = 4e14, r =
// 4000 km, n = 0.0025 rad/s.  To 1e-6 m (rounding of a 4e6 m radius).
TEST_F(OrbitPropagation, CircularAngleAdvancesByMeanMotion)
{
    struct {
        const char *name;
        State start;
        double dir_u[3], dir_v[3]; // position at angle a: R (cos a dir_u + sin a dir_v)
    } cases[] = {
        {"inclined", {{4e6, 0, 0}, {0, 6000, 8000}}, {1, 0, 0}, {0, 0.6, 0.8}},
        {"prograde", {{4e6, 0, 0}, {0, 1e4, 0}}, {1, 0, 0}, {0, 1, 0}},
        {"retrograde", {{4e6, 0, 0}, {0, -1e4, 0}}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const auto &c : cases) {
        ORBITAL_ELEMENTS oe{};
        orb_car_to_elem(c.start.r, c.start.v, 4e14, &oe);
        ASSERT_EQ(oe.e_mag, 0.0) << c.name;
        double pos[3], vel[3];
        for (int step = 1; step <= 3; ++step) {
            orb_elem_to_car(4e14, &oe, 500.0, pos, vel);
            const double a = 0.0025 * 500.0 * step;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(pos[i], 4e6 * (std::cos(a) * c.dir_u[i] + std::sin(a) * c.dir_v[i]),
                            1e-6)
                    << c.name << " step " << step;
            EXPECT_NEAR(oe.true_anom, a, 1e-15) << c.name;
        }
    }
}

// The degenerate orbits do not read the angles they lack: an equatorial
// record ignores its node, a circular one its periapsis, whatever they hold.
TEST_F(OrbitPropagation, DegenerateOrbitsIgnoreUndefinedAngles)
{
    const State starts[] = {{{2.4e6, 3.2e6, 0.0}, {-8000.0, 6000.0, 0.0}},
                            {{2.4e6, 3.2e6, 0.0}, {8000.0, -6000.0, 0.0}},
                            {{2.4e6, 3.2e6, 0.0}, {-4800.0, 3600.0, 8000.0}}};
    for (const State &s : starts) {
        ORBITAL_ELEMENTS clean{};
        orb_car_to_elem(s.r, s.v, 4e14, &clean);
        ORBITAL_ELEMENTS dirty = clean;
        dirty.arg_periapsis = 1.0;
        if (orbit_is_equatorial(dirty.inclination))
            dirty.long_asc_node = 2.0;
        double pos_a[3], vel_a[3], pos_b[3], vel_b[3];
        orb_elem_to_car(4e14, &clean, 100.0, pos_a, vel_a);
        orb_elem_to_car(4e14, &dirty, 100.0, pos_b, vel_b);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pos_a[i], pos_b[i]);
            EXPECT_EQ(vel_a[i], vel_b[i]);
        }
    }
}

// When Kepler's equation does not converge (e = 0.999 just past one
// revolution), the warning is logged, the mean anomaly stays advanced and
// the state is built from the previous true anomaly: r = p/(1 + e cos nu)
// along the argument of latitude u = w + nu (Vallado, COE2RV), to 1e-6 m.
TEST_F(OrbitPropagation, NonConvergenceKeepsPreviousTrueAnomaly)
{
    ORBITAL_ELEMENTS oe{};
    oe.e_mag = 0.999;
    oe.semiparam = 7000e3 * 1.999;
    oe.inclination = 0.5;
    oe.long_asc_node = 1.0;
    oe.arg_periapsis = 2.0;
    oe.mean_motion = 0.0328;
    oe.true_anom = 1.0;
    nu_to_anomalies(&oe);
    oe.mean_anom = 6.0;
    const double M = 6.328; // 6.0 + 10 s * 0.0328 rad/s, without rounding
    double last = 0.0;
    ASSERT_EQ(KepEqtnE(M, 0.999, &last), -1);

    double pos[3], vel[3];
    get_estimated_position(VENDRA_MU, &oe, 10.0, pos, vel);
    EXPECT_EQ(oe.mean_anom, M);
    EXPECT_EQ(oe.orbital_anom, last);
    EXPECT_EQ(oe.true_anom, 1.0);

    const double r = oe.semiparam / (1.0 + 0.999 * std::cos(1.0)), u = 3.0;
    const double expected[3] = {
        r * (std::cos(1.0) * std::cos(u) - std::sin(1.0) * std::sin(u) * std::cos(0.5)),
        r * (std::sin(1.0) * std::cos(u) + std::cos(1.0) * std::sin(u) * std::cos(0.5)),
        r * std::sin(u) * std::sin(0.5)};
    EXPECT_LT(distance(pos, expected), 1e-6);

    const auto &log = tavri_host::log_entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, tavri_host::Level::warning);
    EXPECT_EQ(log[0].text,
              "ERROR: mean_anom_to_nu - Iteration for Eccentric Anomaly did not converge");
}

// get_estimated_position is orb_elem_to_car, with three "-debug_state"
// status lines when the option is on and none when it is off.
TEST_F(OrbitPropagation, EstimatedPositionAndDebugLines)
{
    ORBITAL_ELEMENTS oe{};
    orb_car_to_elem(ISS_LIKE.r, ISS_LIKE.v, VENDRA_MU, &oe);
    ORBITAL_ELEMENTS copy = oe;
    double pos[3], vel[3], pos_ref[3], vel_ref[3];
    get_estimated_position(VENDRA_MU, &oe, 45.5, pos, vel);
    orb_elem_to_car(VENDRA_MU, &copy, 45.5, pos_ref, vel_ref);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pos[i], pos_ref[i]);
        EXPECT_EQ(vel[i], vel_ref[i]);
    }
    EXPECT_EQ(oe.mean_anom, copy.mean_anom);
    EXPECT_TRUE(tavri_host::log_entries().empty());

    debug_state = 1;
    get_estimated_position(VENDRA_MU, &oe, 0.0, pos, vel);
    char pos_line[256], vel_line[256];
    std::snprintf(pos_line, sizeof pos_line, "ESTIMATED POS is %lf,%lf,%lf\n", pos[0], pos[1],
                  pos[2]);
    std::snprintf(vel_line, sizeof vel_line, "ESTIMATED VEL is %lf,%lf,%lf\n", vel[0], vel[1],
                  vel[2]);
    const auto &log = tavri_host::log_entries();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].text, "In get_estimated_position dt is 0.000000\n");
    EXPECT_EQ(log[1].text, pos_line);
    EXPECT_EQ(log[2].text, vel_line);
    for (const auto &entry : log) {
        EXPECT_EQ(entry.level, tavri_host::Level::status);
        EXPECT_EQ(entry.file, "tavri_vendra");
    }
}

} // namespace
