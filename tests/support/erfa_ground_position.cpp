/*
 * Rotates an inertial position into Earth-fixed axes with ERFA and reads off latitude, longitude
 * and height, and offers a wrapped difference for comparing longitudes.
 */
#include "erfa_ground_position.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace erfa_reference
{

GroundPosition ground_position(double unix_seconds, const double j2000_pos[3])
{
    double p[3] = {j2000_pos[0], j2000_pos[1], j2000_pos[2]};
    const double ut1 = 2440587.5, ut2 = unix_seconds / 86400.0;
    const double tt2 = ut2 + (37.0 + 32.184) / 86400.0;
    double rp[3][3], rn[3][3], np[3][3], dpsi, deps;
    eraPmat76(ut1, tt2, rp);
    eraNut80(ut1, tt2, &dpsi, &deps);
    eraNumat(eraObl80(ut1, tt2), dpsi, deps, rn);
    eraRxr(rn, rp, np);
    // eraRz turns np in place, so the sidereal rotation must come after precession and nutation
    // are combined.
    eraRz(eraAnp(eraGmst82(ut1, ut2) + eraEqeq94(ut1, tt2)), np);
    double ecef[3];
    eraRxp(np, p, ecef);
    double elong, phi, height;
    eraGc2gde(6378140.0, 0.0033523298, ecef, &elong, &phi, &height);
    return {phi * ERFA_DR2D, elong * ERFA_DR2D, height / 1000.0};
}

double longitude_difference(double a_deg, double b_deg)
{
    const double d = a_deg - b_deg;
    // 179 - (-179) = 358 is nearest to one whole turn, giving -2.
    return d - 360.0 * std::round(d / 360.0);
}

} // namespace erfa_reference
