/*
 * run_summary.h - the short report tavri-run prints after a run.
 */
#ifndef TAVRI_RUN_RUN_SUMMARY_H
#define TAVRI_RUN_RUN_SUMMARY_H

#include <string>

#include "command_line.h"
#include "run/plugin_run.h"

namespace tavri_run
{

/* The summary text: frames, samples, warnings, ground ranges, final ground
 * position, frames per second and where the files went. source tells
 * where the telemetry came from. */
std::string run_summary(const Options &options, const std::string &source,
                        const RunStatistics &stats);

/* The end of a run that ran (status from run_plugin: 0, 3, 4 or 128 + a
 * signal): the summary written to standard output unless --quiet, and the
 * program's exit status.  A stopping signal that came after run_plugin
 * returned is named in the summary and decides the status as one during
 * the run does (over 0 and 4); one that comes while the summary is written
 * is said on standard error and decides it too.  The summary's writes are
 * checked as any output's: a failure is said on standard error and the
 * status is 3. */
int report_run(const Options &options, const std::string &source, RunStatistics &stats, int status);

} // namespace tavri_run

#endif
