/*
 * Turns small integers into telemetry values that sit on or just beside numeric boundaries. The
 * same arguments give the same values, since nothing here is random or kept between calls. The two
 * state builders start from vendra_test::iss_sample at phase u, copy it into the caller's arrays
 * and then spoil those copies; the Sun and quaternion builders write their arrays outright. In
 * each builder the pattern is reduced modulo the number of cases, and k sets the size, sign or
 * component of the change.
 */
#include "fuzz_telemetry.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "vendra_test_support.h"

namespace fuzz_telemetry
{
namespace
{

constexpr double MU = 3.986012e14, RADIUS = 6378137.0 + 410000.0;
constexpr double NAN_D = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double DENORMAL = std::numeric_limits<double>::denorm_min();
constexpr double GUARD = 0x1p-511; /* magnitude guard of the orbit code */

// The two products beside GUARD are its nearest doubles below and above, because GUARD is a power
// of two and the spacing halves beneath it. GUARD squared is exactly DBL_MIN, so squaring anything
// smaller leaves the normal range.
const double NASTY[] = {NAN_D,
                        -NAN_D,
                        INF,
                        -INF,
                        0.0,
                        -0.0,
                        DENORMAL,
                        -DENORMAL,
                        DBL_MIN,
                        -DBL_MIN,
                        GUARD,
                        GUARD *(1.0 - 0x1p-53),
                        GUARD *(1.0 + 0x1p-52),
                        -GUARD,
                        1e-300,
                        -1e-300,
                        1e300,
                        -1e300,
                        DBL_MAX,
                        -DBL_MAX,
                        1e-15,
                        1.0 - 1e-15,
                        1.0 + 1e-15,
                        1.0,
                        -1.0,
                        0.999998,
                        -0.999998,
                        1e-12,
                        1.000000000000001,
                        -1.000000000000001,
                        999.0,
                        1000.0,
                        1000.5,
                        -1000.0,
                        RADIUS,
                        -RADIUS,
                        7664.0,
                        -7664.0,
                        1e7,
                        0.5,
                        2.0,
                        100.0,
                        101.0,
                        4294967296.0,
                        2147483648.0,
                        -2147483649.0};
constexpr unsigned NASTY_COUNT = sizeof NASTY / sizeof NASTY[0];

/* Finite values where orbit, geodetic and attitude arithmetic degenerate:
 * zeros, denormals, below the magnitude guard, tiny, and huge enough that
 * squares, products with the orbit's values, or sums overflow. */
const double DEGENERATE[] = {
    0.0,          -0.0,   DENORMAL, -DENORMAL, DBL_MIN / 4.0, -DBL_MIN / 4.0, DBL_MIN, GUARD / 2.0,
    -GUARD / 2.0, 1e-300, 1e-200,   1e-160,    1e-20,         1e-9,           1e150,   1e154,
    1e160,        -1e200, 1e300,    -1e300,    1e308,         DBL_MAX,        -DBL_MAX};
constexpr unsigned DEGENERATE_COUNT = sizeof DEGENERATE / sizeof DEGENERATE[0];

/* Factors that turn the orbit's velocity (or position) degenerate: to zero,
 * denormal, below the guard, tiny, a billion times too small, huge,
 * overflowing. */
const double DEGENERATE_SCALES[] = {0.0,    1e-318, 1e-312, 1e-308, 1e-300, 1e-170, 1e-160,
                                    1e-100, 1e-20,  1e-12,  1e-10,  1e-9,   1e-8,   1e-6,
                                    1e100,  1e150,  1e200,  1e290,  1e300,  1e304};
constexpr unsigned DEGENERATE_SCALE_COUNT = sizeof DEGENERATE_SCALES / sizeof DEGENERATE_SCALES[0];

/* (k - 128) as a double: a signed step from the parameter byte. */
double signed_step(unsigned k)
{
    // 128 maps to 0, so k = 128 hits a boundary exactly, while 0 gives -128 and 255 gives 127. The
    // mask makes larger arguments wrap: 300 becomes 44 and yields -84.
    return static_cast<double>(static_cast<int>(k & 255u) - 128);
}

void scale(double v[3], double f)
{
    for (int i = 0; i < 3; ++i)
        v[i] *= f;
}

void set3(double v[3], double x, double y, double z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

} // namespace

double nasty(unsigned i)
{
    return NASTY[i % NASTY_COUNT];
}

double degenerate(unsigned k)
{
    return DEGENERATE[k % DEGENERATE_COUNT];
}

void degenerate_state(unsigned pattern, unsigned k, double u, double pos[3], double vel[3])
{
    const auto s = vendra_test::iss_sample(u, 0.0);
    for (int i = 0; i < 3; ++i) {
        pos[i] = s.pos[i];
        vel[i] = s.vel[i];
    }
    const double factor = DEGENERATE_SCALES[k % DEGENERATE_SCALE_COUNT];
    // Dividing by 3 keeps the value fixed while k % 3 walks through the components. For k = 7 the
    // value is DEGENERATE[2], the smallest denormal, and cases 2 and 5 put it in component 1.
    const double value = degenerate(k / 3);
    // Pattern 0 shares the case of pattern 1, so it does not return the sample unspoiled.
    switch (pattern % 8) {
    case 0:
    case 1:
        scale(vel, factor);
        break;
    case 2:
        vel[k % 3] = value;
        break;
    case 3:
        set3(vel, value, (k & 1) ? -value : value, (k & 2) ? -value : value);
        break;
    case 4:
        scale(pos, factor);
        break;
    case 5:
        pos[k % 3] = value;
        break;
    case 6:
        set3(pos, 0.0, 0.0, 0.0);
        scale(vel, factor);
        break;
    case 7: // position and velocity both degenerate
        scale(pos, factor);
        set3(vel, value, -value, value);
        break;
    }
}

double orbit_rate()
{
    // Circular speed over radius: about 7663 m/s over 6788137 m gives 0.00113 rad/s, one turn in
    // roughly 5566 s.
    return std::sqrt(MU / RADIUS) / RADIUS;
}

void state(unsigned pattern, unsigned k, double u, double pos[3], double vel[3])
{
    const auto s = vendra_test::iss_sample(u, 0.0);
    for (int i = 0; i < 3; ++i) {
        pos[i] = s.pos[i];
        vel[i] = s.vel[i];
    }
    const double v = std::sqrt(MU / RADIUS);
    static const double offsets[8] = {999.0,  1000.0,  1000.0000000001, 1000.5,
                                      1001.0, -1000.0, 5000.0,          1e6};
    switch (pattern % 16) {
    case 0:
        break; // good
    case 1:
        // For a circular orbit, scaling the speed by 1 + d gives an eccentricity near 2d, here at
        // most about 3e-14. Doubles just above 1 are 2^-52 apart, so odd positive steps round to a
        // neighbour.
        scale(vel, 1.0 + signed_step(k) * 0x1p-53);
        break; // e near 1e-15
    case 2:
        // Escape speed is sqrt(2) times circular speed, so the sign of the step chooses between a
        // barely closed and a barely open orbit.
        scale(vel, std::sqrt(2.0) * (1.0 + signed_step(k) * 0x1p-52));
        break; // e near 1
    case 3:
        // Eccentricity is the factor squared minus 1: 1.25 at k = 0, about 29 at k = 255.
        scale(vel, 1.5 + k / 64.0);
        break; // hyperbolic
    case 4:    // nearly equatorial
        // Both vectors are replaced, so u has no effect here. The tilt is at most 1.28e-15 rad,
        // its sign picks the side of the equator, and k = 128 is exactly equatorial.
        set3(pos, RADIUS, 0.0, 0.0);
        set3(vel, 0.0, v, v * signed_step(k) * 1e-17);
        break;
    case 5: // nearly retrograde
        set3(pos, RADIUS, 0.0, 0.0);
        set3(vel, 0.0, -v, v * signed_step(k) * 1e-17);
        break;
    case 6: // purely radial
        // Velocity parallel to position leaves no angular momentum beyond rounding. The speed runs
        // from 0 at k = 0 to almost 2v at k = 255.
        for (int i = 0; i < 3; ++i)
            vel[i] = pos[i] / RADIUS * v * (k / 128.0);
        break;
    case 7:
        set3(vel, 0.0, 0.0, 0.0);
        break;
    case 8:
        set3(pos, 0.0, 0.0, 0.0);
        break;
    case 9:
        // Axis and offset vary independently, so 24 successive k cover every pair; k = 10 adds
        // 1000.5 to component 1.
        pos[k % 3] += offsets[(k / 3) % 8];
        break; // plausibility limit
    case 10:
        // The exponent runs from -16 to 15.875, and k = 128 leaves the position unchanged.
        scale(pos, std::pow(10.0, signed_step(k) / 8.0));
        break; // tiny to huge
    case 11:
        scale(vel, std::pow(10.0, signed_step(k) / 8.0));
        break;
    case 12:
        (k % 6 < 3 ? pos : vel)[k % 3] = NAN_D;
        break;
    case 13:
        (k % 6 < 3 ? pos : vel)[k % 3] = (k & 8) ? -INF : INF;
        break;
    case 14:
        // Whole multiples of the smallest denormal are exact: k = 2 gives 3, -2 and 1 units. Their
        // squares underflow to zero although the vector is not zero.
        set3(pos, DENORMAL * (k + 1), -DENORMAL * k, DENORMAL);
        break;
    case 15:
        // The factor first exceeds sqrt(2) at k = 213, where a circular start becomes hyperbolic.
        scale(vel, 1.0 + k / 512.0);
        break; // elliptic to hyperbolic
    }
}

void sun_vector(unsigned pattern, unsigned k, double los[3])
{
    // c stays within 1.28e-7 of 0.999998, and s, about 0.002, completes it to a unit vector.
    const double c = 0.999998 + signed_step(k) * 1e-9; /* at the parallel test */
    const double s = std::sqrt(std::fabs(1.0 - c * c));
    switch (pattern % 16) {
    case 0:
        set3(los, 1.0, 0.0, 0.0);
        break;
    case 1:
        set3(los, -1.0, 0.0, 0.0);
        break;
    case 2:
        set3(los, 0.0, 0.0, 0.0);
        break;
    case 3:
        set3(los, c, s, 0.0);
        break;
    case 4:
        set3(los, -c, 0.0, s);
        break;
    case 5:
        // The length passes 1e-12 between k = 114 and k = 115; k = 0 is the zero vector.
        set3(los, 1e-12 * k / 128.0, 1e-12 * k / 256.0, 0.0);
        break; // at the zero limit
    case 6:
        set3(los, 1e300, -1e300, 1e300);
        break;
    case 7:
        set3(los, NAN_D, 0.0, 1.0);
        break;
    case 8:
        set3(los, 0.0, 1.0, 0.0);
        break;
    case 9:
        set3(los, std::cos(k * 0.1), std::sin(k * 0.1), signed_step(k) / 128.0);
        break;
    case 10:
        set3(los, INF, 0.0, 0.0);
        break;
    case 11:
        set3(los, DENORMAL, DENORMAL, -DENORMAL);
        break;
    // Patterns 12 to 15 land here. The different strides mix unrelated entries: k = 2 picks 2, 15
    // and 28, which are INF, -1e-300 and 1.000000000000001.
    default:
        set3(los, nasty(k), nasty(k * 7 + 1), nasty(k * 13 + 2));
        break;
    }
}

void quaternion(unsigned pattern, unsigned k, double q[4])
{
    // A quaternion holds half the rotation angle, so one step moves the pitch by 2e-10 rad, and k
    // = 128 aims at 90 degrees.
    const double half = 0.25 * M_PI + signed_step(k) * 1e-10; /* pitch near 90 degrees */
    switch (pattern % 8) {
    case 0:
        q[0] = 1.0, q[1] = q[2] = q[3] = 0.0;
        break;
    case 1:
        // The length is k / 64: zero at k = 0 and exactly 1 at k = 64.
        q[0] = k / 64.0, q[1] = q[2] = q[3] = 0.0;
        break; // not unit length
    case 2:
        q[0] = q[1] = q[2] = q[3] = 0.0;
        break;
    case 3:
        q[0] = std::cos(half), q[1] = 0.0, q[2] = std::sin(half), q[3] = 0.0;
        break;
    case 4:
        q[0] = signed_step(k) / 16.0, q[1] = 1.0, q[2] = signed_step(k * 3) / 64.0, q[3] = -2.0;
        break;
    case 5:
        q[0] = NAN_D, q[1] = q[2] = q[3] = 0.5;
        break;
    case 6:
        // Each component is finite, but its square overflows to infinity.
        q[0] = q[1] = 1e300, q[2] = q[3] = -1e300;
        break;
    default:
        for (int i = 0; i < 4; ++i)
            q[i] = nasty(k * 5 + static_cast<unsigned>(i));
        break;
    }
}

} // namespace fuzz_telemetry
