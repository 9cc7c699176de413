/*
 * main.cpp - tavri-run: runs the tavri_vendra plug-in on a simulated ISS or
 * on recorded telemetry.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "command_line.h"
#include "iss_simulation.h"
#include "live_telemetry_feed.h"
#include "plugin_calendar.h"
#include "plugin_run.h"
#include "realtime_pacer.h"
#include "run_files.h"
#include "run_summary.h"
#include "standard_descriptors.h"
#include "telemetry_feed.h"
#include "tle_feed.h"
#include "utc_epoch.h"
#include "view_session.h"
#include "virtual_clock.h"

namespace
{

int usage_error(const std::string &message)
{
    std::fprintf(stderr, "tavri-run: %s\nRun 'tavri-run --help' for the options.\n",
                 message.c_str());
    return 2;
}

/* The plug-in module built beside this executable. */
std::string default_plugin_path()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "tavri_vendra.so";
    return (self.parent_path() / "tavri_vendra.so").string();
}

bool make_out_dir(const std::string &dir, std::string &error)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        error = "--out-dir: cannot create the directory '" + dir + "'" +
                (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

/* Frames to run: --frames, --duration, or the default span (named in
 * span_text when the complaint needs it). */
bool frame_count(const Options &o, double default_duration, const char *span_text,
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
        error = (given ? std::string("--duration") : std::string(span_text)) + numbers +
                " asks for more than 10^15 frames";
        return false;
    }
    frames = frames_for_duration(duration, o.rate);
    return true;
}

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

/* Every failed output on a line of its own. */
void report_failed_outputs(const std::string &errors)
{
    std::size_t from = 0;
    while (from < errors.size()) {
        const std::size_t end = std::min(errors.find('\n', from), errors.size());
        std::fprintf(stderr, "tavri-run: %s\n", errors.substr(from, end - from).c_str());
        from = end + 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!keep_standard_descriptors_open())
        return 2;
    Options o;
    std::string message;
    switch (parse_command_line(argc, argv, o, message)) {
    case CommandLine::done:
        std::fputs(message.c_str(), stdout);
        return 0;
    case CommandLine::usage_error:
        return usage_error(message);
    case CommandLine::run:
        break;
    }
    if (!o.epoch_given)
        o.epoch_ms = virtual_clock::system_utc_ms();
    if (!check_distinct_files(run_inputs(o), run_outputs(o), message))
        return usage_error(message);

    TleSource tle;
    std::unique_ptr<TelemetryFeed> feed;
    std::string source;
    double default_duration = 0.0;
    const char *span_text = "the simulated orbit";
    const bool live = o.telemetry == "-" || o.follow;
    if (live) {
        auto stream = std::make_unique<LiveTelemetryFeed>();
        LiveTelemetryFeed::Settings settings;
        settings.follow = o.follow;
        if (!start_live_telemetry(*stream, o.telemetry, settings, message))
            return usage_error(message);
        source = "live telemetry from " + live_input_name(o.telemetry);
        o.realtime = true;
        feed = std::move(stream);
    } else if (!o.telemetry.empty()) {
        auto replay = std::make_unique<ReplayFeed>();
        if (!replay->open(o.telemetry, message))
            return usage_error(message);
        if (!replay_has_frames(o, *replay, message))
            return usage_error(message);
        default_duration = replay->last_time();
        span_text = "the recording's span";
        source = "replay of " + o.telemetry + " (" + std::to_string(replay->rows()) + " rows)";
        feed = std::move(replay);
    } else if (!o.tle.empty()) {
        if (!open_tle_source(o, tle, message))
            return usage_error(message);
        if (!tle.warning.empty())
            std::fprintf(stderr, "tavri-run: warning: %s\n", tle.warning.c_str());
        default_duration = std::ceil(tle.period_seconds);
        span_text = "the element set's orbit";
        source = tle.description;
    } else {
        default_duration = std::ceil(iss_nominal_period());
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", o.sample_rate);
        source = std::string("simulated ISS, ") + rate + " Hz telemetry, faults " +
                 fault_list_text(o.faults) + ", seed " + std::to_string(o.seed);
    }

    RunPlan plan;
    plan.options = &o;
    plan.plugin_path = o.plugin.empty() ? default_plugin_path() : o.plugin;
    /* A live run has no last frame: its epoch at least must be in the
     * calendar's span. */
    if (live && o.frames < 0 && o.duration < 0.0) {
        plan.frames = INT64_MAX;
        if (!run_within_plugin_calendar(o.epoch_ms, 0.0, message))
            return usage_error(message);
    } else if (!frame_count(o, default_duration, span_text, plan.frames, message) ||
               !run_within_plugin_calendar(o.epoch_ms,
                                           static_cast<double>(plan.frames - 1) / o.rate, message))
        return usage_error(message);
    if (!o.out_dir.empty() && !make_out_dir(o.out_dir, message))
        return usage_error(message);
    if (o.telemetry.empty()) {
        SimulationSettings sim;
        sim.epoch_ms = o.epoch_ms;
        sim.sample_rate = o.sample_rate;
        sim.faults = o.faults;
        sim.seed = o.seed;
        sim.duration = static_cast<double>(plan.frames - 1) / o.rate;
        if (!o.tle.empty())
            feed = std::make_unique<TleFeed>(tle, sim);
        else
            feed = std::make_unique<SimulationFeed>(sim);
    }
    plan.feed = feed.get();
    RealtimePacer realtime;
    if (o.realtime)
        plan.pacer = &realtime;
    ViewSession view;
    if (o.view) {
        if (!view.start(o, message))
            return usage_error(message);
        plan.pacer = view.pacer();
        plan.observers.push_back(view.observer());
    }
    plan.info.epoch_ms = o.epoch_ms;
    plan.info.rate = o.rate;
    plan.info.frames = plan.frames;
    plan.info.title = "tavri_vendra ground track from " + format_utc_epoch(o.epoch_ms);
    plan.info.source = source;

    RunStatistics stats;
    const int status = run_plugin(plan, stats, message);
    view.stop();
    if (status == 2)
        return usage_error(message);
    if (status == 1) {
        std::fprintf(stderr, "tavri-run: %s\n", message.c_str());
        return status;
    }
    if (status == EXIT_OUTPUT_FAILED)
        report_failed_outputs(message);
    if (!o.quiet)
        std::fputs(run_summary(o, source + tle.summary_lines, stats).c_str(), stdout);
    return status;
}
