/*
 * command_line.h - reading the options of tavri-run from its command line.
 */
#ifndef TAVRI_RUN_COMMAND_LINE_H
#define TAVRI_RUN_COMMAND_LINE_H

#include <string>

#include "run_options.h"

namespace tavri_run
{

enum class CommandLine { run, done, usage_error };

/* Reads argv into options.  run: go on; done: --help or --version, whose
 * text is in message; usage_error: message says why. */
CommandLine parse_command_line(int argc, const char *const *argv, Options &options,
                               std::string &message);

/* Program version text. */
const char *runner_version();

} // namespace tavri_run

#endif
