/*
 * main.cpp - tavri-run: runs the tavri_vendra plug-in on a simulated ISS or
 * on recorded telemetry.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "command_line.h"
#include "iss_simulation.h"
#include "plugin_run.h"
#include "realtime_pacer.h"
#include "run_summary.h"
#include "telemetry_csv.h"
#include "telemetry_feed.h"
#include "tle_feed.h"
#include "utc_epoch.h"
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

/* Frames to run: --frames, --duration, or the default span. */
bool frame_count(const Options &o, double default_duration, std::int64_t &frames,
                 std::string &error)
{
    if (o.frames > 0) {
        frames = o.frames;
        return true;
    }
    const double duration = o.duration >= 0.0 ? o.duration : default_duration;
    if (duration * o.rate > 1e15) {
        error = "--duration and --rate ask for more than 10^15 frames";
        return false;
    }
    frames = frames_for_duration(duration, o.rate);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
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

    TelemetryTable table;
    TleSource tle;
    std::unique_ptr<TelemetryFeed> feed;
    std::string source;
    double default_duration = 0.0;
    if (!o.telemetry.empty()) {
        if (!load_telemetry_csv(o.telemetry, table, message))
            return usage_error(message);
        default_duration = table.rows.empty() ? 0.0 : table.rows.back().time;
        source = "replay of " + o.telemetry + " (" + std::to_string(table.rows.size()) + " rows)";
        feed = std::make_unique<ReplayFeed>(table);
    } else if (!o.tle.empty()) {
        if (!open_tle_source(o, tle, message))
            return usage_error(message);
        if (!tle.warning.empty())
            std::fprintf(stderr, "tavri-run: warning: %s\n", tle.warning.c_str());
        default_duration = std::ceil(tle.period_seconds);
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
    if (!frame_count(o, default_duration, plan.frames, message))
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
    plan.info.epoch_ms = o.epoch_ms;
    plan.info.rate = o.rate;
    plan.info.frames = plan.frames;
    plan.info.title = "tavri_vendra ground track from " + format_utc_epoch(o.epoch_ms);
    plan.info.source = source;

    RunStatistics stats;
    const int status = run_plugin(plan, stats, message);
    if (status == 2)
        return usage_error(message);
    if (status == 1) {
        std::fprintf(stderr, "tavri-run: %s\n", message.c_str());
        return status;
    }
    if (!o.quiet)
        std::fputs(run_summary(o, source + tle.summary_lines, stats).c_str(), stdout);
    return status;
}
