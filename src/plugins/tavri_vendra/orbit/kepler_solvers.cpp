/*
 * kepler_solvers.cpp - Kepler's equation for elliptic and hyperbolic
 * orbits (Newton's method) and Barker's equation for parabolic orbits
 * (closed form).
 *
 * References: Vallado, Fundamentals of Astrodynamics and Applications,
 * algorithms KepEqtnE, KepEqtnH and KepEqtnP (Barker's equation).
 */
#include <math.h>

#include "tavri_vendra.h"

/* Newton steps stop when two iterates differ by less than this (rad). */
static const double KEPLER_TOLERANCE = 1e-8;
/* Newton steps never exceed this number. */
static const int32_t KEPLER_MAX_STEPS = 1000;

/* Given: M, mean anomaly (rad, any real value, not reduced to one
 *        revolution); e, eccentricity (0 < e < 1).
 * Returned: *E, eccentric anomaly (rad) solving M = E - e sin E; it holds
 *        the last iterate also when the iteration fails.
 * Returns the number of Newton steps (1 to 1000), or -1 when the 1000th step
 * has not converged. */
int32_t KepEqtnE(double M, double e, double *E)
{
    double previous = ((M > -ORBIT_PI && M < 0.0) || M > ORBIT_PI) ? M - e : M + e;
    *E = previous;
    for (int32_t step = 1; step <= KEPLER_MAX_STEPS; ++step) {
        double next = previous + (M - previous + e * sin(previous)) / (1.0 - e * cos(previous));
        *E = next;
        if (fabs(next - previous) < KEPLER_TOLERANCE)
            return step;
        previous = next;
    }
    return -1;
}

/* Starting value of the hyperbolic anomaly for mean anomaly M and
 * eccentricity e (Vallado's choice by size of e and M). */
static double hyperbolic_start(double M, double e)
{
    if (e < 1.6)
        return ((M > -ORBIT_PI && M < 0.0) || M > ORBIT_PI) ? M - e : M + e;
    if (e < 3.6 && fabs(M) > ORBIT_PI)
        return (M >= 0.0) ? M - e : M + e;
    return M / (e - 1.0);
}

/* Given: M, hyperbolic mean anomaly (rad, any real value); e, eccentricity
 *        (e > 1).
 * Returned: *H, hyperbolic anomaly solving M = e sinh H - H; it holds the
 *        last iterate also when the iteration fails.
 * Returns the number of Newton steps (1 to 1000), or -1 when the 1000th step
 * has not converged. */
int32_t KepEqtnH(double M, double e, double *H)
{
    double previous = hyperbolic_start(M, e);
    *H = previous;
    for (int32_t step = 1; step <= KEPLER_MAX_STEPS; ++step) {
        double next = previous + (M - e * sinh(previous) + previous) / (e * cosh(previous) - 1.0);
        *H = next;
        if (fabs(next - previous) < KEPLER_TOLERANCE)
            return step;
        previous = next;
    }
    return -1;
}

/* Given: M, parabolic mean anomaly B + B^3/3.
 * Returned: *B = tan(nu/2), the parabolic anomaly solving Barker's equation
 *        through the auxiliary angles s and w (real cube root).  M = 0 gives
 *        a B of the order of 1e-16.
 * Returns 0. */
int32_t KepEqtnB(double M, double *B)
{
    double s = 0.5 * atan(1.0 / (1.5 * M));
    double w = atan(cbrt(tan(s)));
    *B = 2.0 / tan(2.0 * w);
    return 0;
}
