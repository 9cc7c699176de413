/*
 * solar_ephemeris.cpp - Astronomical Almanac low-precision Sun.
 */
#include "solar_ephemeris.h"

#include <cmath>
#include <numbers>

namespace tavri_run
{

void sun_direction_j2000(double jd, double dir[3])
{
    constexpr double deg = std::numbers::pi / 180.0;
    const double n = jd - 2451545.0; /* days from J2000.0 */
    const double mean_longitude = 280.460 + 0.9856474 * n;
    const double mean_anomaly = (357.528 + 0.9856003 * n) * deg;
    const double ecliptic_longitude_of_date =
        mean_longitude + 1.915 * std::sin(mean_anomaly) + 0.020 * std::sin(2.0 * mean_anomaly);
    /* Back from the equinox of date to that of J2000: general precession in
     * longitude, 5028.796 arcsec per Julian century (IAU 2006), taken as a
     * pure turn in longitude (the ecliptic itself moves by 47 arcsec per
     * century, below the formula's accuracy). */
    const double centuries = n / 36525.0;
    const double longitude = (ecliptic_longitude_of_date - 1.396888 * centuries) * deg;
    const double obliquity_j2000 = 23.4392911 * deg;
    dir[0] = std::cos(longitude);
    dir[1] = std::cos(obliquity_j2000) * std::sin(longitude);
    dir[2] = std::sin(obliquity_j2000) * std::sin(longitude);
}

} // namespace tavri_run
