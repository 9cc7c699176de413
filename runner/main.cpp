/*
 * main.cpp - tavri-run: runs the tavri_vendra plug-in on a simulated ISS, an
 * element set's orbit, recorded or live telemetry, and shows what it does.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "astro/utc_epoch.h"
#include "cli/command_line.h"
#include "cli/run_files.h"
#include "cli/run_summary.h"
#include "io/install_layout.h"
#include "io/run_signals.h"
#include "io/standard_descriptors.h"
#include "run/plugin_run.h"
#include "run/realtime_pacer.h"
#include "run/telemetry_source.h"
#include "run/virtual_clock.h"
#include "view/view_session.h"

namespace tavri_run
{

namespace
{

// Runs the program from command line to exit status. main parses the options, opens the telemetry,
// settles epoch, frame count and pacing, and gathers them in a RunPlan that run_plugin carries
// out; the summary follows. Input checks come before the output directory is made, and a later
// failure with status 2 undoes that directory. The plan holds pointers and references to main's
// locals, so these have to outlive the run.
int usage_error(const std::string &message)
{
    std::fprintf(stderr, "tavri-run: %s\nRun 'tavri-run --help' for the options.\n",
                 message.c_str());
    return 2;
}

/* Every failed output on a line of its own. */
void report_failed_outputs(const std::string &errors)
{
    std::size_t from = 0;
    while (from < errors.size()) {
        // The last line has no newline, so find gives npos and min cuts it to the size. For "a\nb"
        // from goes 0, 2, 4 and the loop ends.
        const std::size_t end = std::min(errors.find('\n', from), errors.size());
        std::fprintf(stderr, "tavri-run: %s\n", errors.substr(from, end - from).c_str());
        from = end + 1;
    }
}

} // namespace

} // namespace tavri_run

int main(int argc, char **argv)
{
    using namespace tavri_run;
    // Comes before any file is opened: the system hands out the lowest free descriptor, so a file
    // could otherwise land on 0, 1 or 2.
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
    run_signals::ignore_output_signals();
    if (!o.epoch_given)
        o.epoch_ms = virtual_clock::system_utc_ms();
    if (!check_distinct_files(run_inputs(o), run_outputs(o), message))
        return usage_error(message);

    TelemetrySource telemetry;
    RunPlan plan;
    plan.options = &o;
    plan.plugin_path = o.plugin.empty() ? default_plugin_module() : o.plugin;
    /* Cheapest checks first: the options' own sizing of the run, the input,
     * the frames and calendar, then the whole run of an element set. */
    if (!TelemetrySource::check_sized_run(o, message) || !telemetry.open(o, message))
        return usage_error(message);
    // The source has the last word on the epoch. Everything below, from the frame count to the
    // title, reads the value stored here.
    o.epoch_ms = telemetry.epoch_ms(o);
    if (!telemetry.frames(o, plan.frames, message) || !telemetry.check_run(o, plan.frames, message))
        return usage_error(message);
    // Wall-clock telemetry forces real-time pacing even when the option was not given, so the
    // pacer below is installed.
    if (telemetry.pacing() == TelemetrySource::Pacing::wall_clock)
        o.realtime = true;
    MadeDirectory out_dir;
    if (!o.out_dir.empty() && !out_dir.make(o.out_dir, message))
        return usage_error(message);
    plan.feed = telemetry.feed(o, plan.frames, message);
    if (plan.feed == nullptr) {
        out_dir.undo();
        return usage_error(message);
    }
    // Declared outside the condition because plan.pacer may point to it until run_plugin returns.
    RealtimePacer realtime;
    if (o.realtime)
        plan.pacer = &realtime;
    if (telemetry.pacing() == TelemetrySource::Pacing::wall_clock)
        realtime.start_at(telemetry.live_start());
    ViewSession view;
    if (o.view) {
        // The closure refers to telemetry and o, both declared before view and so destroyed after
        // it; the frame count is copied.
        view.set_future([&telemetry, &o,
                         frames = plan.frames] { return telemetry.future_positions(o, frames); },
                        telemetry.future_how(), o.dut1, telemetry.future_predicted());
        if (!view.start(o, message)) {
            out_dir.undo();
            return usage_error(message);
        }
        // Takes the place of the real-time pacer if one was set above.
        plan.pacer = view.pacer();
        plan.pacer->set_frames(plan.frames); /* before the page can ask for a frame */
        plan.observers.push_back(view.observer());
        /* The viewer's jump back begins the run again from frame 0. */
        if (telemetry.can_begin_again()) {
            plan.restart_feed = [&telemetry, &o, frames = plan.frames](std::string &error) {
                return telemetry.fresh_feed(o, frames, error);
            };
            view.allow_going_back(true);
        }
    }
    plan.info.epoch_ms = o.epoch_ms;
    plan.info.rate = o.rate;
    plan.info.frames = plan.frames;
    plan.info.title = "tavri_vendra ground track from " + format_utc_epoch(o.epoch_ms);
    plan.info.source = telemetry.description();

    RunStatistics stats;
    const int status = run_plugin(plan, stats, message);
    // The view is stopped before its summary lines are read below.
    view.stop();
    // A failure of the source is only a warning here and leaves the exit status as it is.
    if (const std::string failure = telemetry.run_failure(); !failure.empty())
        std::fprintf(stderr, "tavri-run: warning: %s\n", failure.c_str());
    if (status == 2) {
        out_dir.undo();
        return usage_error(message);
    }
    if (status == 1) {
        std::fprintf(stderr, "tavri-run: %s\n", message.c_str());
        return status;
    }
    // Unlike statuses 1 and 2, failed outputs do not end the report: each is listed and the run
    // summary still follows.
    if (status == EXIT_OUTPUT_FAILED)
        report_failed_outputs(message);
    return report_run(o, telemetry.summary_text() + view.summary_lines(), stats, status);
}
