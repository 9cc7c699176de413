/*
 * view_future.cpp - the station's track ahead.
 */
#include "view_future.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <deque>
#include <nlohmann/json.hpp>

#include "astro/erfa_sun.h"
#include "passes/pass_observer.h"

namespace tavri_run
{

namespace
{

/* out = m v. */
void turn(const double m[3][3], const double v[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

} // namespace

/*
 * Given: positions, the station's J2000 position (m) by host time; earth,
 * the celestial-to-terrestrial rotation; epoch_ms, UTC (Unix ms) of host
 * time 0; t, host seconds.  Returned: point, the geodetic place and light
 * at t.
 * References: eraGc2gd (WGS 84 geodetic from geocentric), eraEpv00 through
 * sun_from_ephemeris.
 */
bool view_future_point(const ViewFuturePositions &positions, EarthOrientation &earth,
                       std::int64_t epoch_ms, double t, ViewFuturePoint &p)
{
    double j2000[3];
    if (!positions || !std::isfinite(t) || !positions(t, j2000))
        return false;
    const UtcInstant at{epoch_ms, t};
    double gcrs[3], c2t[3][3], itrs[3], sun_gcrs[3], sun[3];
    j2000_to_gcrs(j2000, gcrs);
    earth.celestial_to_terrestrial(at, c2t);
    turn(c2t, gcrs, itrs);
    double elong = 0.0, phi = 0.0, height = 0.0;
    if (eraGc2gd(ERFA_WGS84, itrs, &elong, &phi, &height) != 0)
        return false;
    sun_from_ephemeris(at, sun_gcrs);
    turn(c2t, sun_gcrs, sun);
    p.time = t;
    p.utc_ms = epoch_ms + std::llround(t * 1000.0);
    p.lat = phi * ERFA_DR2D;
    p.lon = std::remainder(elong * ERFA_DR2D, 360.0);
    if (p.lon >= 180.0)
        p.lon -= 360.0;
    p.height_km = height / 1000.0;
    p.sunlit = in_sunlight(itrs, sun);
    return true;
}

std::string view_future_event(const std::deque<ViewFuturePoint> &ticks, const std::string &how)
{
    nlohmann::json list = nlohmann::json::array();
    for (const ViewFuturePoint &p : ticks)
        list.push_back({p.time, p.utc_ms, p.lat, p.lon, p.height_km, p.sunlit ? 1 : 0});
    const nlohmann::json data = {{"how", how}, {"ticks", list}};
    return "event: future\ndata: " + data.dump() + "\n\n";
}

} // namespace tavri_run
