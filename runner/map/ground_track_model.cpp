/*
 * ground_track_model.cpp - gathering the map's layers from the frames.
 */
#include "ground_track_model.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include <erfa.h>
#include <erfam.h>

#include "astro/utc_epoch.h"
#include "io/install_layout.h"
#include "solar_direction.h"

namespace tavri_run
{

namespace
{

// Gathers the layers of a ground track map frame by frame and writes them as one SVG. start sets
// the epoch and labels, add is called for each frame in time order, and write completes the
// picture from the last state add left. Station position, Sun direction and last instant are kept
// between calls, so a frame without a position or a Sun reading falls back on earlier ones. Shadow
// tests and the subsolar point share one Sun direction, taken from telemetry once a sample has
// supplied it and from the ephemeris otherwise.
constexpr std::int64_t TICK_MS = 600000;          /* ticks every 10 minutes */
constexpr double MARK_SPACING = 1.5;              /* degrees between marks of one kind */
constexpr double SHADOW_CHECK = 0.25 / MAP_SCALE; /* degrees: a quarter pixel */
constexpr double EPHEMERIS_KEEP = 60.0;           /* s: the Sun moves 0.0007 degree */
constexpr int FAULT_FLAG = 4;                     /* ISS_STATE attrib: telemetry unreadable */

std::string hours_minutes(std::int64_t utc_ms)
{
    const std::string text = format_utc_epoch(utc_ms); /* YYYY-MM-DDTHH:MM:SS.mmmZ */
    // Characters 11 to 15 are the hours and minutes: 2000-01-01T12:30:00.000Z gives 12:30.
    return text.substr(11, 5);
}

} // namespace

void GroundTrackModel::start(const RunInfo &info)
{
    epoch_ms_ = info.epoch_ms;
    picture_.title = info.title;
    picture_.note = info.source;
    /* Runs over three hours label the full hours only. */
    hourly_labels_ = static_cast<double>(info.frames) / info.rate > 3.0 * 3600.0;
}

void GroundTrackModel::sun_gcrs(const UtcInstant &at, double sun[3])
{
    if (have_telemetry_sun_) {
        j2000_to_gcrs(telemetry_sun_, sun);
        return;
    }
    // Only seconds are compared, which is enough because the epoch stays the same after start.
    if (std::fabs(at.seconds - ephemeris_time_) > EPHEMERIS_KEEP) {
        sun_from_ephemeris(at, ephemeris_sun_);
        ephemeris_time_ = at.seconds;
    }
    for (int k = 0; k < 3; ++k)
        sun[k] = ephemeris_sun_[k];
}

void GroundTrackModel::sun_itrs(const UtcInstant &at, double sun[3])
{
    double s[3], c2t[3][3];
    sun_gcrs(at, s);
    earth_.celestial_to_terrestrial(at, c2t);
    eraRxp(c2t, s, sun);
}

// Station and Sun are both brought into the Earth-fixed frame before the shadow test. ERFA takes
// longitude before latitude, in radians, and height in metres. A position it refuses counts as
// sunlit.
bool GroundTrackModel::sunlit(const UtcInstant &at, const GroundPoint &p, double altitude_km)
{
    double s_itrs[3], r[3];
    sun_itrs(at, s_itrs);
    if (eraGd2gc(ERFA_WGS84, p.lon * std::numbers::pi / 180.0, p.lat * std::numbers::pi / 180.0,
                 altitude_km * 1000.0, r) != 0)
        return true;
    for (double &c : r)
        c /= 1000.0;
    return !in_earth_shadow(r, s_itrs);
}

void GroundTrackModel::add_marks(const FrameRecord &r, const GroundPoint &p)
{
    // Each kind of mark is thinned against its own last mark, so a rejected frame does not hide a
    // fault nearby.
    if (r.kind == FrameKind::rejected && map_distance(p, last_rejected_) >= MARK_SPACING) {
        picture_.rejected.push_back(p);
        last_rejected_ = p;
    }
    const double attrib = r.values[NodeValue::iss_state_attrib];
    // Finiteness is tested first because converting NaN to an integer is undefined. An attrib of 5
    // has the flag set, 3 does not.
    if (std::isfinite(attrib) && (static_cast<long long>(attrib) & FAULT_FLAG) != 0 &&
        map_distance(p, last_faulted_) >= MARK_SPACING) {
        picture_.faulted.push_back(p);
        last_faulted_ = p;
    }
}

void GroundTrackModel::add(const FrameRecord &r)
{
    double sun[3];
    // Read into a local array, so the kept direction changes only when the reading succeeds.
    if (r.sample != nullptr && sun_from_telemetry(*r.sample, sun)) {
        have_telemetry_sun_ = true;
        for (int k = 0; k < 3; ++k)
            telemetry_sun_[k] = sun[k];
    }
    const UtcInstant at{epoch_ms_, r.time};
    last_instant_ = at;
    const bool placed = r.kind == FrameKind::fresh || r.kind == FrameKind::stale;
    if (placed) {
        const GroundPoint p{r.values[NodeValue::earth_p], r.values[NodeValue::earth_y]};
        const double altitude = r.values[NodeValue::horizon_z] - HORIZON_RADIUS_KM;
        if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || !std::isfinite(altitude)) {
            track_.add(p.lat, p.lon);
            // Until the next placed frame no marks are added, and the tick direction is not taken
            // across the gap.
            have_point_ = false;
            return;
        }
        // The shadow test is repeated only after a move of 0.0625 degree (0.25 / 4); in between
        // the last answer holds.
        if (map_distance(p, shadow_checked_) >= SHADOW_CHECK) {
            last_sunlit_ = sunlit(at, p, altitude);
            shadow_checked_ = p;
        }
        // Saved before point_ is overwritten, since the tick direction needs both ends of the
        // step.
        const GroundPoint before = point_;
        const bool had_point = have_point_;
        track_.add(p.lat, p.lon, last_sunlit_);
        point_ = p, altitude_km_ = altitude, have_point_ = true;

        const std::int64_t utc_ms =
            epoch_ms_ + static_cast<std::int64_t>(std::floor(r.time * 1000.0));
        // Rounds down for times before 1970 too, where plain division would round towards zero: -1
        // ms gives -1, and so does -600000 ms.
        const std::int64_t index =
            utc_ms >= 0 ? utc_ms / TICK_MS : -((-utc_ms + TICK_MS - 1) / TICK_MS);
        const bool on_boundary = utc_ms == index * TICK_MS;
        // The first placed frame gets a tick only when exactly on a boundary; later ones whenever
        // the index changes. Frames at 00:09:59.5 and 00:10:00.5 put a tick at the second,
        // labelled 00:10.
        if ((have_tick_index_ && index != tick_index_) || (!have_tick_index_ && on_boundary)) {
            double direction = 0.0;
            // Latitude is subtracted the other way round because y grows downwards in SVG: one
            // degree north and one east gives -45. A step across the 180th meridian keeps
            // direction 0.
            if (had_point && std::fabs(p.lon - before.lon) < 180.0)
                direction =
                    std::atan2(before.lat - p.lat, p.lon - before.lon) * 180.0 / std::numbers::pi;
            const std::int64_t tick_ms = index * TICK_MS;
            const bool labelled = !hourly_labels_ || tick_ms % 3600000 == 0;
            picture_.ticks.push_back({p, direction, labelled ? hours_minutes(tick_ms) : ""});
        }
        tick_index_ = index, have_tick_index_ = true;
    }
    // Rejected frames bring no position of their own, so their marks go to the last placed one.
    if (have_point_)
        add_marks(r, point_);
}

void GroundTrackModel::finish_picture()
{
    picture_.have_station = have_point_;
    picture_.station = point_;
    picture_.altitude_km = altitude_km_;
    double s_itrs[3];
    // Day and night are those of the last frame added, even if it had no position.
    sun_itrs(last_instant_, s_itrs);
    picture_.have_sun = true;
    picture_.subsolar = subsolar_point(s_itrs);
    const std::int64_t last_ms =
        last_instant_.epoch_ms +
        static_cast<std::int64_t>(std::floor(last_instant_.seconds * 1000.0));
    picture_.sun_note =
        "Day and night at " + format_utc_epoch(last_ms) + ", the Sun from " +
        (have_telemetry_sun_ ? "the telemetry's line of sight"
                             : "ERFA's ephemeris (no Sun line of sight in the telemetry)");
}

bool GroundTrackModel::write(const std::string &path, std::string &error)
{
    finish_picture();
    LandOutlines land;
    std::string why;
    // Missing outlines cost only a warning and a note on the map; the picture is still written.
    if (land.load(land_data_path(), why)) {
        picture_.land = &land;
        picture_.land_note = "Land: Natural Earth 1:110m (world-atlas).";
    } else {
        picture_.land = nullptr;
        picture_.land_note = "No land drawn: " + why + ".";
        std::fprintf(stderr,
                     "tavri-run: warning: the map has no land outlines: %s (scripts/setup-deps.sh "
                     "installs them with npm ci; %s)\n",
                     why.c_str(), data_dir_note().c_str());
    }
    const bool ok = write_ground_track_svg(path, track_, picture_, error);
    // land is a local, so the pointer to it is cleared before it goes out of scope.
    picture_.land = nullptr;
    return ok;
}

} // namespace tavri_run
