/*
 * accuracy_observer.cpp - displayed against true ground positions, frame by frame.
 */
#include "accuracy_observer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "io/number_format.h"
#include "io/output_file.h"

namespace tavri_run
{

namespace
{

/* Removes the file at path when it is a plain file (never a device or a
 * FIFO named as an output). */
void remove_plain_file(const std::string &path)
{
    struct stat st;
    // lstat looks at the path itself and does not follow a symbolic link, so a link named as the
    // output is not a regular file here and stays in place.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        std::remove(path.c_str());
}

/* Writes v with the given number of decimals (as printf("%.*f") would,
 * to within the last digit's rounding) and returns the end of the text. */
char *format_fixed(char *p, double v, int decimals)
{
    static const double SCALE[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // The sign is dropped here and put back from n below, so that rounding is symmetric about
    // zero.
    const double scaled = std::round(std::fabs(v) * SCALE[decimals]);
    // Written as a negated comparison so that NaN takes this branch too. Below 9e15 a double still
    // holds every integer exactly and the cast to 64 bits cannot overflow; anything else is
    // printed with 17 significant digits.
    if (!(scaled < 9e15))
        return p + std::sprintf(p, "%.*g", 17, v);
    auto n = static_cast<std::int64_t>(scaled);
    const auto unit = static_cast<std::int64_t>(SCALE[decimals]);
    // A value that rounds to zero gets no sign: -0.0000004 with 6 decimals gives n = 0 and the
    // text 0.000000.
    if (v < 0 && n != 0)
        *p++ = '-';
    p = format_integer(p, n / unit);
    if (decimals > 0) {
        *p++ = '.';
        std::int64_t fraction = n % unit;
        // Filled from the last digit backwards so that leading zeros are kept: 1.05 with 3
        // decimals gives n = 1050, a whole part of 1, and the remainder 50 written as 050.
        for (int k = decimals - 1; k >= 0; --k) {
            p[k] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += decimals;
    }
    return p;
}

} // namespace

const char *const ACCURACY_CSV_HEADER =
    "frame,time,kind,true_lat_deg,true_lon_deg,true_alt_km,lat_error_deg,lon_error_deg,"
    "alt_error_km,ground_error_km,along_track_km,cross_track_km,drift_since_sample_km";

bool AccuracyObserver::open(const std::string &csv_path, const std::string &svg_path,
                            std::string &error)
{
    csv_path_ = csv_path, svg_path_ = svg_path;
    if (!csv_path.empty()) {
        if (!csv_.open(csv_path, error))
            return false;
        csv_.write(ACCURACY_CSV_HEADER);
        csv_.write("\n");
    }
    if (svg_path.empty())
        return true;
    // Opened and closed at once, only to prove the place takes a file; finish opens the path again
    // through write_svg.
    OutputFile svg;
    if (svg.open(svg_path, error) && svg.close())
        return true;
    if (error.empty())
        error = creation_failure(svg_path, errno); /* the close failed */
    if (csv_.is_open()) {
        csv_.close();
        remove_plain_file(csv_path);
    }
    return false;
}

void AccuracyObserver::on_start(const RunInfo &info)
{
    // Has to be set before the first frame: on_frame adds each frame's host time to this epoch to
    // find the Earth's orientation.
    epoch_ms_ = info.epoch_ms;
    title_ = "tavri_vendra: displayed ground position against the truth";
    note_ = info.source + "; truth converted by ERFA (IAU 2006/2000A, WGS 84)";
}

void AccuracyObserver::on_frame(const FrameRecord &r, const FrameCounts &)
{
    // Once set this stays set, so later frames of the other kinds are compared too, with whatever
    // position their values carry.
    if (r.kind == FrameKind::fresh || r.kind == FrameKind::stale)
        placed_ = true;
    if (!placed_)
        return; /* nothing displayed yet */
    const double lat = r.values[NodeValue::earth_p], lon = r.values[NodeValue::earth_y];
    const double alt = r.values[NodeValue::horizon_z] - HORIZON_RADIUS_KM;
    TrueState state;
    // Such a frame counts neither as compared nor as uncovered; a single NaN let through would
    // spoil the sum of squares for the whole run.
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(alt))
        return;
    if (!truth_->truth_at(r.time, state)) {
        ++stats_.uncovered; /* beyond the span of a published truth */
        return;
    }
    double c2t[3][3];
    earth_.celestial_to_terrestrial({epoch_ms_, r.time}, c2t);
    const TrueGround truth = true_ground(state, c2t);
    const GroundErrors e = ground_errors(truth, lat, lon, alt);

    // The reference is moved before the drift is taken, so a fresh frame's own drift is exactly 0.
    // With 0.30 along and 0.10 cross at the fresh sample and 0.33 and 0.14 later, the drift is
    // hypot(0.03, 0.04) = 0.05 km.
    if (r.kind == FrameKind::fresh)
        fresh_along_ = e.along_km, fresh_cross_ = e.cross_km;
    const double drift = std::hypot(e.along_km - fresh_along_, e.cross_km - fresh_cross_);
    stats_.growth_max = std::max(stats_.growth_max, drift);
    ++stats_.frames;
    // Strictly greater, so among equal maxima the time of the first is kept.
    if (e.ground_km > stats_.ground_max)
        stats_.ground_max = e.ground_km, stats_.ground_max_time = r.time;
    stats_.along_max = std::max(stats_.along_max, std::fabs(e.along_km));
    stats_.cross_max = std::max(stats_.cross_max, std::fabs(e.cross_km));
    stats_.alt_max = std::max(stats_.alt_max, std::fabs(e.alt_km));
    sum_squares_ += e.ground_km * e.ground_km;
    ground_.push_back(static_cast<float>(e.ground_km));
    // In the order of AccuracySeries, which the plot uses to index its columns.
    const double series[SERIES_COUNT] = {e.ground_km, e.along_km, e.cross_km, drift, e.alt_km};
    // The last argument is true as soon as one of the position and velocity channels is
    // unreadable, not only when all are.
    plot_.add(r.time, series, r.kind == FrameKind::rejected,
              (r.readable & POSVEL_CHANNELS) != POSVEL_CHANNELS);

    if (csv_.is_open()) {
        /* Degrees to 1e-8 (a millimetre), kilometres to 1e-6 (a millimetre). */
        char *p = csv_.reserve(512);
        p = format_integer(p, r.frame);
        const double degrees[] = {truth.lat, truth.lon};
        // In the order of the CSV header, altitude first, which differs from the order of the
        // plot's series above.
        const double km[] = {e.alt_km, e.ground_km, e.along_km, e.cross_km, drift};
        *p++ = ',', p = format_fixed(p, r.time, 6);
        *p++ = ',',
        p = std::strcpy(p, frame_kind_name(r.kind)) + std::strlen(frame_kind_name(r.kind));
        for (double v : degrees)
            *p++ = ',', p = format_fixed(p, v, 8);
        *p++ = ',', p = format_fixed(p, truth.alt_km, 6);
        *p++ = ',', p = format_fixed(p, e.lat_deg, 8);
        *p++ = ',', p = format_fixed(p, e.lon_deg, 8);
        for (double v : km)
            *p++ = ',', p = format_fixed(p, v, 6);
        *p++ = '\n';
        csv_.commit(p);
    }
}

AccuracyStatistics AccuracyObserver::statistics() const
{
    AccuracyStatistics s = stats_;
    // With no frames the defaults of 0 stand; the division and sorted[k] below need at least one
    // value.
    if (s.frames > 0) {
        s.ground_rms = std::sqrt(sum_squares_ / static_cast<double>(s.frames));
        /* The 95th percentile: the smallest value at or above 95 % of them
         * (nearest rank). */
        std::vector<float> sorted = ground_;
        // For 50 frames 0.95 * 50 = 47.5 rounds up to rank 48, which is index 47.
        const std::size_t rank =
            static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(sorted.size())));
        const std::size_t k = rank == 0 ? 0 : rank - 1;
        // Reorders its input, hence the copy: ground_ stays as recorded and the figures can be
        // asked for in mid-run.
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k),
                         sorted.end());
        s.ground_p95 = sorted[k];
    }
    return s;
}

bool AccuracyObserver::finish(std::string &error)
{
    bool ok = true;
    // A failure here does not stop the picture from being written; both reasons then go into
    // error, one to a line.
    if (csv_.is_open() && !csv_.close()) {
        error = csv_.failure_line(ACCURACY_REPORT);
        ok = false;
    }
    if (!svg_path_.empty()) {
        std::string why;
        if (!plot_.write_svg(svg_path_, title_, note_, why)) {
            error += (ok ? "" : "\n") + why;
            ok = false;
        }
        // Cleared so that a second call does not write the picture again.
        svg_path_.clear();
    }
    return ok;
}

} // namespace tavri_run
