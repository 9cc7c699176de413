/*
 * telemetry_source.cpp - opening a run's telemetry: the source the table
 * chooses, --attitude and --truth, the frames of the run.
 */
#include "telemetry_source.h"

#include <cstdio>

#include "astro/plugin_calendar.h"
#include "astro/utc_epoch.h"
#include "plugin_run.h"
#include "source_table.h"

namespace tavri_run
{

namespace
{

/* Frames to run: --frames, --duration, or the default span (named in
 * span_text when the complaint needs it). */
bool frame_count(const Options &o, double default_duration, const std::string &span_text,
                 std::int64_t &frames, std::string &error)
{
    // A positive --frames wins over --duration and is passed on unchanged; zero, or the -1 of an
    // option not given, falls through to a duration.
    if (o.frames > 0) {
        frames = o.frames;
        return true;
    }
    // Zero counts as given here, since -1 marks a missing --duration.
    const bool given = o.duration >= 0.0;
    const double duration = given ? o.duration : default_duration;
    // Compared in double, before the count becomes an integer: at 60 frames per second the bound
    // is reached at about 1.67e13 s.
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
    // Frame 0 is at host time 0, so 61 frames at 60 per second end at 1 s, not at 61/60 s.
    return static_cast<double>(frames - 1) / o.rate;
}

} // namespace

bool TelemetrySource::open(const Options &o, std::string &error)
{
    // The kind comes first because the steps below ask it for the epoch through epoch_ms(), and an
    // ephemeris can set that epoch itself.
    kind_ = chosen_source(o).make();
    if (!kind_->open(o, error))
        return false;
    if (!o.attitude.empty() && !open_attitude(o, error))
        return false;
    // --satellite picks from the truth file only when the run also has --elements; otherwise an
    // empty name is passed.
    return o.truth.empty() ||
           open_truth_file(o.truth, o.tle.empty() ? "" : o.satellite, epoch_ms(o), truth_, error);
}

bool TelemetrySource::open_attitude(const Options &o, std::string &error)
{
    // Filled through a local pointer and stored as const only after a successful read, so a
    // failure leaves attitude_ null.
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
    // Names the target frame of the first segment only, and relies on a successful read having
    // left at least one segment.
    attitude_text_ = "\n  attitude   AEM " + attitude->version + " from " + o.attitude + ": " +
                     std::to_string(lines) + " quaternions of EME2000 to " +
                     attitude->segments.front().frame_b + ", useable " + attitude->useable_text();
    attitude_ = attitude;
    attitude_source_ = std::make_unique<AemAttitudeSource>(attitude_, epoch_ms(o));
    return true;
}

bool TelemetrySource::check_sized_run(const Options &o, std::string &error)
{
    // With neither option the length depends on the source, so the check is left to frames() once
    // the source is open.
    if (o.frames < 0 && o.duration < 0.0)
        return true;
    std::int64_t frames = 0;
    // The zero default span matters only for --frames 0 without --duration.
    return frame_count(o, 0.0, "", frames, error) &&
           run_within_plugin_calendar(o.epoch_ms, last_frame_time(o, frames), error);
}

bool TelemetrySource::frames(const Options &o, std::int64_t &frames, std::string &error) const
{
    /* A live run has no last frame: its epoch at least must be in the
     * calendar's span. */
    if (kind_->live() && o.frames < 0 && o.duration < 0.0) {
        // INT64_MAX means no limit. Its last frame would lie some 1.5e17 s ahead at 60 frames per
        // second, so the calendar check gets host time 0 instead.
        frames = INT64_MAX;
        return run_within_plugin_calendar(o.epoch_ms, 0.0, error);
    }
    if (!frame_count(o, kind_->default_duration(), kind_->span_text(), frames, error))
        return false;
    if (run_within_plugin_calendar(o.epoch_ms, last_frame_time(o, frames), error))
        return true;
    /* A replay's last row set the last frame: the message names its line. */
    const std::string last_row = kind_->last_row_place();
    // The same conditions under which frame_count used the default span; a length set by an option
    // is not blamed on a row.
    if (!last_row.empty() && o.frames <= 0 && o.duration < 0.0)
        error = last_row + "the last row's time: " + error;
    return false;
}

bool TelemetrySource::check_run(const Options &o, std::int64_t frames, std::string &error) const
{
    // Both ends of the run, host time 0 and the last frame, are converted to TT and must be
    // covered by the attitude.
    if (attitude_ != nullptr &&
        !attitude_->covers(tt_seconds_of_utc(epoch_ms(o), 0.0),
                           tt_seconds_of_utc(epoch_ms(o), last_frame_time(o, frames)))) {
        error = "--attitude " + o.attitude + ": the run from " + format_utc_epoch(epoch_ms(o)) +
                " to " +
                utc_text_of_tt(tt_seconds_of_utc(epoch_ms(o), last_frame_time(o, frames))) +
                " UTC is not within its useable span (" + attitude_->useable_text() + ")";
        return false;
    }
    return kind_->check_run(o, last_frame_time(o, frames), error);
}

std::int64_t TelemetrySource::epoch_ms(const Options &o) const
{
    return kind_->epoch_ms(o);
}

SimulationSettings TelemetrySource::sampling(const Options &o, std::int64_t frames) const
{
    SimulationSettings sim = simulation_settings(o);
    // The time of the last frame rather than --duration: 600 frames at 60 per second give 599/60
    // s.
    sim.duration = last_frame_time(o, frames);
    // A borrowed pointer, null without --attitude; this object keeps the ownership, so it must
    // outlive whatever uses the settings.
    sim.attitude = attitude_source_.get();
    return sim;
}

TelemetryFeed *TelemetrySource::feed(const Options &o, std::int64_t frames, std::string &error)
{
    // Made on the first call and kept afterwards; fresh_feed() relies on this when it sets feed_
    // itself and comes here only for the truth.
    if (feed_ == nullptr)
        feed_ = kind_->first_feed(o, sampling(o, frames), error);
    if (feed_ == nullptr)
        return nullptr;
    if (truth_.source) {
        // Each call replaces the wrapper, so with --truth a pointer from an earlier call is no
        // longer valid.
        with_truth_ = std::make_unique<FeedWithTruth>(*feed_, *truth_.source);
        return with_truth_.get();
    }
    return feed_.get();
}

TelemetryFeed *TelemetrySource::fresh_feed(const Options &o, std::int64_t frames,
                                           std::string &error)
{
    // The wrapper was built on *feed_, so it goes first. Both are gone before the new feed is
    // tried, so earlier pointers are invalid even when this fails.
    with_truth_.reset();
    feed_.reset();
    feed_ = kind_->fresh_feed(o, sampling(o, frames), error);
    return feed_ == nullptr ? nullptr : feed(o, frames, error);
}

std::string TelemetrySource::summary_text() const
{
    const std::string failure = run_failure();
    // The optional parts carry their own leading line break, so an absent one adds no blank line.
    return kind_->description() + kind_->summary_lines() +
           (truth_.source ? "\n  truth      " + truth_.description : "") + attitude_text_ +
           (failure.empty() ? "" : "\n  warning    " + failure);
}

std::string TelemetrySource::run_failure() const
{
    return kind_->run_failure();
}

std::function<bool(double, double[3])> TelemetrySource::future_positions(const Options &o,
                                                                         std::int64_t frames) const
{
    // Shared because std::function needs a copyable callable; copies of the result therefore
    // advance one and the same orbit.
    std::shared_ptr<TelemetryFeed> orbit = kind_->orbit_feed(sampling(o, frames));
    // The empty function tells the caller that no positions are known; it must be tested before it
    // is called.
    if (orbit == nullptr)
        return {};
    return [orbit](double t, double position[3]) {
        /* The simulation knows its truth from its latest sample on. */
        orbit->advance(t);
        TrueState state;
        // On false the caller's position is left untouched.
        if (orbit->truth() == nullptr || !orbit->truth()->truth_at(t, state))
            return false;
        for (int k = 0; k < 3; ++k)
            position[k] = state.position[k];
        return true;
    };
}

} // namespace tavri_run
