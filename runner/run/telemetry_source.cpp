/*
 * telemetry_source.cpp - choosing and opening a run's telemetry.
 */
#include "telemetry_source.h"

#include <cmath>
#include <cstdio>

#include <unistd.h>

#include "astro/plugin_calendar.h"
#include "astro/utc_epoch.h"
#include "feeds/iss_simulation.h"
#include "feeds/live_telemetry_feed.h"
#include "plugin_run.h"
#include "virtual_clock.h"

namespace
{

/* A replay run until its last row's time needs a last row at or after
 * host time 0. */
bool replay_has_frames(const Options &o, const ReplayFeed &replay, std::string &error)
{
    if (o.frames > 0 || o.duration >= 0.0 || replay.rows() == 0 || replay.last_time() >= 0.0)
        return true;
    char last[32];
    std::snprintf(last, sizeof last, "%g", replay.last_time());
    error = o.telemetry + ": every row is before host time 0 (the last at " + last +
            " s), so the replay would run no frame; --frames or --duration runs frames on its "
            "last row";
    return false;
}

/* Frames to run: --frames, --duration, or the default span (named in
 * span_text when the complaint needs it). */
bool frame_count(const Options &o, double default_duration, const std::string &span_text,
                 std::int64_t &frames, std::string &error)
{
    if (o.frames > 0) {
        frames = o.frames;
        return true;
    }
    const bool given = o.duration >= 0.0;
    const double duration = given ? o.duration : default_duration;
    if (duration * o.rate > static_cast<double>(FRAMES_MOST)) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, " (%g s) at %s %g frames per second", duration,
                      o.rate_given ? "--rate" : "the default rate of", o.rate);
        error = (given ? std::string("--duration") : span_text) + numbers +
                " asks for more than 10^15 frames";
        return false;
    }
    frames = frames_for_duration(duration, o.rate);
    return true;
}

/* Host time (s) of the last of the frames. */
double last_frame_time(const Options &o, std::int64_t frames)
{
    return static_cast<double>(frames - 1) / o.rate;
}

/* The feeds' settings, made from the options here and nowhere else. */

SimulationSettings simulation_settings(const Options &o)
{
    SimulationSettings sim;
    sim.epoch_ms = o.epoch_ms;
    sim.sample_rate = o.sample_rate;
    sim.faults = o.faults;
    sim.seed = o.seed;
    return sim;
}

TleSettings tle_settings(const Options &o)
{
    TleSettings tle;
    tle.path = o.tle;
    tle.satellite = o.satellite;
    tle.sampling = simulation_settings(o);
    return tle;
}

OemSettings oem_settings(const Options &o)
{
    OemSettings oem;
    oem.path = o.ephemeris;
    oem.sampling = simulation_settings(o);
    oem.epoch_given = o.epoch_given;
    return oem;
}

LiveTelemetryFeed::Settings live_settings(const Options &o)
{
    LiveTelemetryFeed::Settings live;
    live.follow = o.follow;
    live.lead = o.live_lead;
    return live;
}

/* The longest spacing of samples (s) the plug-in's plausibility test
 * follows: its Kepler estimate from the last sample drifts past 1 km
 * beyond it (docs/map-and-accuracy.md: 0.83 km at 360 s, samples rejected
 * from 380 s on). */
constexpr double PLAUSIBLE_SPACING_MOST = 360.0;

/* Says at start-up when the source's samples are further apart than the
 * plug-in can follow. */
void note_sample_spacing(double spacing, const char *what)
{
    if (!(spacing > PLAUSIBLE_SPACING_MOST))
        return;
    std::fprintf(stderr,
                 "tavri-run: note: %s %.0f s apart; beyond about %.0f s the plug-in's "
                 "plausibility test cannot follow the orbit (its Kepler estimate drifts past "
                 "1 km) and rejects samples: see docs/map-and-accuracy.md\n",
                 what, spacing, PLAUSIBLE_SPACING_MOST);
}

} // namespace

bool TelemetrySource::open(const Options &o, std::string &error)
{
    live_ = o.telemetry == "-" || o.follow;
    if (live_) {
        auto stream = std::make_unique<LiveTelemetryFeed>();
        if (!start_live_telemetry(*stream, o.telemetry, live_settings(o), error))
            return false;
        description_ = "live telemetry from " + live_input_name(o.telemetry);
        /* Host time 0 is the header's arrival, not the run's start: a
         * header that came late would leave the run behind by its delay. */
        live_start_ = stream->header_arrival();
        live_epoch_ms_ =
            virtual_clock::system_utc_ms() - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - live_start_)
                                                 .count();
        feed_ = std::move(stream);
    } else if (!o.telemetry.empty()) {
        auto replay = std::make_unique<ReplayFeed>();
        if (!replay->open(o.telemetry, error) || !replay_has_frames(o, *replay, error))
            return false;
        default_duration_ = replay->last_time();
        /* Its last row sets it: the message names that row's line. */
        last_row_place_ = o.telemetry + ": line " + std::to_string(replay->last_row_line()) +
                          ", column 1 (time): ";
        span_text_ = last_row_place_ + "the recording's span";
        description_ =
            "replay of " + o.telemetry + " (" + std::to_string(replay->rows()) + " rows)";
        if (replay->rows() > 1)
            note_sample_spacing((replay->last_time() - replay->first_time()) /
                                    static_cast<double>(replay->rows() - 1),
                                "the recording's rows are on average");
        feed_ = std::move(replay);
    } else if (!o.tle.empty()) {
        if (!open_tle_source(tle_settings(o), tle_, error))
            return false;
        for (const std::string &warning : tle_.warnings)
            std::fprintf(stderr, "tavri-run: warning: %s\n", warning.c_str());
        default_duration_ = std::ceil(tle_.period_seconds);
        span_text_ = "the element set's orbit";
        description_ = tle_.description;
    } else if (!o.ephemeris.empty()) {
        if (!open_oem_source(oem_settings(o), ephemeris_, error))
            return false;
        for (const std::string &warning : ephemeris_.warnings)
            std::fprintf(stderr, "tavri-run: warning: %s\n", warning.c_str());
        /* One orbit, or what is left of the useable span. */
        default_duration_ =
            std::fmin(std::ceil(ephemeris_.period_seconds), std::floor(ephemeris_.seconds_left));
        span_text_ = "the ephemeris's orbit";
        description_ = ephemeris_.description;
    } else {
        default_duration_ = std::ceil(iss_nominal_period());
        description_ = "simulated ISS, " + sampling_text(simulation_settings(o));
    }
    if (!live_ && o.telemetry.empty())
        note_sample_spacing(1.0 / o.sample_rate, "--sample-rate makes samples");
    if (!o.attitude.empty() && !open_attitude(o, error))
        return false;
    return o.truth.empty() ||
           open_truth_file(o.truth, o.tle.empty() ? "" : o.satellite, epoch_ms(o), truth_, error);
}

bool TelemetrySource::open_attitude(const Options &o, std::string &error)
{
    auto attitude = std::make_shared<AemAttitude>();
    if (!read_aem_file(o.attitude, *attitude, error)) {
        error = "--attitude " + error;
        return false;
    }
    for (const std::string &w : attitude->warnings)
        std::fprintf(stderr, "tavri-run: warning: %s: %s\n", o.attitude.c_str(), w.c_str());
    std::size_t lines = 0;
    for (const AemSegment &s : attitude->segments)
        lines += s.nodes.size();
    attitude_text_ = "\n  attitude   AEM " + attitude->version + " from " + o.attitude + ": " +
                     std::to_string(lines) + " quaternions of EME2000 to " +
                     attitude->segments.front().frame_b + ", useable " + attitude->useable_text();
    attitude_ = attitude;
    attitude_source_ = std::make_unique<AemAttitudeSource>(attitude_, epoch_ms(o));
    return true;
}

bool TelemetrySource::check_sized_run(const Options &o, std::string &error)
{
    if (o.frames < 0 && o.duration < 0.0)
        return true;
    std::int64_t frames = 0;
    return frame_count(o, 0.0, "", frames, error) &&
           run_within_plugin_calendar(o.epoch_ms, last_frame_time(o, frames), error);
}

bool TelemetrySource::frames(const Options &o, std::int64_t &frames, std::string &error) const
{
    /* A live run has no last frame: its epoch at least must be in the
     * calendar's span. */
    if (live_ && o.frames < 0 && o.duration < 0.0) {
        frames = INT64_MAX;
        return run_within_plugin_calendar(o.epoch_ms, 0.0, error);
    }
    if (!frame_count(o, default_duration_, span_text_, frames, error))
        return false;
    if (run_within_plugin_calendar(o.epoch_ms, last_frame_time(o, frames), error))
        return true;
    /* A replay's last row set the last frame: the message names its line. */
    if (!last_row_place_.empty() && o.frames <= 0 && o.duration < 0.0)
        error = last_row_place_ + "the last row's time: " + error;
    return false;
}

bool TelemetrySource::check_run(const Options &o, std::int64_t frames, std::string &error) const
{
    if (attitude_ != nullptr &&
        !attitude_->covers(tt_seconds_of_utc(epoch_ms(o), 0.0),
                           tt_seconds_of_utc(epoch_ms(o), last_frame_time(o, frames)))) {
        error = "--attitude " + o.attitude + ": the run from " + format_utc_epoch(epoch_ms(o)) +
                " to " +
                utc_text_of_tt(tt_seconds_of_utc(epoch_ms(o), last_frame_time(o, frames))) +
                " UTC is not within its useable span (" + attitude_->useable_text() + ")";
        return false;
    }
    if (!o.ephemeris.empty())
        return check_oem_run(oem_settings(o), ephemeris_, last_frame_time(o, frames), error);
    /* The check of a long run shows its progress where the frames will. */
    std::FILE *progress = !o.quiet && isatty(STDERR_FILENO) ? stderr : nullptr;
    return o.tle.empty() ||
           check_tle_run(tle_settings(o), tle_, last_frame_time(o, frames), error, progress);
}

std::int64_t TelemetrySource::epoch_ms(const Options &o) const
{
    if (live_ && !o.epoch_given)
        return live_epoch_ms_;
    return o.ephemeris.empty() ? o.epoch_ms : ephemeris_.epoch_ms;
}

TelemetryFeed *TelemetrySource::feed(const Options &o, std::int64_t frames)
{
    if (feed_ == nullptr) {
        SimulationSettings sim = simulation_settings(o);
        sim.duration = last_frame_time(o, frames);
        sim.attitude = attitude_source_.get();
        if (!o.tle.empty()) {
            auto orbit = std::make_unique<TleFeed>(tle_, sim);
            tle_feed_ = orbit.get();
            feed_ = std::move(orbit);
        } else if (!o.ephemeris.empty())
            feed_ = std::make_unique<EphemerisFeed>(ephemeris_, sim);
        else
            feed_ = std::make_unique<SimulationFeed>(sim);
    }
    if (truth_.source) {
        with_truth_ = std::make_unique<FeedWithTruth>(*feed_, *truth_.source);
        return with_truth_.get();
    }
    return feed_.get();
}

TelemetryFeed *TelemetrySource::fresh_feed(const Options &o, std::int64_t frames,
                                           std::string &error)
{
    with_truth_.reset();
    feed_.reset();
    tle_feed_ = nullptr;
    if (live_)
        return nullptr;
    if (!o.telemetry.empty()) {
        auto replay = std::make_unique<ReplayFeed>();
        if (!replay->open(o.telemetry, error))
            return nullptr;
        feed_ = std::move(replay);
    }
    return feed(o, frames);
}

std::string TelemetrySource::summary_text() const
{
    const std::string failure = run_failure();
    return description_ + tle_.summary_lines + ephemeris_.summary_lines +
           (truth_.source ? "\n  truth      " + truth_.description : "") + attitude_text_ +
           (failure.empty() ? "" : "\n  warning    " + failure);
}

std::string TelemetrySource::run_failure() const
{
    return tle_feed_ != nullptr ? tle_feed_->failure() : std::string();
}

std::function<bool(double, double[3])> TelemetrySource::future_positions(const Options &o,
                                                                         std::int64_t frames) const
{
    if (live_ || !o.telemetry.empty())
        return {};
    SimulationSettings sim = simulation_settings(o);
    sim.duration = last_frame_time(o, frames);
    std::shared_ptr<TelemetryFeed> orbit;
    if (!o.tle.empty())
        orbit = std::make_shared<TleFeed>(tle_, sim);
    else if (!o.ephemeris.empty())
        orbit = std::make_shared<EphemerisFeed>(ephemeris_, sim);
    else
        orbit = std::make_shared<SimulationFeed>(sim);
    return [orbit](double t, double position[3]) {
        /* The simulation knows its truth from its latest sample on. */
        orbit->advance(t);
        TrueState state;
        if (orbit->truth() == nullptr || !orbit->truth()->truth_at(t, state))
            return false;
        for (int k = 0; k < 3; ++k)
            position[k] = state.position[k];
        return true;
    };
}
