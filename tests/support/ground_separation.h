/*
 * ground_separation.h - the angle between two map points, by ERFA, the
 * oracle of the tests of the map and the accuracy report.
 */
#ifndef VENDRA_TEST_GROUND_SEPARATION_H
#define VENDRA_TEST_GROUND_SEPARATION_H

#include <erfa.h>
#include <erfam.h>

#include "map/map_geometry.h"

/* Angular distance (degrees) between two map points on the sphere
 * (eraSeps, latitude and longitude taken as spherical coordinates). */
inline double angular_distance(const tavri_run::GroundPoint &a, const tavri_run::GroundPoint &b)
{
    return eraSeps(a.lon * ERFA_DD2R, a.lat * ERFA_DD2R, b.lon * ERFA_DD2R, b.lat * ERFA_DD2R) /
           ERFA_DD2R;
}

#endif
