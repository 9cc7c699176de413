/*
 * ephemeris_interpolation.h - a state between an ephemeris's nodes:
 * Lagrange polynomials through the positions and, separately, the
 * velocities, or the Hermite polynomial through the positions that has the
 * velocities as its derivative (Burden and Faires, Numerical Analysis,
 * section 3.4, the divided differences of doubled nodes).
 *
 * At 240 s between ISS states the Hermite polynomial of 4 states (degree
 * 7) is a few millimetres from the orbit (tests/runner/feeds/oem_test.cpp).
 */
#ifndef TAVRI_RUN_EPHEMERIS_INTERPOLATION_H
#define TAVRI_RUN_EPHEMERIS_INTERPOLATION_H

namespace tavri_run
{

/* The most nodes either method takes. */
constexpr int INTERPOLATION_NODES_MOST = 16;

/* Given: n nodes (2 <= n <= INTERPOLATION_NODES_MOST) at distinct times
 * t[0..n-1] (s), values y[i][0..2] at them, and the time at.  Returned:
 * out, the Lagrange polynomial of degree n - 1 through them at at. */
void lagrange_interpolate(int n, const double *t, const double (*y)[3], double at, double out[3]);

/* Given: n nodes (1 <= n <= INTERPOLATION_NODES_MOST) at distinct times
 * t[0..n-1] (s), positions p[i] and their rates v[i] (per second), and the
 * time at.  Returned: pos and vel, the Hermite polynomial of degree
 * 2n - 1 with those values and derivatives, and its derivative, at at. */
void hermite_interpolate(int n, const double *t, const double (*p)[3], const double (*v)[3],
                         double at, double pos[3], double vel[3]);

/* Given: count states at increasing times, n of them wanted around at.
 * Returned: the index of the first of n consecutive states whose middle
 * is nearest at (at the ends, the first or last n). */
int interpolation_window(const double *times, int count, int n, double at);

} // namespace tavri_run

#endif
