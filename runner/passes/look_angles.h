/*
 * look_angles.h - where a point is seen from a place on the Earth: its
 * azimuth and elevation in the place's horizon frame (local east, north
 * and up of the WGS 84 ellipsoid's normal there).
 */
#ifndef TAVRI_RUN_LOOK_ANGLES_H
#define TAVRI_RUN_LOOK_ANGLES_H

#include "model/observer_site.h"

namespace tavri_run
{

/* Earth-fixed (ITRS) position, m, of a WGS 84 geodetic place
 * (eraGd2gc). */
void geodetic_to_itrs(double latitude_deg, double longitude_deg, double height_m, double itrs[3]);

/* A direction in a place's horizon frame. */
struct LookAngles {
    double azimuth_deg = 0.0;   /* from north through east, [0, 360) */
    double elevation_deg = 0.0; /* above the plane normal to the ellipsoid's normal */
    double range_m = 0.0;       /* distance to the point (0 for a direction) */
};

/* Azimuth, elevation and range of the Earth-fixed point target (m) seen
 * from the site, whose Earth-fixed position is site_itrs (m). */
LookAngles look_at_point(const ObserverSite &site, const double site_itrs[3],
                         const double target_itrs[3]);

/* Azimuth and elevation of the Earth-fixed direction u (any length) seen
 * from the site; range 0. */
LookAngles look_along(const ObserverSite &site, const double u[3]);

} // namespace tavri_run

#endif
