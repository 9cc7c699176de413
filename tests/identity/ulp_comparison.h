/*
 * ulp_comparison.h - a value of the plug-in against its frozen value,
 * in units in the last place of the value's scale, for the identity
 * tests' frozen tables.
 */
#ifndef VENDRA_TEST_ULP_COMPARISON_H
#define VENDRA_TEST_ULP_COMPARISON_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace identity_test
{

/* The ulp of 1: differences are counted in ULP_OF_ONE * scale. */
constexpr double ULP_OF_ONE = std::numeric_limits<double>::epsilon();

/* Collects the values that differ from their frozen ones by more than a
 * tolerance, and the worst difference seen, in ulp of each value's scale. */
class UlpComparison
{
  public:
    explicit UlpComparison(double tolerance_ulps) : tolerance_ulps(tolerance_ulps) {}

    const double tolerance_ulps;
    double worst_ulps = 0.0;
    std::string failures; /* a line each, "\n  name: got, frozen want (...)" */

    /* Given: the value got and its frozen value want; scale, the size the
     * ulp is taken of (0: the values must be equal); turn, an angle in
     * [0, 2 pi) compared modulo the turn of two_pi.  A not-a-number must
     * meet a not-a-number, an infinity the same infinity. */
    void value(const char *name, double got, double want, double scale, bool turn = false,
               double two_pi = 2.0 * M_PI)
    {
        bool ok;
        double ulps = 0.0;
        if (std::isnan(want)) {
            ok = std::isnan(got);
        } else if (std::isinf(want)) {
            ok = got == want;
        } else {
            double d = std::fabs(got - want);
            if (turn)
                d = std::min(d, std::fabs(d - two_pi));
            ulps = scale > 0.0 ? d / (ULP_OF_ONE * scale) : (d == 0.0 ? 0.0 : INFINITY);
            ok = std::isfinite(got) && ulps <= tolerance_ulps;
        }
        if (std::isfinite(ulps))
            worst_ulps = std::max(worst_ulps, ulps);
        if (!ok) {
            char line[200];
            std::snprintf(line, sizeof line, "\n  %s: %.17g, frozen %.17g (%.3g ulp of %.3g)", name,
                          got, want, ulps, scale);
            failures += line;
        }
    }
};

} // namespace identity_test

#endif
