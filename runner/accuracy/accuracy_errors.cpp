/*
 * accuracy_errors.cpp - displayed against true ground positions.
 */
#include "accuracy_errors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <erfa.h>
#include <erfam.h>

#include "astro/erfa_earth_orientation.h"
#include "map/map_geometry.h"

namespace tavri_run
{

namespace
{

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

TrueGround true_ground(const TrueState &s, const double c2t[3][3])
{
    double r[3], v[3], r_itrs[3], v_itrs[3];
    j2000_to_gcrs(s.position, r);
    j2000_to_gcrs(s.velocity, v);
    eraRxp(const_cast<double(*)[3]>(c2t), r, r_itrs);
    eraRxp(const_cast<double(*)[3]>(c2t), v, v_itrs);
    /* The velocity seen from the turning Earth. */
    v_itrs[0] += EARTH_ROTATION_RATE * r_itrs[1];
    v_itrs[1] -= EARTH_ROTATION_RATE * r_itrs[0];
    TrueGround g;
    double elong, phi, height;
    eraGc2gd(ERFA_WGS84, r_itrs, &elong, &phi, &height);
    g.lat = phi * 180.0 / std::numbers::pi, g.lon = elong * 180.0 / std::numbers::pi,
    g.alt_km = height / 1000.0;
    unit_vector({g.lat, g.lon}, g.up);
    /* The track's direction in the map's coordinates: from the ground
     * points half a second before and after (a centred difference of the
     * Earth-fixed motion), since the geodetic latitude does not follow
     * the velocity's direction (up to 0.03 degree apart). */
    double behind[3], ahead[3], u_behind[3], u_ahead[3];
    for (int k = 0; k < 3; ++k)
        behind[k] = r_itrs[k] - 0.5 * v_itrs[k], ahead[k] = r_itrs[k] + 0.5 * v_itrs[k];
    eraGc2gd(ERFA_WGS84, behind, &elong, &phi, &height);
    unit_vector({phi * 180.0 / std::numbers::pi, elong * 180.0 / std::numbers::pi}, u_behind);
    eraGc2gd(ERFA_WGS84, ahead, &elong, &phi, &height);
    unit_vector({phi * 180.0 / std::numbers::pi, elong * 180.0 / std::numbers::pi}, u_ahead);
    double step[3];
    for (int k = 0; k < 3; ++k)
        step[k] = u_ahead[k] - u_behind[k];
    const double radial = dot(step, g.up);
    double n = 0.0;
    for (int k = 0; k < 3; ++k) {
        g.along[k] = step[k] - radial * g.up[k];
        n += g.along[k] * g.along[k];
    }
    n = std::sqrt(n);
    for (double &c : g.along)
        c /= n;
    return g;
}

GroundErrors ground_errors(const TrueGround &t, double lat, double lon, double alt_km)
{
    GroundErrors e;
    e.lat_deg = lat - t.lat;
    e.lon_deg = std::remainder(lon - t.lon, 360.0);
    e.alt_km = alt_km - t.alt_km;
    double d[3];
    unit_vector({lat, lon}, d);
    /* Right of the track: along x up. */
    const double right[3] = {t.along[1] * t.up[2] - t.along[2] * t.up[1],
                             t.along[2] * t.up[0] - t.along[0] * t.up[2],
                             t.along[0] * t.up[1] - t.along[1] * t.up[0]};
    const double c[3] = {t.up[1] * d[2] - t.up[2] * d[1], t.up[2] * d[0] - t.up[0] * d[2],
                         t.up[0] * d[1] - t.up[1] * d[0]};
    const double R = MAP_EARTH_RADIUS_KM;
    e.ground_km = R * std::atan2(std::sqrt(dot(c, c)), dot(t.up, d));
    e.along_km = R * std::atan2(dot(d, t.along), dot(d, t.up));
    e.cross_km = R * std::asin(std::clamp(dot(d, right), -1.0, 1.0));
    return e;
}

} // namespace tavri_run
