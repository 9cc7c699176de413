// An independent two-body reference for the orbit tests: a fixed-step
// fourth-order Runge-Kutta integration of r'' = -mu r / |r|^3, and the
// energy and angular-momentum vector of a state.
#ifndef TWO_BODY_REFERENCE_H
#define TWO_BODY_REFERENCE_H

namespace two_body
{

struct State {
    double r[3];
    double v[3];
};

// Integrates state over duration seconds in steps of step seconds (the
// duration must be a whole number of steps; both may be negative).
State integrate_rk4(double mu, const State &start, double duration, double step);

// Specific energy v^2/2 - mu/r and angular momentum r x v.
double energy(double mu, const double r[3], const double v[3]);
void angular_momentum(const double r[3], const double v[3], double h[3]);

double distance(const double a[3], const double b[3]);

} // namespace two_body

#endif
