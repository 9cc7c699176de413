/*
 * output_table.h - the files a run can write, one row each: the option
 * that names it, its name under --out-dir and when --out-dir gives it,
 * its line in the summary, what it holds and the observer that writes it.
 * The options' --out-dir defaults, the check that no two outputs are one
 * file (cli/run_files.cpp) and the summary's file lines are made from it.
 */
#ifndef TAVRI_RUN_OUTPUT_TABLE_H
#define TAVRI_RUN_OUTPUT_TABLE_H

#include <span>
#include <string>

#include "run_options.h"

namespace tavri_run
{

/* How the summary names the file. */
enum class SummaryLine {
    plain,         /* "  LABEL      PATH" */
    stderr_lines,  /* with the count of lines the plug-in wrote */
    when_measured, /* only when the accuracy report ran */
};

struct OutputRow {
    const char *option;                     /* "--out" */
    std::string Options::*path;             /* the file, in the options */
    const char *out_dir_name;               /* under --out-dir, or null: never there */
    bool (*out_dir_gives)(const Options &); /* --out-dir gives it (when not named) */
    const char *summary_label;              /* "frames" */
    SummaryLine summary;
    const char *holds;    /* what it holds */
    const char *observer; /* the observer that writes it */
};

/* Every output, in the order of the summary's lines and of the check of
 * distinct files. */
std::span<const OutputRow> output_table();

} // namespace tavri_run

#endif
