/*
 * map_geometry.cpp - sub-solar point, circles, shadow and rings on the map.
 */
#include "map_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavri_run
{

namespace
{

// Radians in a degree: multiply by it to get radians, divide by it to get degrees.
constexpr double DEG = std::numbers::pi / 180.0;

/* The step from a to b in longitude, taken the shorter way, in (-180, 180]. */
double longitude_step(double a, double b)
{
    // fmod leaves a value between -360 and 360, so one correction is enough: 170 to -170 gives
    // -340 and then 20.
    double d = std::fmod(b - a, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}

} // namespace

void unit_vector(const GroundPoint &p, double u[3])
{
    const double lat = p.lat * DEG, lon = p.lon * DEG;
    u[0] = std::cos(lat) * std::cos(lon);
    u[1] = std::cos(lat) * std::sin(lon);
    u[2] = std::sin(lat);
}

GroundPoint point_of_vector(const double u[3])
{
    // Neither atan2 needs a unit vector. On the axis, where longitude is undefined, the result is
    // still a pole with some longitude.
    return {std::atan2(u[2], std::hypot(u[0], u[1])) / DEG, std::atan2(u[1], u[0]) / DEG};
}

GroundPoint subsolar_point(const double s[3])
{
    // The direction must be in Earth-fixed axes, or the longitude would ignore the Earth's
    // rotation.
    return point_of_vector(s);
}

double map_distance(const GroundPoint &a, const GroundPoint &b)
{
    // Plain degrees on the map, without wrapping: longitudes 179 and -179 on one latitude are 358
    // apart.
    return std::hypot(a.lat - b.lat, a.lon - b.lon);
}

GroundPoint destination(const GroundPoint &p, double azimuth, double distance)
{
    /* The point's unit vector turned through distance towards the local
     * direction of the azimuth: cos d u + sin d (cos az north + sin az east). */
    double u[3];
    unit_vector(p, u);
    const double lat = p.lat * DEG, lon = p.lon * DEG;
    const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                             std::cos(lat)};
    const double east[3] = {-std::sin(lon), std::cos(lon), 0.0};
    const double d = distance * DEG, az = azimuth * DEG;
    double w[3];
    for (int k = 0; k < 3; ++k)
        w[k] =
            std::cos(d) * u[k] + std::sin(d) * (std::cos(az) * north[k] + std::sin(az) * east[k]);
    return point_of_vector(w);
}

std::vector<GroundPoint> small_circle(const GroundPoint &centre, double radius, int n)
{
    std::vector<GroundPoint> ring;
    ring.reserve(static_cast<std::size_t>(n));
    // The circle starts north of the centre and runs through east; its first point is not repeated
    // at the end.
    for (int k = 0; k < n; ++k)
        ring.push_back(destination(centre, 360.0 * k / n, radius));
    return ring;
}

double footprint_radius(double altitude_km)
{
    // The angle at the Earth's centre to the horizon's tangent point. A negative altitude counts
    // as 0 and gives radius 0.
    return std::acos(MAP_EARTH_RADIUS_KM / (MAP_EARTH_RADIUS_KM + std::max(altitude_km, 0.0))) /
           DEG;
}

bool in_earth_shadow(const double r[3], const double s[3])
{
    // s must be a unit vector and r in kilometres for this to be the distance along the Sun's
    // direction.
    const double along = r[0] * s[0] + r[1] * s[1] + r[2] * s[2];
    if (along >= 0.0)
        return false; /* on the Sun's side of the terminator plane */
    double off2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        // What remains of r is its offset from the shadow's axis.
        const double d = r[k] - along * s[k];
        off2 += d * d;
    }
    return off2 < SHADOW_RADIUS_KM * SHADOW_RADIUS_KM;
}

std::vector<GroundPoint> continuous_ring(const std::vector<GroundPoint> &ring, int pole_sign)
{
    std::vector<GroundPoint> out;
    if (ring.empty())
        return out;
    out.reserve(ring.size() + 4);
    out.push_back(ring[0]);
    double mean_lat = ring[0].lat;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        // Steps add up instead of wrapping, so 170, -170 becomes 170, 190.
        out.push_back({ring[i].lat, out.back().lon + longitude_step(ring[i - 1].lon, ring[i].lon)});
        mean_lat += ring[i].lat;
    }
    const double closing = out.back().lon + longitude_step(ring.back().lon, ring.front().lon);
    // About 0 for an ordinary ring, about 360 either way for one round a pole.
    const double winding = closing - out.front().lon;
    if (std::fabs(winding) > 180.0) {
        /* Round the pole: along the last longitude to the pole, back along
         * the map's edge, down the first longitude. */
        const int sign = pole_sign != 0 ? pole_sign : (mean_lat >= 0.0 ? 1 : -1);
        const double pole = 90.0 * sign;
        // put_cap relies on this order: the closing point first, then the two at the pole.
        out.push_back({ring.front().lat, closing});
        out.push_back({pole, closing});
        out.push_back({pole, out.front().lon});
    }
    return out;
}

std::vector<double> ring_copies(double lon_min, double lon_max)
{
    std::vector<double> offsets;
    // The comparisons are strict, so a ring from -180 to 180 gets offset 0 alone.
    for (double offset : {-360.0, 0.0, 360.0})
        if (lon_max + offset > -180.0 && lon_min + offset < 180.0)
            offsets.push_back(offset);
    return offsets;
}

} // namespace tavri_run
