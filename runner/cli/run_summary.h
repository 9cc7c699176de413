/*
 * run_summary.h - the short report tavri-run prints after a run.
 */
#ifndef TAVRI_RUN_RUN_SUMMARY_H
#define TAVRI_RUN_RUN_SUMMARY_H

#include <string>

#include "command_line.h"
#include "run/plugin_run.h"

/* The summary text: frames, samples, warnings, ground ranges, final ground
 * position, frames per second and where the files went. source tells
 * where the telemetry came from. */
std::string run_summary(const Options &options, const std::string &source,
                        const RunStatistics &stats);

#endif
