/*
 * anomaly_conversions.cpp - keeping the anomalies of an orbital-element
 * record consistent: mean anomaly to true anomaly (propagation) and true
 * anomaly to mean anomaly (after a conversion from a state vector).
 *
 * References: Vallado, Fundamentals of Astrodynamics and Applications,
 * algorithms nu2anomaly and anomaly2nu.
 */
#include <math.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

/* Warnings when Kepler's equation does not converge. */
// clang-format off
static const char ECCENTRIC_NOT_CONVERGED[] = "ERROR: mean_anom_to_nu - Iteration for Eccentric Anomaly did not converge";
static const char HYPERBOLIC_NOT_CONVERGED[] = "ERROR: mean_anom_to_nu - Iteration for Hyperbolic Anomaly did not converge.";
// clang-format on

/* True anomaly from the stored sine and cosine, in [0, 2pi). */
static void store_true_anom(ORBITAL_ELEMENTS *OE)
{
    double nu = atan2(OE->sin_v, OE->cos_v);
    if (nu < 0.0)
        nu += ORBIT_TWO_PI;
    OE->true_anom = nu;
}

/* Whether the plug-in's own record OE holds a true_anom that lags its sin_v
 * and cos_v: the frame cycle's propagation leaves out the arc tangent, which
 * no frame reads, and the next operation that reads true_anom of OE takes
 * it first (settle_true_anom) from the same sine and cosine, so it finds the
 * number the full propagation would have stored.  Only OE, which lives as
 * long as the plug-in, is ever owed its true anomaly. */
static bool true_anom_owed;

void settle_true_anom(ORBITAL_ELEMENTS *elements)
{
    if (true_anom_owed && elements == &OE) {
        store_true_anom(elements);
        true_anom_owed = false;
    }
}

/* mean_anom_to_nu, with the true anomaly of a non-circular orbit stored
 * (true_anom wanted) or owed. */
static void advance_anomalies(ORBITAL_ELEMENTS *OE, double dt, bool true_anom_wanted)
{
    double M = OE->mean_anom + dt * OE->mean_motion;
    double e = OE->e_mag;
    OE->mean_anom = M;

    if (orbit_is_circular(e)) {
        OE->orbital_anom = M;
        OE->sin_v = sin(M);
        OE->cos_v = cos(M);
        OE->true_anom = M;
        if (OE == &::OE)
            true_anom_owed = false;
        return;
    }
    if (orbit_is_elliptic(e)) {
        if (KepEqtnE(M, e, &OE->orbital_anom) == -1) {
            VENDRA_WARNING(ECCENTRIC_NOT_CONVERGED);
            return;
        }
        double E = OE->orbital_anom;
        double d = 1.0 - e * cos(E);
        OE->cos_v = (cos(E) - e) / d;
        OE->sin_v = sqrt(1.0 - e * e) * sin(E) / d;
    } else if (orbit_is_hyperbolic(e)) {
        if (KepEqtnH(M, e, &OE->orbital_anom) == -1) {
            VENDRA_WARNING(HYPERBOLIC_NOT_CONVERGED);
            return;
        }
        double H = OE->orbital_anom;
        double d = 1.0 - e * cosh(H);
        OE->cos_v = (cosh(H) - e) / d;
        OE->sin_v = -sqrt(e * e - 1.0) * sinh(H) / d;
    } else {
        KepEqtnB(M, &OE->orbital_anom);
        double B = OE->orbital_anom;
        OE->sin_v = 2.0 * B / (1.0 + B * B);
        OE->cos_v = (1.0 - B * B) / (1.0 + B * B);
    }
    /* mean_anom_to_nu has settled the record first: nothing is owed then. */
    if (!true_anom_wanted && OE == &::OE) {
        true_anom_owed = true;
        return;
    }
    store_true_anom(OE);
}

/* Given: OE, with e_mag, mean_anom (rad) and mean_motion (rad/s); dt, time
 *        step (s, any sign).
 * Returned: OE->mean_anom advanced by dt * mean_motion (never reduced), and
 *        orbital_anom, sin_v, cos_v and true_anom derived from it.  A
 *        circular orbit takes the mean anomaly as true anomaly, unreduced;
 *        the other classes give a true anomaly in [0, 2pi).  When Kepler's
 *        equation does not converge a warning is logged and true_anom,
 *        sin_v and cos_v keep their previous values. */
void mean_anom_to_nu(ORBITAL_ELEMENTS *OE, double dt)
{
    settle_true_anom(OE);
    advance_anomalies(OE, dt, true);
}

/* Given and returned: as mean_anom_to_nu, for the frame cycle's
 * propagation: true_anom of the plug-in's record OE, on a non-circular
 * orbit, is owed (see settle_true_anom) instead of stored; any other record
 * is advanced as by mean_anom_to_nu. */
void mean_anom_to_nu_frame(ORBITAL_ELEMENTS *OE, double dt)
{
    advance_anomalies(OE, dt, false);
}

/* Given: OE, with e_mag and true_anom (rad).
 * Returned: OE->sin_v and cos_v of the true anomaly, orbital_anom (E, H,
 *        B = tan(nu/2), or nu itself for a circular orbit) and mean_anom
 *        (E - e sin E, e sinh H - H, B + B^3/3, or nu). */
void nu_to_anomalies(ORBITAL_ELEMENTS *OE)
{
    double nu = OE->true_anom;
    double e = OE->e_mag;
    OE->sin_v = sin(nu);
    OE->cos_v = cos(nu);

    if (orbit_is_circular(e)) {
        OE->orbital_anom = nu;
        OE->mean_anom = nu;
    } else if (orbit_is_elliptic(e)) {
        double q = 1.0 + e * cos(nu);
        double E = atan2(sin(nu) * sqrt(1.0 - e * e) / q, (e + cos(nu)) / q);
        if (E < 0.0)
            E += ORBIT_TWO_PI;
        OE->orbital_anom = E;
        OE->mean_anom = E - e * sin(E);
    } else if (orbit_is_hyperbolic(e)) {
        double H = asinh(sin(nu) * sqrt(e * e - 1.0) / (1.0 + e * cos(nu)));
        OE->orbital_anom = H;
        OE->mean_anom = e * sinh(H) - H;
    } else {
        double B = tan(nu / 2.0);
        OE->orbital_anom = B;
        OE->mean_anom = B + B * B * B / 3.0;
    }
}
