/*
 * pass_observer.cpp - passes of the displayed station over an observer.
 */
#include "pass_observer.h"

#include <cmath>
#include <cstdio>

#include "astro/erfa_sun.h"
#include "astro/utc_epoch.h"
#include "model/node_values.h"

namespace tavri_run
{

namespace
{

/* Once a second of the run's clock: at the ISS's speed the elevation
 * changes by at most about 1 degree a second overhead, and the rise, set
 * and culmination are interpolated between samples. */
constexpr std::int64_t SAMPLE_SPACING_MS = 1000;

std::string utc_text(double unix_seconds)
{
    // Interpolated times have fractions of a millisecond, so this rounds to the nearest one:
    // 12.3456 s gives 12346 ms.
    return format_utc_epoch(std::llround(unix_seconds * 1000.0));
}

} // namespace

const char *const PASSES_CSV_HEADER =
    "rise_utc,rise_azimuth_deg,culmination_utc,max_elevation_deg,culmination_azimuth_deg,"
    "set_utc,set_azimuth_deg,visible,rise_seen,set_seen\n";

std::string pass_csv_line(const Pass &p)
{
    char text[320];
    // The last two columns invert their flags: risen_before gives "no" under rise_seen, and
    // rise_utc is then merely the time of the first sample.
    std::snprintf(
        text, sizeof text, "%s,%.2f,%s,%.3f,%.2f,%s,%.2f,%s,%s,%s\n", utc_text(p.rise_time).c_str(),
        p.rise_azimuth_deg, utc_text(p.culmination_time).c_str(), p.max_elevation_deg,
        p.culmination_azimuth_deg, utc_text(p.set_time).c_str(), p.set_azimuth_deg,
        p.visible ? "yes" : "no", p.risen_before ? "no" : "yes", p.sets_after ? "no" : "yes");
    return text;
}

bool in_sunlight(const double point[3], const double sun[3])
{
    // Signed distance along the Sun's direction, which holds only if sun has length 1.
    const double along = point[0] * sun[0] + point[1] * sun[1] + point[2] * sun[2];
    if (along >= 0.0)
        return true;
    // What remains is perpendicular to the Sun's direction, so the shadow is a cylinder behind the
    // Earth. With sun (1, 0, 0) and point (-5, 3, 4), off is (0, 3, 4), 5 from the axis.
    const double off[3] = {point[0] - along * sun[0], point[1] - along * sun[1],
                           point[2] - along * sun[2]};
    return off[0] * off[0] + off[1] * off[1] + off[2] * off[2] > SHADOW_RADIUS_M * SHADOW_RADIUS_M;
}

PassObserver::PassObserver(const ObserverSite &site, double dut1) : site_(site), earth_(dut1)
{
    geodetic_to_itrs(site.latitude_deg, site.longitude_deg, site.height_m, site_itrs_);
}

bool PassObserver::open(const std::string &path, std::string &error)
{
    // Without a path the passes are still collected, and finish succeeds without writing.
    if (path.empty())
        return true;
    if (!file_.open(path, error))
        return false;
    file_.write(PASSES_CSV_HEADER);
    return true;
}

void PassObserver::on_frame(const FrameRecord &r, const FrameCounts &)
{
    if (r.kind != FrameKind::fresh && r.kind != FrameKind::stale)
        return;
    if (have_sample_ && r.utc_ms < next_sample_ms_)
        return;
    have_sample_ = true;
    // Counted from the frame just used, not from a fixed grid: frames every 300 ms from 0 give
    // samples at 0, 1200 and 2400. Being set before the finite check, it also makes an unusable
    // frame use up its turn.
    next_sample_ms_ = r.utc_ms + SAMPLE_SPACING_MS;

    const double lat = r.values[NodeValue::earth_p], lon = r.values[NodeValue::earth_y];
    const double alt_m = (r.values[NodeValue::horizon_z] - HORIZON_RADIUS_KM) * 1000.0;
    // A NaN elevation would fail the finder's test for being above the horizon and so end a pass
    // early.
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(alt_m))
        return;
    double station[3];
    geodetic_to_itrs(lat, lon, alt_m, station);

    const UtcInstant at{r.utc_ms, 0.0};
    double sun_gcrs[3], c2t[3][3], sun[3];
    sun_from_ephemeris(at, sun_gcrs);
    earth_.celestial_to_terrestrial(at, c2t);
    // Turns the Sun into the Earth-fixed frame, which the station and the site already use.
    for (int i = 0; i < 3; ++i)
        sun[i] = c2t[i][0] * sun_gcrs[0] + c2t[i][1] * sun_gcrs[1] + c2t[i][2] * sun_gcrs[2];

    PassSample s;
    s.time = static_cast<double>(r.utc_ms) / 1000.0;
    s.station = look_at_point(site_, site_itrs_, station);
    s.station_sunlit = in_sunlight(station, sun);
    s.sun_elevation_deg = look_along(site_, sun).elevation_deg;
    finder_.add(s);
}

bool PassObserver::finish(std::string &error)
{
    // Must come before passes() is read, since it adds a pass still in progress.
    finder_.finish();
    if (!file_.is_open())
        return true;
    for (const Pass &p : finder_.passes())
        file_.write(pass_csv_line(p));
    // The writes above return nothing; a failure in one of them shows up here.
    if (file_.close())
        return true;
    error = file_.failure_line(PASS_LIST);
    return false;
}

} // namespace tavri_run
