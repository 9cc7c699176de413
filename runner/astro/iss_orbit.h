/*
 * iss_orbit.h - the orbit of the simulated station: Earth gravity with the
 * J2 zonal term, integrated by the classical fourth-order Runge-Kutta
 * method at a fixed step.  J2000 frame, metres, seconds.
 */
#ifndef TAVRI_RUN_ISS_ORBIT_H
#define TAVRI_RUN_ISS_ORBIT_H

namespace tavri_run
{

/* EGM96 / WGS 84 values. */
constexpr double EARTH_GM = 3.986004418e14;        /* m^3/s^2 */
constexpr double EARTH_J2 = 1.08262668e-3;         /* second zonal harmonic */
constexpr double EARTH_EQUATOR_RADIUS = 6378137.0; /* m */

struct OrbitState {
    double r[3]; /* position, m */
    double v[3]; /* velocity, m/s */
};

/* Classical elements of an ellipse: semi-major axis (m), eccentricity,
 * inclination, right ascension of the ascending node, argument of perigee,
 * mean anomaly (radians). */
struct KeplerElements {
    double a, e, i, raan, argp, mean_anomaly;
};

/* Position and velocity of the two-body orbit with elements el
 * (Vallado, Fundamentals of Astrodynamics, algorithm 10, COE2RV). */
OrbitState state_from_elements(const KeplerElements &el, double gm);

/* Gravitational acceleration (m/s^2) at r: point mass plus J2, with the
 * Earth's axis along z (Vallado, eq. 8-30). */
void gravity_with_j2(const double r[3], double acc[3]);

/* Advances s by h seconds (h may be negative) with one RK4 step. */
void rk4_step(OrbitState &s, double h);

/* Semi-major axis (m) of the osculating two-body orbit of s. */
double osculating_semi_major_axis(const OrbitState &s, double gm);

} // namespace tavri_run

#endif
