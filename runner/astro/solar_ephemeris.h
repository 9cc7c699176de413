/*
 * solar_ephemeris.h - direction of the Sun from the Earth by the
 * low-precision formulas of the Astronomical Almanac (section C, "Low
 * precision formulas for the Sun"), good to about 0.01 degree from 1950 to
 * 2050, referred to the mean equator and equinox of J2000.
 */
#ifndef TAVRI_RUN_SOLAR_EPHEMERIS_H
#define TAVRI_RUN_SOLAR_EPHEMERIS_H

namespace tavri_run
{

/* Unit vector from the Earth's centre towards the Sun, J2000 equatorial
 * frame, at Julian date jd (UT; the difference to TT, about a minute, moves
 * the Sun by less than 0.001 degree). */
void sun_direction_j2000(double jd, double dir[3]);

} // namespace tavri_run

#endif
