/*
 * source_table.h - the telemetry sources a run can take, one row each:
 * the option that asks for it, what truth it knows, and the kind that
 * opens it (source_kind.h).
 */
#ifndef TAVRI_RUN_SOURCE_TABLE_H
#define TAVRI_RUN_SOURCE_TABLE_H

#include <memory>

#include "run_options.h"
#include "source_kind.h"

namespace tavri_run
{

struct SourceRow {
    const char *option;                    /* the option that asks for it ("" for the default) */
    bool (*chosen)(const Options &);       /* the options ask for this source */
    const char *truth;                     /* what truth the accuracy report has without --truth */
    std::unique_ptr<SourceKind> (*make)(); /* the kind, not yet opened */
};

/* Every source, in the order they are looked at; the first whose chosen
 * is true is the run's (the last row, the simulation, is chosen always). */
extern const SourceRow SOURCE_TABLE[];
extern const int SOURCE_COUNT;

/* The row of the source the options ask for. */
const SourceRow &chosen_source(const Options &options);

} // namespace tavri_run

#endif
