/*
 * Two-body propagation (orb_elem_to_car, get_estimated_position,
 * get_estimated_position_frame) against its straightforward evaluation,
 * two ways:
 *
 *  - Against frozen values: orbit_propagation_reference.h, written by
 *    make_orbit_propagation_reference.py beside this file, holds the state
 *    and anomalies the Kepler model gives (Kepler's and Barker's equations
 *    solved in 128-bit arithmetic, the state formed through the argument
 *    of latitude, each value rounded once) after runs of steps on 240
 *    orbits: circular, elliptic, parabolic and hyperbolic, with ordinary,
 *    zero, equatorial, huge, infinite and not-a-number angles.  The
 *    plug-in must give them within a few units in the last place
 *    (TOLERANCE_ULPS below), not a number where they are not a number, the
 *    mean anomaly bit for bit.
 *
 *  - Bit for bit, route against route of the plug-in: it keeps the
 *    rotation of the last orbit and makes it again only when the node,
 *    inclination or argument of periapsis or an orbit-class decision
 *    changes; each propagation is done again on a copy after an unrelated
 *    orbit has made the rotation be made afresh, and position, velocity
 *    and every element must come out the same (compared as bits, so signed
 *    zeros count; not-a-numbers compare as such), over many random orbits
 *    of every class (near-parabolic and not-a-number eccentricities
 *    included), runs of steps on one orbit, orbits taken in turn, and
 *    orbits that differ from the last only in a signed zero, a
 *    not-a-number payload or the class of the eccentricity or inclination.
 *    The frame cycle's propagation is held against the full one the same
 *    way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "orbit_propagation_reference.h"
#include "tavri_host.h"
#include "tavri_vendra.h"
#include "ulp_comparison.h"

namespace
{

constexpr double MU = 3.986012e14;

/* Equal as bits (signed zeros count), or both not-a-number: the sign and
 * payload of a not-a-number result depend on the operand order the compiler
 * picks for a product or a negation, which no source text fixes. */
bool same_values(const double *a, const double *b, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        if (std::isnan(a[k]) && std::isnan(b[k]))
            continue;
        if (std::memcmp(&a[k], &b[k], sizeof a[k]) != 0)
            return false;
    }
    return true;
}

constexpr std::size_t ELEMENT_FIELDS = sizeof(ORBITAL_ELEMENTS) / sizeof(double);
static_assert(sizeof(ORBITAL_ELEMENTS) == ELEMENT_FIELDS * sizeof(double));

double quiet_nan_with_payload(std::uint64_t payload)
{
    std::uint64_t bits = 0x7ff8000000000000ull | (payload & 0x0007ffffffffffffull);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

/* An angle: mostly ordinary, with zeros of both signs, the equatorial
 * limits, infinities, not-a-numbers and huge values mixed in. */
double awkward_angle(std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> any(-4.0 * ORBIT_PI, 8.0 * ORBIT_PI);
    switch (rng() % 16) {
    case 0:
        return 0.0;
    case 1:
        return -0.0;
    case 2:
        return std::numeric_limits<double>::quiet_NaN();
    case 3:
        return quiet_nan_with_payload(rng());
    case 4:
        return (rng() & 1) ? INFINITY : -INFINITY;
    case 5:
        return ORBIT_TOLERANCE * std::uniform_real_distribution<double>(0.0, 2.0)(rng);
    case 6:
        return ORBIT_PI - ORBIT_TOLERANCE * std::uniform_real_distribution<double>(0.0, 2.0)(rng);
    case 7:
        return ORBIT_PI;
    case 8:
        return std::ldexp(any(rng), 60);
    default:
        return any(rng);
    }
}

/* An eccentricity of any class: circular (zeros, below the tolerance),
 * elliptic, near-parabolic, parabolic, hyperbolic, not-a-number. */
double awkward_eccentricity(std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (rng() % 10) {
    case 0:
        return 0.0;
    case 1:
        return -0.0;
    case 2:
        return ORBIT_TOLERANCE * unit(rng) * 2.0;
    case 3:
        return 1.0;
    case 4:
        return 1.0 + 4.0 * unit(rng);
    case 5:
        return std::numeric_limits<double>::quiet_NaN();
    case 6:
        return 1.0 - 1e-9 * unit(rng);
    default:
        return 0.1 * unit(rng);
    }
}

/* A full element record from the angles and eccentricity, with an orbit of
 * about the station's size. */
ORBITAL_ELEMENTS elements(double node, double incl, double peri, double e, std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ORBITAL_ELEMENTS oe{};
    oe.semiparam = 6.7e6 + 1e5 * unit(rng);
    oe.e_mag = e;
    oe.inclination = incl;
    oe.long_asc_node = node;
    oe.arg_periapsis = peri;
    oe.mean_anom = 4.0 * ORBIT_PI * (unit(rng) - 0.5);
    oe.mean_motion = 1.13e-3 * (0.9 + 0.2 * unit(rng));
    oe.true_anom = 2.0 * ORBIT_PI * unit(rng);
    oe.sin_v = std::sin(oe.true_anom);
    oe.cos_v = std::cos(oe.true_anom);
    return oe;
}

ORBITAL_ELEMENTS random_elements(std::mt19937_64 &rng)
{
    const double node = awkward_angle(rng), incl = awkward_angle(rng), peri = awkward_angle(rng);
    return elements(node, incl, peri, awkward_eccentricity(rng), rng);
}

double random_step(std::mt19937_64 &rng)
{
    switch (rng() % 8) {
    case 0:
        return 0.0;
    case 1:
        return -0.0;
    case 2:
        return std::uniform_real_distribution<double>(-6000.0, 6000.0)(rng);
    default:
        return 0.02 * static_cast<double>(rng() % 100);
    }
}

/* An orbit no input has: propagating it makes the rotation be made again
 * for the next orbit. */
void make_rotation_afresh()
{
    ORBITAL_ELEMENTS other{};
    other.semiparam = 7.1e6;
    other.e_mag = 0.0123;
    other.inclination = 0.7654321098765432;
    other.long_asc_node = 1.2345678901234567;
    other.arg_periapsis = 2.3456789012345678;
    other.mean_motion = 1.1e-3;
    double pos[3], vel[3];
    orb_elem_to_car(MU, &other, 1.0, pos, vel);
}

/* One propagation by the plug-in (orb_elem_to_car or, when through_estimate,
 * get_estimated_position) with the rotation as the last orbit left it, and
 * one of a copy of the record with the rotation made afresh: the state and
 * the advanced records must be equal bit for bit. */
void expect_same_step(ORBITAL_ELEMENTS &plugin, ORBITAL_ELEMENTS &afresh, double dt,
                      bool through_estimate, const char *what, int index)
{
    double pos[3], vel[3], afresh_pos[3], afresh_vel[3];
    if (through_estimate)
        get_estimated_position(MU, &plugin, dt, pos, vel);
    else
        orb_elem_to_car(MU, &plugin, dt, pos, vel);
    make_rotation_afresh();
    orb_elem_to_car(MU, &afresh, dt, afresh_pos, afresh_vel);
    ASSERT_TRUE(same_values(pos, afresh_pos, 3))
        << what << " " << index << ": position " << pos[0] << " " << pos[1] << " " << pos[2]
        << " vs " << afresh_pos[0] << " " << afresh_pos[1] << " " << afresh_pos[2]
        << " (inclination " << afresh.inclination << ", e " << afresh.e_mag << ", dt " << dt << ")";
    ASSERT_TRUE(same_values(vel, afresh_vel, 3)) << what << " " << index << ": velocity";
    ASSERT_TRUE(same_values(&plugin.semi_major_axis, &afresh.semi_major_axis, ELEMENT_FIELDS))
        << what << " " << index << ": elements";
}

/* ---- Against the frozen values ---------------------------------------- */

double from_bits(std::uint64_t b)
{
    return std::bit_cast<double>(b);
}

/* The plug-in's values may differ from the frozen ones by this many units
 * in the last place of each value's scale: the distance or speed for the
 * state, 1 for the sine and cosine, the anomaly itself, each times the
 * step's condition (the script's: how much a double evaluation of the
 * model magnifies a rounding of the anomaly or of 1 + e cos nu).  What it
 * absorbs: the plug-in's roundings in its Newton iterations (which stop
 * once a step is below 1e-8, the last having squared the error), in
 * Barker's closed form and in its rotation matrix; and its sines, cosines
 * and hyperbolic functions against correctly rounded ones.  With glibc the
 * largest difference over the cases is 3.4 of these units (the test prints
 * it), on a parabolic orbit, from Barker's closed form; 8 leaves any other
 * libm whose functions are within 2 ulp the room for their errors to add
 * along the state's few products. */
constexpr double TOLERANCE_ULPS = 8.0;

/* The plug-in's values against the frozen ones: an anomaly compared
 * modulo the turn the plug-in's own pi makes, 2 ORBIT_PI. */
class FrozenComparison : public identity_test::UlpComparison
{
  public:
    FrozenComparison() : UlpComparison(TOLERANCE_ULPS) {}
    void value(const char *name, double got, std::uint64_t frozen, double scale, bool turn = false)
    {
        UlpComparison::value(name, got, from_bits(frozen), scale, turn, 2.0 * ORBIT_PI);
    }
};

class PropagationIdentity : public ::testing::Test
{
  protected:
    /* Warnings of Kepler's equation not converging are part of some
     * propagations here; they are neither printed nor kept. */
    void SetUp() override
    {
        debug_state = 0;
        tavri_host::record_log(false);
        tavri_host::set_log_sink({});
    }
    std::mt19937_64 rng{20191209};
};

/* Runs of steps on one orbit (the rotation reused), then the next orbit. */
TEST_F(PropagationIdentity, RunsOfStepsOnRandomOrbits)
{
    for (int n = 0; n < 20000; ++n) {
        ORBITAL_ELEMENTS plugin = random_elements(rng), ref = plugin;
        const int steps = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < steps; ++k)
            expect_same_step(plugin, ref, random_step(rng), (k & 1) != 0, "orbit", n);
    }
}

/* Orbits taken in turn: the rotation made again on every call. */
TEST_F(PropagationIdentity, OrbitsTakenInTurn)
{
    std::vector<ORBITAL_ELEMENTS> plugin, ref;
    for (int n = 0; n < 8; ++n)
        plugin.push_back(random_elements(rng));
    ref = plugin;
    for (int k = 0; k < 20000; ++k) {
        const std::size_t j = rng() % plugin.size();
        expect_same_step(plugin[j], ref[j], random_step(rng), (k & 1) != 0, "turn", k);
    }
}

/* A change of the orbit that leaves most of the rotation's inputs alone:
 * each case is propagated right after its base orbit, so that a rotation
 * kept for the base would give the wrong state. */
struct NearChange {
    const char *what;
    double node, incl, peri, e;     /* the base orbit */
    double node2, incl2, peri2, e2; /* the changed one */
};

const double NAN1 = quiet_nan_with_payload(1);
const double NAN2 = quiet_nan_with_payload(2);

const NearChange NEAR_CHANGES[] = {
    {"node +0 to -0", 0.0, 0.9, 0.3, 0.01, -0.0, 0.9, 0.3, 0.01},
    {"inclination +0 to -0 (equatorial)", 0.4, 0.0, 0.3, 0.01, 0.4, -0.0, 0.3, 0.01},
    {"periapsis +0 to -0", 0.4, 0.9, 0.0, 0.01, 0.4, 0.9, -0.0, 0.01},
    {"node to its negative", 0.4, 0.9, 0.3, 0.01, -0.4, 0.9, 0.3, 0.01},
    {"inclination to its supplement", 0.4, 0.9, 0.3, 0.01, 0.4, ORBIT_PI - 0.9, 0.3, 0.01},
    {"periapsis to its negative", 0.4, 0.9, 0.3, 0.01, 0.4, 0.9, -0.3, 0.01},
    {"node nan payloads", NAN1, 0.9, 0.3, 0.01, NAN2, 0.9, 0.3, 0.01},
    {"periapsis nan to infinity", 0.4, 0.9, NAN1, 0.01, 0.4, 0.9, INFINITY, 0.01},
    {"elliptic to circular", 0.4, 0.9, 0.3, 0.01, 0.4, 0.9, 0.3, 0.0},
    {"circular to elliptic", 0.4, 0.9, 0.3, 5e-16, 0.4, 0.9, 0.3, 2e-15},
    {"circular to not-a-number eccentricity", 0.4, 0.9, 0.3, 0.0, 0.4, 0.9, 0.3, NAN1},
    {"prograde equatorial to inclined", 0.4, 5e-16, 0.3, 0.01, 0.4, 2e-15, 0.3, 0.01},
    {"retrograde equatorial to inclined", 0.4, ORBIT_PI, 0.3, 0.01, 0.4, ORBIT_PI - 4e-15, 0.3,
     0.01},
    {"prograde to retrograde equatorial", 0.4, 0.0, 0.3, 0.01, 0.4, ORBIT_PI, 0.3, 0.01},
    {"last bit of the node", 0.4, 0.9, 0.3, 0.01, std::nextafter(0.4, 1.0), 0.9, 0.3, 0.01},
    {"last bit of the inclination", 0.4, 0.9, 0.3, 0.01, 0.4, std::nextafter(0.9, 0.0), 0.3, 0.01},
    {"last bit of the periapsis", 0.4, 0.9, 0.3, 0.01, 0.4, 0.9, std::nextafter(0.3, 1.0), 0.01},
};

TEST_F(PropagationIdentity, ChangesOfOneInputOrClass)
{
    int index = 0;
    for (const NearChange &c : NEAR_CHANGES) {
        for (int round = 0; round < 4; ++round, ++index) {
            ORBITAL_ELEMENTS base = elements(c.node, c.incl, c.peri, c.e, rng), base_ref = base;
            ORBITAL_ELEMENTS next = elements(c.node2, c.incl2, c.peri2, c.e2, rng), next_ref = next;
            const double dt = random_step(rng);
            expect_same_step(base, base_ref, dt, round >= 2, c.what, index);
            expect_same_step(next, next_ref, dt, round >= 2, c.what, index);
            expect_same_step(base, base_ref, dt, round >= 2, c.what, index);
        }
    }
}

} // namespace

/* The frame cycle's propagation of the plug-in's record OE gives the state
 * and every field of get_estimated_position bit for bit, except true_anom,
 * which it owes: settled, or read by the next orb_car_to_elem or
 * mean_anom_to_nu, it is the number the full propagation stored, after any
 * run of frame steps.  Any other record is propagated in full. */
TEST_F(PropagationIdentity, FrameStepsOweOnlyTheTrueAnomaly)
{
    std::mt19937_64 rng(60);
    for (int orbit = 0; orbit < 2000; ++orbit) {
        OE = random_elements(rng);
        ORBITAL_ELEMENTS full = OE;
        const int steps = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < steps; ++k) {
            const double dt = random_step(rng);
            double pos[3], vel[3], full_pos[3], full_vel[3];
            get_estimated_position_frame(MU, &OE, dt, pos, vel);
            get_estimated_position(MU, &full, dt, full_pos, full_vel);
            ASSERT_TRUE(same_values(pos, full_pos, 3)) << "orbit " << orbit << " step " << k;
            ASSERT_TRUE(same_values(vel, full_vel, 3)) << "orbit " << orbit << " step " << k;
            ORBITAL_ELEMENTS owed = OE;
            owed.true_anom = full.true_anom;
            ASSERT_TRUE(same_values(&owed.semi_major_axis, &full.semi_major_axis, ELEMENT_FIELDS))
                << "orbit " << orbit << " step " << k;
        }
        switch (orbit % 3) {
        case 0: /* settled on its own */
            settle_true_anom(&OE);
            break;
        case 1: { /* one more full step reads it first */
            mean_anom_to_nu(&OE, 0.02);
            mean_anom_to_nu(&full, 0.02);
            break;
        }
        default: { /* a fresh sample: the elements are rebuilt */
            const double pos[3] = {6.7e6, 1.2e5 * (orbit % 7), 3.0e5},
                         vel[3] = {-120.0, 4770.0, 6020.0};
            orb_car_to_elem(pos, vel, MU, &OE);
            orb_car_to_elem(pos, vel, MU, &full);
            break;
        }
        }
        ASSERT_TRUE(same_values(&OE.semi_major_axis, &full.semi_major_axis, ELEMENT_FIELDS))
            << "orbit " << orbit;
    }

    /* A record of the caller's own is propagated in full. */
    ORBITAL_ELEMENTS mine = random_elements(rng);
    mine.e_mag = 0.01;
    ORBITAL_ELEMENTS full = mine;
    double pos[3], vel[3];
    get_estimated_position_frame(MU, &mine, 1.0, pos, vel);
    get_estimated_position(MU, &full, 1.0, pos, vel);
    EXPECT_TRUE(same_values(&mine.semi_major_axis, &full.semi_major_axis, ELEMENT_FIELDS));
}

/* Every frozen orbit, its steps taken in turn (orb_elem_to_car and
 * get_estimated_position alternately), each state and record against the
 * frozen one.  The worst difference is printed, in units of the tolerance. */
TEST_F(PropagationIdentity, FrozenStraightforwardEvaluation)
{
    ASSERT_EQ(from_bits(REFERENCE_MU), MU);
    FrozenComparison compare;
    int index = 0;
    for (const ReferenceOrbit &o : REFERENCE_ORBITS) {
        ORBITAL_ELEMENTS oe{};
        oe.semiparam = from_bits(o.semiparam);
        oe.e_mag = from_bits(o.e_mag);
        oe.inclination = from_bits(o.inclination);
        oe.long_asc_node = from_bits(o.long_asc_node);
        oe.arg_periapsis = from_bits(o.arg_periapsis);
        oe.mean_anom = from_bits(o.mean_anom);
        oe.mean_motion = from_bits(o.mean_motion);
        for (int k = 0; k < o.steps; ++k) {
            const ReferenceStep &s = o.step[k];
            double pos[3], vel[3];
            if (k % 2)
                get_estimated_position(MU, &oe, from_bits(s.dt), pos, vel);
            else
                orb_elem_to_car(MU, &oe, from_bits(s.dt), pos, vel);
            compare.failures.clear();
            for (int j = 0; j < 3; ++j) {
                compare.value("position", pos[j], s.pos[j], s.pos_scale);
                compare.value("velocity", vel[j], s.vel[j], s.vel_scale);
            }
            compare.value("mean_anom", oe.mean_anom, s.mean_anom, 0.0);
            const double anomaly = std::fabs(from_bits(s.orbital_anom));
            compare.value("orbital_anom", oe.orbital_anom, s.orbital_anom,
                          s.condition * std::max(1.0, anomaly));
            compare.value("sin_v", oe.sin_v, s.sin_v, s.condition);
            compare.value("cos_v", oe.cos_v, s.cos_v, s.condition);
            compare.value("true_anom", oe.true_anom, s.true_anom,
                          s.condition * std::max(2.0 * ORBIT_PI, anomaly), true);
            EXPECT_TRUE(compare.failures.empty())
                << "orbit " << index << " step " << k << " (e " << oe.e_mag << ", inclination "
                << oe.inclination << ", node " << oe.long_asc_node << ", periapsis "
                << oe.arg_periapsis << "):" << compare.failures;
        }
        ++index;
    }
    std::printf("worst difference from the frozen values: %.3g ulp (tolerance %g)\n",
                compare.worst_ulps, TOLERANCE_ULPS);
}
