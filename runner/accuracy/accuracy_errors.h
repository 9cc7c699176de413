/*
 * accuracy_errors.h - how far a displayed ground position is from the
 * truth: the true state turned into geodetic coordinates by ERFA's
 * current models, and the differences in latitude, longitude, altitude
 * and on the ground, the last split along and across the true track.
 */
#ifndef TAVRI_RUN_ACCURACY_ERRORS_H
#define TAVRI_RUN_ACCURACY_ERRORS_H

#include "model/telemetry_feed.h"

namespace tavri_run
{

/* The true ground position and the directions of the true track there,
 * unit vectors in Earth-fixed axes on the map's sphere (map_geometry.h). */
struct TrueGround {
    double lat, lon, alt_km; /* WGS 84 geodetic, degrees and km */
    double up[3];            /* the point itself */
    double along[3];         /* direction of the ground track */
};

/* The truth at a J2000 state (m, m/s): frame bias to GCRS, c2t (GCRS to
 * ITRS, erfa_earth_orientation.h), eraGc2gd on WGS 84; the track's
 * direction from the ground points half a second either side along the
 * Earth-fixed velocity v - omega x r. */
TrueGround true_ground(const TrueState &state, const double c2t[3][3]);

/* Displayed minus true.  The ground distance is the great-circle
 * distance on a sphere of the Earth's mean radius between the two points
 * taken in geodetic coordinates (good to about half a percent of itself);
 * along-track is positive ahead of the true position, cross-track
 * positive to the right of the direction of flight. */
struct GroundErrors {
    double lat_deg, lon_deg, alt_km;
    double ground_km, along_km, cross_km;
};
GroundErrors ground_errors(const TrueGround &truth, double lat, double lon, double alt_km);

} // namespace tavri_run

#endif
