/*
 * erfa_sun.cpp - the Sun's direction from ERFA's ephemeris of the Earth.
 */
#include "erfa_sun.h"

#include <erfa.h>

namespace tavri_run
{

void sun_from_ephemeris(const UtcInstant &at, double sun_gcrs[3])
{
    double tt1, tt2;
    EarthOrientation::terrestrial_time(at, tt1, tt2);
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tt2, pvh, pvb);
    /* pvh is the Earth's heliocentric position: the Sun is the opposite way. */
    const double n = eraPm(pvh[0]);
    for (int k = 0; k < 3; ++k)
        sun_gcrs[k] = -pvh[0][k] / n;
}

} // namespace tavri_run
