/*
 * look_angles.cpp - azimuth and elevation in a place's horizon frame.
 *
 * The horizon frame's axes in the Earth-fixed frame, at geodetic latitude
 * phi and longitude lambda (Vallado, Fundamentals of Astrodynamics and
 * Applications, 4th ed., section 4.4, the SEZ frame, here as east, north,
 * up):
 *   east  = (-sin lambda, cos lambda, 0)
 *   north = (-sin phi cos lambda, -sin phi sin lambda, cos phi)
 *   up    = (cos phi cos lambda, cos phi sin lambda, sin phi)
 */
#include "look_angles.h"

#include <cmath>

#include <erfa.h>
#include <erfam.h>

namespace tavri_run
{

namespace
{

constexpr double DEG = 3.14159265358979323846 / 180.0;

LookAngles angles_of(const ObserverSite &site, const double d[3])
{
    const double phi = site.latitude_deg * DEG, lambda = site.longitude_deg * DEG;
    const double sp = std::sin(phi), cp = std::cos(phi);
    const double sl = std::sin(lambda), cl = std::cos(lambda);
    const double east = -sl * d[0] + cl * d[1];
    const double north = -sp * cl * d[0] - sp * sl * d[1] + cp * d[2];
    const double up = cp * cl * d[0] + cp * sl * d[1] + sp * d[2];
    LookAngles a;
    a.elevation_deg = std::atan2(up, std::hypot(east, north)) / DEG;
    double az = std::atan2(east, north) / DEG;
    if (az < 0.0)
        az += 360.0;
    a.azimuth_deg = az >= 360.0 ? 0.0 : az;
    return a;
}

} // namespace

void geodetic_to_itrs(double latitude_deg, double longitude_deg, double height_m, double itrs[3])
{
    /* Latitudes of +-90 deg and any height are within eraGd2gc's range;
     * it fails only for an ellipsoid number it does not know. */
    eraGd2gc(ERFA_WGS84, longitude_deg * DEG, latitude_deg * DEG, height_m, itrs);
}

LookAngles look_at_point(const ObserverSite &site, const double site_itrs[3],
                         const double target_itrs[3])
{
    const double d[3] = {target_itrs[0] - site_itrs[0], target_itrs[1] - site_itrs[1],
                         target_itrs[2] - site_itrs[2]};
    LookAngles a = angles_of(site, d);
    a.range_m = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return a;
}

LookAngles look_along(const ObserverSite &site, const double u[3])
{
    return angles_of(site, u);
}

} // namespace tavri_run
