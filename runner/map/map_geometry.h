/*
 * map_geometry.h - the geometry of the ground-track map: the sub-solar
 * point, circles on the Earth (the day and night boundary, twilight, the
 * station's footprint), Earth's shadow, and rings of longitude and
 * latitude made fit for a plate carree picture.
 *
 * On the map the Earth is a sphere in geodetic coordinates: a point of
 * geodetic latitude and longitude is the unit vector (cos lat cos lon,
 * cos lat sin lon, sin lat).  Angles in degrees unless said otherwise.
 */
#ifndef TAVRI_RUN_MAP_GEOMETRY_H
#define TAVRI_RUN_MAP_GEOMETRY_H

#include <vector>

namespace tavri_run
{

struct GroundPoint {
    double lat, lon; /* degrees */
};

/* Mean radius of the Earth (IUGG), km: the sphere of the footprint. */
constexpr double MAP_EARTH_RADIUS_KM = 6371.0088;
/* Equatorial radius (WGS 84), km: the radius of the shadow cylinder. */
constexpr double SHADOW_RADIUS_KM = 6378.137;

/* The point under the Sun, from the unit Sun direction in Earth-fixed
 * axes: its geodetic latitude is the Sun's declination (the ellipsoid's
 * normal there points at the Sun), its longitude the Sun's. */
GroundPoint subsolar_point(const double sun_itrs[3]);

/* Unit vector of a map point, and back. */
void unit_vector(const GroundPoint &p, double u[3]);
GroundPoint point_of_vector(const double u[3]);

/* Distance (degrees) between two map points on the plate carree map
 * itself, longitude and latitude taken as plane axes. */
double map_distance(const GroundPoint &a, const GroundPoint &b);

/* The point reached from p going distance degrees along the great circle
 * of initial azimuth azimuth degrees (clockwise from north). */
GroundPoint destination(const GroundPoint &p, double azimuth, double distance);

/* The circle of angular radius radius degrees around centre, as n points
 * by azimuth 0, 360/n, ... (not closed). */
std::vector<GroundPoint> small_circle(const GroundPoint &centre, double radius, int n);

/* Angular radius (degrees) of the footprint of a station at altitude_km:
 * the cap from which it is above the horizon, acos(R / (R + h)) on the
 * sphere of MAP_EARTH_RADIUS_KM. */
double footprint_radius(double altitude_km);

/* Whether a position (km, any frame) is in Earth's shadow, with sun the
 * unit direction to the Sun in the same frame: the cylindrical model, a
 * shadow cylinder of SHADOW_RADIUS_KM behind the Earth (no penumbra). */
bool in_earth_shadow(const double position_km[3], const double sun[3]);

/* A closed ring (last point joined to the first) with its longitudes
 * made continuous: each step takes the shorter way round, so that a ring
 * across the 180th meridian runs past +-180 instead of jumping.  A ring
 * that goes once round the pole (its longitudes grow or shrink by 360)
 * is closed along the edge of the map through the pole on the side of
 * its mean latitude, or of pole_sign when that is +1 or -1. */
std::vector<GroundPoint> continuous_ring(const std::vector<GroundPoint> &ring, int pole_sign = 0);

/* The longitude offsets (-360, 0, +360) at which a continuous ring
 * spanning lon_min..lon_max overlaps the map's -180..180. */
std::vector<double> ring_copies(double lon_min, double lon_max);

} // namespace tavri_run

#endif
