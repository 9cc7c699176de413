/*
 * source_table.cpp - the table of telemetry sources.  A new source is a
 * class derived from SourceKind in its own file (*_source.cpp), its make
 * function declared here and one row below.
 */
#include "source_table.h"

namespace tavri_run
{

std::unique_ptr<SourceKind> make_live_source();
std::unique_ptr<SourceKind> make_replay_source();
std::unique_ptr<SourceKind> make_elements_source();
std::unique_ptr<SourceKind> make_ephemeris_source();
std::unique_ptr<SourceKind> make_simulation_source();

const SourceRow SOURCE_TABLE[] = {
    {"--telemetry - or --follow", [](const Options &o) { return o.telemetry == "-" || o.follow; },
     "none (--truth FILE gives one)", make_live_source},
    {"--telemetry", [](const Options &o) { return !o.telemetry.empty(); },
     "none (--truth FILE gives one)", make_replay_source},
    {"--elements", [](const Options &o) { return !o.tle.empty(); }, "the element set's SGP4 states",
     make_elements_source},
    {"--ephemeris", [](const Options &o) { return !o.ephemeris.empty(); },
     "the ephemeris, interpolated", make_ephemeris_source},
    {"", [](const Options &) { return true; }, "the simulated orbit", make_simulation_source},
};
const int SOURCE_COUNT = sizeof SOURCE_TABLE / sizeof SOURCE_TABLE[0];

const SourceRow &chosen_source(const Options &o)
{
    for (const SourceRow &row : SOURCE_TABLE)
        if (row.chosen(o))
            return row;
    return SOURCE_TABLE[SOURCE_COUNT - 1];
}

} // namespace tavri_run
