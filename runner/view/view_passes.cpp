/*
 * view_passes.cpp - the next passes over the page's observer.
 */
#include "view_passes.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "astro/erfa_sun.h"
#include "astro/utc_epoch.h"
#include "passes/pass_observer.h"

namespace tavri_run
{

namespace
{

/* The Sun's GCRS direction is taken anew this often (s): it moves by
 * 0.04 degrees in that time, far below what the shadow and the -6 degree
 * sky test can tell. */
constexpr double SUN_SPACING_S = 300.0;

void turn(const double m[3][3], const double v[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

} // namespace

/*
 * Given: positions, the station's J2000 position (m) by host time; earth,
 * the celestial-to-terrestrial rotation; epoch_ms, UTC (Unix ms) of host
 * time 0; t0, span, step, host seconds; site, the observer.  Returned: the
 * passes found (times UTC, Unix seconds), until_s the last time sampled.
 * References: look_at_point and in_sunlight (runner/passes/), eraEpv00
 * through sun_from_ephemeris.
 */
std::vector<Pass> view_passes(const ViewFuturePositions &positions, EarthOrientation &earth,
                              std::int64_t epoch_ms, double t0, const ObserverSite &site,
                              double &until_s, double span, double step)
{
    PassFinder finder;
    double site_itrs[3];
    geodetic_to_itrs(site.latitude_deg, site.longitude_deg, site.height_m, site_itrs);
    double sun_gcrs[3] = {};
    double sun_at = -1e300;
    until_s = t0;
    const int count = static_cast<int>(std::floor(span / step + 1e-9)) + 1;
    for (int k = 0; k < count && positions; ++k) {
        const double t = t0 + k * step;
        double j2000[3];
        if (!positions(t, j2000))
            break;
        const UtcInstant at{epoch_ms, t};
        if (t - sun_at >= SUN_SPACING_S) {
            sun_from_ephemeris(at, sun_gcrs);
            sun_at = t;
        }
        double gcrs[3], c2t[3][3], station[3], sun[3];
        j2000_to_gcrs(j2000, gcrs);
        earth.celestial_to_terrestrial(at, c2t);
        turn(c2t, gcrs, station);
        turn(c2t, sun_gcrs, sun);
        PassSample s;
        s.time = static_cast<double>(epoch_ms) / 1000.0 + t;
        s.station = look_at_point(site, site_itrs, station);
        s.station_sunlit = in_sunlight(station, sun);
        s.sun_elevation_deg = look_along(site, sun).elevation_deg;
        finder.add(s);
        until_s = t;
    }
    finder.finish();
    return finder.passes();
}

std::string view_passes_event(const ObserverSite &site, std::int64_t from_ms, std::int64_t until_ms,
                              const std::vector<Pass> &passes)
{
    const auto utc = [](double unix_seconds) {
        return format_utc_epoch(std::llround(unix_seconds * 1000.0));
    };
    nlohmann::json list = nlohmann::json::array();
    for (const Pass &p : passes)
        list.push_back({{"rise_utc", utc(p.rise_time)},
                        {"rise_ms", std::llround(p.rise_time * 1000.0)},
                        {"rise_azimuth_deg", p.rise_azimuth_deg},
                        {"culmination_utc", utc(p.culmination_time)},
                        {"culmination_ms", std::llround(p.culmination_time * 1000.0)},
                        {"max_elevation_deg", p.max_elevation_deg},
                        {"culmination_azimuth_deg", p.culmination_azimuth_deg},
                        {"set_utc", utc(p.set_time)},
                        {"set_ms", std::llround(p.set_time * 1000.0)},
                        {"set_azimuth_deg", p.set_azimuth_deg},
                        {"visible", p.visible},
                        {"rise_seen", !p.risen_before},
                        {"set_seen", !p.sets_after}});
    const nlohmann::json data = {
        {"site",
         {{"lat", site.latitude_deg}, {"lon", site.longitude_deg}, {"height", site.height_m}}},
        {"from_ms", from_ms},
        {"until_ms", until_ms},
        {"passes", list}};
    return "event: passes\ndata: " + data.dump() + "\n\n";
}

} // namespace tavri_run
