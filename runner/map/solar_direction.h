/*
 * solar_direction.h - where the Sun is, for the map: from a telemetry
 * sample (the Sun line of sight in body axes, turned back to J2000 with
 * the sample's J2000-to-body quaternion) or from ERFA's ephemeris of the
 * Earth for the instant.
 */
#ifndef TAVRI_RUN_SOLAR_DIRECTION_H
#define TAVRI_RUN_SOLAR_DIRECTION_H

#include "astro/erfa_earth_orientation.h"
#include "astro/erfa_sun.h"
#include "model/telemetry_row.h"

namespace tavri_run
{

/* Unit vector towards the Sun, J2000 mean equator and equinox, from the
 * Sun line of sight and J2000-to-body quaternion of row.  False when
 * either cannot be read or the line of sight has no direction. */
bool sun_from_telemetry(const TelemetryRow &row, double sun_j2000[3]);

/* sun_from_ephemeris (astro/erfa_sun.h) gives it from ERFA's ephemeris. */

} // namespace tavri_run

#endif
