/*
 * erfa_sun.h - the Sun's direction from the Earth by ERFA's ephemeris of
 * the Earth (eraEpv00), for pictures of runs whose telemetry gives none.
 */
#ifndef TAVRI_RUN_ERFA_SUN_H
#define TAVRI_RUN_ERFA_SUN_H

#include "erfa_earth_orientation.h"

namespace tavri_run
{

/* Unit vector from the Earth's centre to the Sun, GCRS, at the instant:
 * the geometric direction from eraEpv00 (the aberration and light time,
 * some 20 arcseconds, are left out). */
void sun_from_ephemeris(const UtcInstant &at, double sun_gcrs[3]);

} // namespace tavri_run

#endif
