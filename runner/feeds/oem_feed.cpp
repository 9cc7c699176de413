/*
 * oem_feed.cpp - an orbit ephemeris as telemetry.
 */
#include "oem_feed.h"

#include <cmath>
#include <cstdio>

#include "astro/utc_epoch.h"
#include "io/run_signals.h"
#include "oem_reader.h"

namespace tavri_run
{

namespace
{

// Turns an orbit ephemeris into telemetry rows and into the truth they are judged against.
// open_oem_source reads the file, settles the run's start and fills an OemSource; check_oem_run
// then tests the whole run once its end is known. EphemerisFeed is built from that source: its
// sampler draws states from an EphemerisOrbit, which turns host seconds into TT seconds before
// interpolating. The orbit shares ownership of the ephemeris, so the feed may outlive the
// OemSource.
std::string printed(const char *format, double value)
{
    // snprintf cuts at 63 characters instead of overrunning. The one format passed here has 52
    // fixed characters, which leaves 11 for the number.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const char *method_name(const OemSegment &s)
{
    return s.method == OemMethod::hermite ? "Hermite" : "Lagrange";
}

/* "Hermite degree 7 over 4 states (the file gives none)" of the first
 * segment, and "(segments differ)" when they do. */
std::string interpolation_text(const OemEphemeris &e)
{
    // Precondition: the ephemeris has at least one segment, since front() of an empty vector is
    // undefined.
    const OemSegment &s = e.segments.front();
    std::string text = std::string(method_name(s)) + " degree " + std::to_string(s.degree) +
                       " over " + std::to_string(s.window()) + " states" +
                       (s.method_given ? "" : " (the file names none)");
    for (const OemSegment &other : e.segments)
        if (other.method != s.method || other.degree != s.degree)
            return text + ", other segments otherwise";
    return text;
}

} // namespace

bool open_oem_source(const OemSettings &settings, OemSource &source, std::string &error)
{
    auto ephemeris = std::make_shared<OemEphemeris>();
    if (!read_oem_file(settings.path, *ephemeris, error))
        return false;
    // A failure after this point leaves source partly filled, so it is to be used only when true
    // is returned.
    source.ephemeris = ephemeris;
    source.warnings.clear();
    for (const std::string &w : ephemeris->warnings)
        source.warnings.push_back(settings.path + ": " + w);
    // The epoch is in whole milliseconds. Taking the one at or after the useable start keeps the
    // first instant from falling a fraction of a millisecond before the span.
    source.epoch_ms = settings.epoch_given ? settings.sampling.epoch_ms
                                           : utc_ms_at_or_after(ephemeris->useable_start());
    const double start = tt_seconds_of_utc(source.epoch_ms, 0.0);
    double gap;
    if (!ephemeris->covers(start, start, gap)) {
        error = settings.path + ": the run's start " + format_utc_epoch(source.epoch_ms) +
                " is outside the ephemeris's useable span (" + ephemeris->useable_text() + ")";
        return false;
    }
    // Measured to the last useable stop, so a hole between segments is not subtracted;
    // check_oem_run finds those.
    source.seconds_left = ephemeris->useable_stop() - start;
    OrbitState first;
    ephemeris->state_at(start, first);
    const double a = osculating_semi_major_axis(first, EARTH_GM);
    // Kepler's third law: a = 6,778 km gives about 5,550 s. An unbound orbit has no positive a and
    // no period, so 90 minutes stands in.
    source.period_seconds = a > 0.0 ? 2.0 * M_PI * std::sqrt(a * a * a / EARTH_GM) : 5400.0;
    const OemSegment &s = ephemeris->segments.front();
    const std::string object = s.object_name + " (" + s.object_id + ")";
    SimulationSettings sampling = settings.sampling;
    // Without a given epoch the settings do not hold the real start, so the copy is corrected
    // before it is described.
    sampling.epoch_ms = source.epoch_ms;
    source.description =
        "ephemeris of " + object + ", from " + settings.path + ", " + sampling_text(sampling);
    source.summary_lines =
        "\n  ephemeris  " + std::string(ephemeris->xml ? "XML" : "KVN") + " OEM " +
        ephemeris->version + " of " + ephemeris->originator + ", created " +
        ephemeris->creation_date + ": " + std::to_string(ephemeris->segments.size()) +
        " segment(s), " + std::to_string(ephemeris->state_count()) + " states, " +
        ephemeris_frame_name(s.frame) + ", " + time_scale_name(s.time_scale) + "\n  useable    " +
        ephemeris->useable_text() + "\n  method     " + interpolation_text(*ephemeris) +
        ", split at " + std::to_string(ephemeris->events.size()) + " listed event(s)" +
        (settings.epoch_given ? "" : "\n  start      the useable start");
    for (const std::string &w : source.warnings)
        source.summary_lines += "\n  warning    " + w;
    return true;
}

bool check_oem_run(const OemSettings &settings, const OemSource &source, double end,
                   std::string &error)
{
    const double from = tt_seconds_of_utc(source.epoch_ms, 0.0);
    const double to = tt_seconds_of_utc(source.epoch_ms, end);
    double gap;
    // The whole stretch is tested, not just its ends: a run that starts and stops inside useable
    // spans still fails if it crosses a hole between them.
    if (source.ephemeris->covers(from, to, gap))
        return true;
    // The floor keeps the advice inside the span: with 5399.7 s left it says 5399, where %.0f
    // alone would round up to 5400.
    error = settings.path + ": the run from " + format_utc_epoch(source.epoch_ms) + " to " +
            utc_text_of_tt(to) + " UTC leaves the ephemeris's useable span at " +
            utc_text_of_tt(gap) + " UTC (useable: " + source.ephemeris->useable_text() + ")" +
            printed("; at most %.0f s of host time can be run from this start",
                    std::floor(source.ephemeris->useable_stop() - from));
    return false;
}

EphemerisOrbit::EphemerisOrbit(std::shared_ptr<const OemEphemeris> ephemeris,
                               std::int64_t run_epoch_ms)
    : ephemeris_(std::move(ephemeris)), epoch_ms_(run_epoch_ms)
{
}

bool EphemerisOrbit::state_at(double t, OrbitState &state) const
{
    return ephemeris_->state_at(tt_seconds_of_utc(epoch_ms_, t), state);
}

// The time is kept even when no state exists there, because state_before counts back from it;
// known_ then tells the sampler that state_ is not to be used.
void EphemerisOrbit::advance_to(double t)
{
    t_ = t;
    known_ = state_at(t, state_);
}

// Falls back on the current state when the earlier instant has none: at t_ = 0.5, asking 2 s back
// means -1.5, which may lie before the useable start.
OrbitState EphemerisOrbit::state_before(double seconds) const
{
    OrbitState earlier;
    return state_at(t_ - seconds, earlier) ? earlier : state_;
}

bool EphemerisOrbit::truth_at(double t, TrueState &state) const
{
    OrbitState s;
    if (!state_at(t, s))
        return false;
    for (int k = 0; k < 3; ++k) {
        state.position[k] = s.r[k];
        state.velocity[k] = s.v[k];
    }
    return true;
}

EphemerisFeed::EphemerisFeed(const OemSource &source, const SimulationSettings &settings)
    : orbit_(source.ephemeris, source.epoch_ms), sampler_(settings)
{
}

const TelemetryRow *EphemerisFeed::advance(double t)
{
    const TelemetryRow *row = nullptr;
    while (sampler_.next_sample_time() <= t && !run_signals::stop_requested())
        row = &sampler_.next_sample(orbit_);
    return row;
}

} // namespace tavri_run
