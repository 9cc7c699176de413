/*
 * output_table.h - the files a run can write, one row each: the option
 * that names it, its line in --help and the option it needs, its name
 * under --out-dir and when --out-dir gives it, its line in the summary,
 * the words its failures name it by, and how it is made.
 *
 * Made from the table: the output options and the list of --out-dir's
 * files in --help (and so the man page; cli/command_line.cpp), the
 * refusals of an output's option given empty or without the option it
 * needs, the --out-dir defaults, the check that no two outputs are one
 * file (cli/run_files.cpp), the summary's file lines (cli/run_summary.cpp)
 * and the creation of the observers before the first frame
 * (RunOutputs::open, run/run_outputs.cpp).
 *
 * A new output is its observer, in a file of its own (docs/architecture.md,
 * "Adding an observer"), its Options field (run_options.h) and one row at
 * the end of OUTPUT_TABLE (output_table.cpp); an observer that opens its
 * file by its path alone is made by open_file<Observer>.  Its option is
 * listed in --help after the other outputs' (OUTPUT_HELP_ORDER in
 * cli/command_line.cpp places the older ones among --out-dir, --dut1 and
 * --observer).
 */
#ifndef TAVRI_RUN_OUTPUT_TABLE_H
#define TAVRI_RUN_OUTPUT_TABLE_H

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/frame_observer.h"
#include "model/telemetry_feed.h"
#include "run_options.h"

namespace tavri_run
{

/* How the summary names the file. */
enum class SummaryLine {
    plain,         /* "  LABEL      PATH" */
    stderr_lines,  /* with the count of lines the plug-in wrote */
    when_measured, /* only when the accuracy report ran */
};

/* How a row's file is made, and when, in RunOutputs::open. */
enum class Made {
    alone,       /* by an observer that needs its path alone: made first */
    with_others, /* by an observer that needs more of the run (the truth,
                  * --observer, UT1 - UTC): made after those */
    by_the_run,  /* not by an observer: the plug-in's standard error, whose
                  * capture the run starts once the observers are made
                  * (RunOutputs::start_capture) */
};

/* What a row's open function made: the observer (null when the options
 * do not ask for one) and the plain files it created. */
struct OpenedOutput {
    std::unique_ptr<FrameObserver> observer;
    std::vector<std::string> files;
};

struct OutputRow;

/* Makes the observer the row asks for, its files created; false with the
 * reason (and nothing of it left behind). */
using OpenOutput = bool (*)(const OutputRow &row, const Options &options, const TelemetryFeed &feed,
                            OpenedOutput &opened, std::string &error);

/* A row is written with designated initializers (output_table.cpp); the
 * fields that may be left out are null then. */
struct OutputRow {
    const char *option;                               /* "--out" */
    const char *value_name;                           /* its value in --help: "FILE" */
    const char *help;                                 /* its line in --help */
    const char *needs = nullptr;                      /* the option it applies with only, or null */
    std::string Options::*path;                       /* the file, in the options */
    const char *out_dir_name = nullptr;               /* under --out-dir, or null: never there */
    bool (*out_dir_gives)(const Options &) = nullptr; /* --out-dir gives it (when not named)
                                                       * when true; null: always */
    const char *out_dir_holds = nullptr; /* what it holds, in --help's list of --out-dir's
                                          * files ('\n' begins a line of its own) */
    const char *summary_label;           /* "frames" */
    SummaryLine summary;
    const char *noun; /* what failures call it: "PATH: writing NOUN failed: ..." */
    Made made;
    OpenOutput open = nullptr; /* null when made by_the_run */
};

/* Every output, in the order of the summary's lines, of the check of
 * distinct files and of the making of each kind (Made). */
std::span<const OutputRow> output_table();

} // namespace tavri_run

#endif
