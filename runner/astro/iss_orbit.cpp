/*
 * iss_orbit.cpp - J2 orbit propagation by fourth-order Runge-Kutta.
 */
#include "iss_orbit.h"

#include <cmath>

namespace tavri_run
{

namespace
{

double norm3(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

/* Derivative of the state: velocity and acceleration. */
void derivative(const OrbitState &s, OrbitState &d)
{
    // Neither half depends on time, so rk4_step passes no stage time. The result reuses OrbitState
    // with shifted units: d.r holds m/s and d.v holds m/s^2.
    for (int k = 0; k < 3; ++k)
        d.r[k] = s.v[k];
    gravity_with_j2(s.r, d.v);
}

/* t = s + h * d */
OrbitState displaced(const OrbitState &s, const OrbitState &d, double h)
{
    OrbitState t;
    for (int k = 0; k < 3; ++k) {
        t.r[k] = s.r[k] + h * d.r[k];
        t.v[k] = s.v[k] + h * d.v[k];
    }
    return t;
}

} // namespace

OrbitState state_from_elements(const KeplerElements &el, double gm)
{
    /* Kepler's equation by Newton's method from E = M. */
    double E = el.mean_anomaly;
    // With e below 1 the divisor stays at or above 1 - e, so it cannot reach zero. For e = 0 the
    // first step is 0 and E stays M. The cap of 50 ends the loop when rounding of a large E keeps
    // the step above 1e-15.
    for (int n = 0; n < 50; ++n) {
        const double step = (E - el.e * std::sin(E) - el.mean_anomaly) / (1.0 - el.e * std::cos(E));
        E -= step;
        if (std::fabs(step) < 1e-15)
            break;
    }
    // The half-angle form with atan2 keeps the quadrant, which an arccosine would lose: E = -pi/2
    // with e = 0 gives nu = -pi/2.
    const double nu = 2.0 * std::atan2(std::sqrt(1.0 + el.e) * std::sin(E / 2.0),
                                       std::sqrt(1.0 - el.e) * std::cos(E / 2.0));
    const double p = el.a * (1.0 - el.e * el.e);
    const double r = p / (1.0 + el.e * std::cos(nu));
    /* Perifocal position and velocity. */
    const double rp[3] = {r * std::cos(nu), r * std::sin(nu), 0.0};
    const double vp[3] = {-std::sqrt(gm / p) * std::sin(nu),
                          std::sqrt(gm / p) * (el.e + std::cos(nu)), 0.0};
    /* Perifocal to inertial: R3(-raan) R1(-i) R3(-argp). */
    const double cO = std::cos(el.raan), sO = std::sin(el.raan);
    const double ci = std::cos(el.i), si = std::sin(el.i);
    const double cw = std::cos(el.argp), sw = std::sin(el.argp);
    // Only two columns are needed, because the perifocal z components are zero.
    const double m[3][2] = {{cO * cw - sO * sw * ci, -cO * sw - sO * cw * ci},
                            {sO * cw + cO * sw * ci, -sO * sw + cO * cw * ci},
                            {sw * si, cw * si}};
    OrbitState s;
    for (int k = 0; k < 3; ++k) {
        s.r[k] = m[k][0] * rp[0] + m[k][1] * rp[1];
        s.v[k] = m[k][0] * vp[0] + m[k][1] * vp[1];
    }
    return s;
}

void gravity_with_j2(const double r[3], double acc[3])
{
    const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    const double rm = std::sqrt(r2);
    const double z2_r2 = r[2] * r[2] / r2;
    // Negative, so that multiplying by a component of r pulls towards the centre; r must not be
    // the zero vector.
    const double point = -EARTH_GM / (r2 * rm);
    const double j2 = 1.5 * EARTH_J2 * EARTH_EQUATOR_RADIUS * EARTH_EQUATOR_RADIUS / r2;
    // At r = 6378137 m, j2 is about 0.001624: on the equator (z = 0) the pull grows by the factor
    // 1.001624, while over a pole the z factor below is 1 - 2 * j2, about 0.99675.
    const double equatorial = point * (1.0 + j2 * (1.0 - 5.0 * z2_r2));
    acc[0] = equatorial * r[0];
    acc[1] = equatorial * r[1];
    acc[2] = point * (1.0 + j2 * (3.0 - 5.0 * z2_r2)) * r[2];
}

void rk4_step(OrbitState &s, double h)
{
    OrbitState k1, k2, k3, k4;
    derivative(s, k1);
    derivative(displaced(s, k1, h / 2.0), k2);
    derivative(displaced(s, k2, h / 2.0), k3);
    derivative(displaced(s, k3, h), k4);
    // s is changed only here, since all four slopes must start from the same state. The weights 1,
    // 2, 2, 1 add up to 6.
    for (int k = 0; k < 3; ++k) {
        s.r[k] += h / 6.0 * (k1.r[k] + 2.0 * k2.r[k] + 2.0 * k3.r[k] + k4.r[k]);
        s.v[k] += h / 6.0 * (k1.v[k] + 2.0 * k2.v[k] + 2.0 * k3.v[k] + k4.v[k]);
    }
}

double osculating_semi_major_axis(const OrbitState &s, double gm)
{
    const double r = norm3(s.r);
    const double v2 = s.v[0] * s.v[0] + s.v[1] * s.v[1] + s.v[2] * s.v[2];
    // From the vis-viva equation: a circular orbit has v2 = gm / r, which gives a = r. At escape
    // speed the divisor reaches zero, and beyond it the result is negative.
    return 1.0 / (2.0 / r - v2 / gm);
}

} // namespace tavri_run
