/*
 * Integrates two-body motion in Cartesian coordinates by repeated fourth-order Runge-Kutta steps,
 * and computes energy, angular momentum and separation directly from the vectors, with no orbital
 * elements and no shared state.
 */
#include "two_body_reference.h"

#include <cmath>

namespace two_body
{

namespace
{

// The returned State is a rate: its r holds velocity and its v acceleration. The position must not
// be zero.
State derivative(double mu, const State &s)
{
    double r = std::sqrt(s.r[0] * s.r[0] + s.r[1] * s.r[1] + s.r[2] * s.r[2]);
    double k = -mu / (r * r * r);
    return State{{s.v[0], s.v[1], s.v[2]}, {k * s.r[0], k * s.r[1], k * s.r[2]}};
}

State add_scaled(const State &s, const State &d, double h)
{
    State out;
    for (int i = 0; i < 3; ++i) {
        out.r[i] = s.r[i] + h * d.r[i];
        out.v[i] = s.v[i] + h * d.v[i];
    }
    return out;
}

State rk4_step(double mu, const State &s, double h)
{
    // Each slope after the first is taken at a state advanced by the one before, so the order is
    // fixed.
    State k1 = derivative(mu, s);
    State k2 = derivative(mu, add_scaled(s, k1, h / 2));
    State k3 = derivative(mu, add_scaled(s, k2, h / 2));
    State k4 = derivative(mu, add_scaled(s, k3, h));
    State out;
    for (int i = 0; i < 3; ++i) {
        out.r[i] = s.r[i] + h / 6 * (k1.r[i] + 2 * k2.r[i] + 2 * k3.r[i] + k4.r[i]);
        out.v[i] = s.v[i] + h / 6 * (k1.v[i] + 2 * k2.v[i] + 2 * k3.v[i] + k4.v[i]);
    }
    return out;
}

} // namespace

State integrate_rk4(double mu, const State &start, double duration, double step)
{
    // Rounding keeps a quotient like 59.9999999 from losing a step; -120 / -1 gives 120 backward
    // steps.
    long steps = std::lround(duration / step);
    State s = start;
    for (long i = 0; i < steps; ++i)
        s = rk4_step(mu, s, step);
    return s;
}

double energy(double mu, const double r[3], const double v[3])
{
    double rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    return 0.5 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) - mu / rr;
}

void angular_momentum(const double r[3], const double v[3], double h[3])
{
    h[0] = r[1] * v[2] - r[2] * v[1];
    h[1] = r[2] * v[0] - r[0] * v[2];
    h[2] = r[0] * v[1] - r[1] * v[0];
}

double distance(const double a[3], const double b[3])
{
    // The three-argument hypot needs C++17.
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

} // namespace two_body
