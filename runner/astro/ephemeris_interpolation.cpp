/*
 * ephemeris_interpolation.cpp - Lagrange and Hermite interpolation of
 * ephemeris states.
 */
#include "ephemeris_interpolation.h"

#include <algorithm>

namespace tavri_run
{

void lagrange_interpolate(int n, const double *t, const double (*y)[3], double at, double out[3])
{
    out[0] = out[1] = out[2] = 0.0;
    for (int i = 0; i < n; ++i) {
        double weight = 1.0;
        for (int j = 0; j < n; ++j)
            if (j != i)
                weight *= (at - t[j]) / (t[i] - t[j]);
        for (int k = 0; k < 3; ++k)
            out[k] += weight * y[i][k];
    }
}

void hermite_interpolate(int n, const double *t, const double (*p)[3], const double (*v)[3],
                         double at, double pos[3], double vel[3])
{
    /* Times from the first node, for the conditioning of the differences. */
    const double origin = t[0];
    const int m = 2 * n;
    double z[2 * INTERPOLATION_NODES_MOST];
    for (int i = 0; i < n; ++i)
        z[2 * i] = z[2 * i + 1] = t[i] - origin;
    const double x = at - origin;
    for (int k = 0; k < 3; ++k) {
        /* q[j] holds the divided difference f[z_{j-d}, ..., z_j] of the
         * current order d; c[d] the Newton coefficient f[z_0 .. z_d]. */
        double q[2 * INTERPOLATION_NODES_MOST], c[2 * INTERPOLATION_NODES_MOST];
        for (int i = 0; i < n; ++i)
            q[2 * i] = q[2 * i + 1] = p[i][k];
        c[0] = q[0];
        for (int d = 1; d < m; ++d) {
            for (int j = m - 1; j >= d; --j) {
                if (d == 1 && (j % 2) == 1)
                    q[j] = v[j / 2][k]; /* a doubled node: the derivative */
                else
                    q[j] = (q[j] - q[j - 1]) / (z[j] - z[j - d]);
            }
            c[d] = q[d];
        }
        /* Horner's scheme on the Newton form, with its derivative. */
        double value = c[m - 1], rate = 0.0;
        for (int d = m - 2; d >= 0; --d) {
            rate = rate * (x - z[d]) + value;
            value = value * (x - z[d]) + c[d];
        }
        pos[k] = value;
        vel[k] = rate;
    }
}

int interpolation_window(const double *times, int count, int n, double at)
{
    if (count <= n)
        return 0;
    /* The first state after at; the window puts at between its middle
     * two (n even) or nearest its middle one (n odd). */
    const int after = static_cast<int>(std::upper_bound(times, times + count, at) - times);
    int first = after - n / 2;
    if (n % 2 == 1 && after > 0 && after < count && at - times[after - 1] < times[after] - at)
        first = after - 1 - n / 2;
    return std::clamp(first, 0, count - n);
}

} // namespace tavri_run
