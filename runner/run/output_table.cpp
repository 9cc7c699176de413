/*
 * output_table.cpp - the table of a run's output files and the functions
 * that make their observers.  A new output is one row at the end of
 * OUTPUT_TABLE (output_table.h says what else it needs).
 */
#include "output_table.h"

#include "accuracy/accuracy_observer.h"
#include "accuracy/accuracy_plot.h"
#include "io/stderr_capture.h"
#include "map/ground_track_observer.h"
#include "map/ground_track_svg.h"
#include "outputs/frame_csv_observer.h"
#include "outputs/host_log_observer.h"
#include "outputs/saved_telemetry_observer.h"
#include "passes/pass_observer.h"

namespace tavri_run
{

namespace
{

/* The accuracy report: unless --accuracy or --accuracy-plot names one of
 * its files (and only when the source has a truth, open_accuracy). */
bool accuracy_not_asked(const Options &o)
{
    return !o.accuracy_asked;
}

bool with_observer(const Options &o)
{
    return o.observer_given;
}

/* An observer of Writer, which opens its file by the path alone
 * (Writer::open(path, error)), when the row's file is named. */
template <typename Writer>
bool open_file(const OutputRow &row, const Options &o, const TelemetryFeed &, OpenedOutput &opened,
               std::string &error)
{
    const std::string &path = o.*row.path;
    if (path.empty())
        return true;
    auto writer = std::make_unique<Writer>();
    if (!writer->open(path, error))
        return false;
    opened.files.push_back(path);
    opened.observer = std::move(writer);
    return true;
}

/* The ground-track picture, its file made now, empty, so that its place
 * is known to take it before the first frame. */
bool open_ground_track(const OutputRow &row, const Options &o, const TelemetryFeed &,
                       OpenedOutput &opened, std::string &error)
{
    const std::string &path = o.*row.path;
    if (path.empty())
        return true;
    auto map = std::make_unique<GroundTrackObserver>(path, o.dut1);
    if (!map->open(error))
        return false;
    opened.files.push_back(path);
    opened.observer = std::move(map);
    return true;
}

/* The accuracy report, both of its files (--accuracy and --accuracy-plot)
 * written by one observer, when asked for and the source knows the truth;
 * asked for by name without a truth, it is refused. */
bool open_accuracy(const OutputRow &, const Options &o, const TelemetryFeed &feed,
                   OpenedOutput &opened, std::string &error)
{
    if (o.accuracy.empty() && o.accuracy_plot.empty())
        return true;
    if (feed.truth() == nullptr) {
        if (!o.accuracy_asked)
            return true;
        error = std::string(o.accuracy.empty() ? "--accuracy-plot" : "--accuracy") +
                ": the telemetry source has no truth to compare with (a replay does not "
                "know where the station was; the simulation does, and --truth FILE gives any run "
                "one)";
        return false;
    }
    auto report = std::make_unique<AccuracyObserver>(feed.truth(), o.dut1);
    if (!report->open(o.accuracy, o.accuracy_plot, error))
        return false;
    for (const std::string &path : {o.accuracy, o.accuracy_plot})
        if (!path.empty())
            opened.files.push_back(path);
    opened.observer = std::move(report);
    return true;
}

/* The accuracy plot: made by the accuracy report's row (open_accuracy). */
bool made_with_accuracy_report(const OutputRow &, const Options &, const TelemetryFeed &,
                               OpenedOutput &, std::string &)
{
    return true;
}

/* The passes over the observer's place, with --observer; the file only
 * when named (without it the passes are found for the summary alone). */
bool open_passes(const OutputRow &row, const Options &o, const TelemetryFeed &,
                 OpenedOutput &opened, std::string &error)
{
    if (!o.observer_given)
        return true;
    const std::string &path = o.*row.path;
    auto passes = std::make_unique<PassObserver>(o.observer, o.dut1);
    if (!passes->open(path, error))
        return false;
    if (!path.empty())
        opened.files.push_back(path);
    opened.observer = std::move(passes);
    return true;
}

const OutputRow OUTPUT_TABLE[] = {
    {.option = "--out",
     .value_name = "FILE",
     .help = "Node values per frame (CSV)",
     .path = &Options::out,
     .out_dir_name = "frames.csv",
     .out_dir_holds = "node values per frame (CSV, values as %.17g)",
     .summary_label = "frames",
     .summary = SummaryLine::plain,
     .noun = FRAME_VALUES,
     .made = Made::alone,
     .open = open_file<FrameCsvObserver>},
    {.option = "--plot",
     .value_name = "FILE.svg",
     .help = "Ground-track picture (SVG)",
     .path = &Options::plot,
     .out_dir_name = "ground-track.svg",
     .out_dir_holds = "ground-track picture",
     .summary_label = "plot",
     .summary = SummaryLine::plain,
     .noun = GROUND_TRACK_MAP,
     .made = Made::with_others,
     .open = open_ground_track},
    {.option = "--log",
     .value_name = "FILE",
     .help = "Host log (JSON lines)",
     .path = &Options::log,
     .out_dir_name = "host-log.jsonl",
     .out_dir_holds = "host log, one JSON object per entry",
     .summary_label = "log",
     .summary = SummaryLine::plain,
     .noun = HOST_LOG,
     .made = Made::alone,
     .open = open_file<HostLogObserver>},
    {.option = "--plugin-stderr",
     .value_name = "FILE",
     .help = "Write the plug-in's standard-error lines to FILE instead of the terminal",
     .path = &Options::plugin_stderr,
     .out_dir_name = "plugin-stderr.txt",
     .out_dir_holds = "what the plug-in wrote to standard error",
     .summary_label = "stderr",
     .summary = SummaryLine::stderr_lines,
     .noun = PLUGIN_STDERR,
     .made = Made::by_the_run,
     .open = nullptr},
    {.option = "--save-telemetry",
     .value_name = "FILE",
     .help = "Write the telemetry the run used as a telemetry CSV (replayable)",
     .path = &Options::save_telemetry,
     .out_dir_name = nullptr,
     .summary_label = "telemetry",
     .summary = SummaryLine::plain,
     .noun = SAVED_TELEMETRY,
     .made = Made::alone,
     .open = open_file<SavedTelemetryObserver>},
    {.option = "--accuracy",
     .value_name = "FILE.csv",
     .help = "Displayed against true ground positions per frame (CSV); the simulation only "
             "(under --out-dir: accuracy.csv and accuracy.svg when the source has a truth)",
     .path = &Options::accuracy,
     .out_dir_name = "accuracy.csv",
     .out_dir_gives = accuracy_not_asked,
     .out_dir_holds = "displayed against true ground positions per frame, and",
     .summary_label = "accuracy",
     .summary = SummaryLine::when_measured,
     .noun = ACCURACY_REPORT,
     .made = Made::with_others,
     .open = open_accuracy},
    {.option = "--accuracy-plot",
     .value_name = "FILE.svg",
     .help = "The errors against the truth over time (SVG)",
     .path = &Options::accuracy_plot,
     .out_dir_name = "accuracy.svg",
     .out_dir_gives = accuracy_not_asked,
     .out_dir_holds = "the errors over time (when the source knows the truth:\n"
                      "the simulation; unless --accuracy or --accuracy-plot is given)",
     .summary_label = "accuracy",
     .summary = SummaryLine::when_measured,
     .noun = ACCURACY_PLOT,
     .made = Made::with_others,
     .open = made_with_accuracy_report},
    {.option = "--passes",
     .value_name = "FILE.csv",
     .help = "With --observer: the passes as CSV (under --out-dir: passes.csv)",
     .needs = "--observer",
     .path = &Options::passes,
     .out_dir_name = "passes.csv",
     .out_dir_gives = with_observer,
     .out_dir_holds = "the station's passes over --observer's place (with --observer;\n"
                      "unless --passes is given)",
     .summary_label = "passes",
     .summary = SummaryLine::plain,
     .noun = PASS_LIST,
     .made = Made::with_others,
     .open = open_passes},
};

} // namespace

std::span<const OutputRow> output_table()
{
    return OUTPUT_TABLE;
}

} // namespace tavri_run
