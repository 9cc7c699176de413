/*
 * output_table.cpp - the table of a run's output files.  A new output is
 * one row here, its Options field, its option (cli/command_line.cpp) and
 * its observer (run/run_outputs.cpp).
 */
#include "output_table.h"

namespace tavri_run
{

namespace
{

bool always(const Options &)
{
    return true;
}

/* The accuracy report: unless --accuracy or --accuracy-plot names one of
 * its files (and only when the source has a truth, run/run_outputs.cpp). */
bool accuracy_not_asked(const Options &o)
{
    return !o.accuracy_asked;
}

bool with_observer(const Options &o)
{
    return o.observer_given;
}

const OutputRow OUTPUT_TABLE[] = {
    {"--out", &Options::out, "frames.csv", always, "frames", SummaryLine::plain,
     "node values per frame (CSV, values as %.17g)", "FrameCsvObserver (outputs/)"},
    {"--plot", &Options::plot, "ground-track.svg", always, "plot", SummaryLine::plain,
     "ground-track picture", "GroundTrackObserver (map/)"},
    {"--log", &Options::log, "host-log.jsonl", always, "log", SummaryLine::plain,
     "host log, one JSON object per entry", "HostLogObserver (outputs/)"},
    {"--plugin-stderr", &Options::plugin_stderr, "plugin-stderr.txt", always, "stderr",
     SummaryLine::stderr_lines, "what the plug-in wrote to standard error",
     "StderrCapture (io/), not an observer"},
    {"--save-telemetry", &Options::save_telemetry, nullptr, always, "telemetry", SummaryLine::plain,
     "the telemetry the run used, as a telemetry CSV (replayable)",
     "SavedTelemetryObserver (outputs/)"},
    {"--accuracy", &Options::accuracy, "accuracy.csv", accuracy_not_asked, "accuracy",
     SummaryLine::when_measured, "displayed against true ground positions per frame",
     "AccuracyObserver (accuracy/)"},
    {"--accuracy-plot", &Options::accuracy_plot, "accuracy.svg", accuracy_not_asked, "accuracy",
     SummaryLine::when_measured, "the errors against the truth over time",
     "AccuracyObserver (accuracy/)"},
    {"--passes", &Options::passes, "passes.csv", with_observer, "passes", SummaryLine::plain,
     "the station's passes over --observer's place", "PassObserver (passes/)"},
};

} // namespace

std::span<const OutputRow> output_table()
{
    return OUTPUT_TABLE;
}

} // namespace tavri_run
