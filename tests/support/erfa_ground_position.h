/*
 * erfa_ground_position.h - an independent ground position of a J2000
 * position at a UTC instant, from ERFA, with the Earth-orientation models
 * the plug-in uses.
 */
#ifndef ERFA_GROUND_POSITION_H
#define ERFA_GROUND_POSITION_H

namespace erfa_reference
{

struct GroundPosition {
    double lat_deg, lon_deg, alt_km;
};

/* Given: unix_seconds, UTC as seconds since 1970-01-01 (taken as UT1, with
 * TAI - UTC = 37 s); j2000_pos, J2000 position (m).  Returned: geodetic
 * latitude and longitude (degrees) and height (km) on the plug-in's
 * ellipsoid (a = 6378.14 km, f = 0.0033523298), through IAU 1976
 * precession, IAU 1980 nutation and GAST from the IAU 1982 GMST and the 1994
 * equation of the equinoxes. */
GroundPosition ground_position(double unix_seconds, const double j2000_pos[3]);

/* Longitude difference a - b folded into [-180, 180] degrees. */
double longitude_difference(double a_deg, double b_deg);

} // namespace erfa_reference

#endif
