/*
 * plugin_calendar.cpp - a run's clock readings against the plug-in's
 * calendar.
 */
#include "plugin_calendar.h"

#include <cmath>
#include <cstdio>

#include "utc_epoch.h"

namespace tavri_run
{

namespace
{
const char *const WHY = "the plug-in's calendar (a Julian-date formula without the century "
                        "rule) holds only from 1900-03-01 to 2100-02-28";
}

bool run_within_plugin_calendar(std::int64_t epoch_ms, double last_time, std::string &error)
{
    if (epoch_ms >= PLUGIN_CALENDAR_END_UNIX_MS) {
        error = "--epoch " + format_utc_epoch(epoch_ms) + " lies after 2100-02-28: " + WHY;
        return false;
    }
    /* In double first: a span far beyond the calendar must not overflow. */
    const double room_ms = static_cast<double>(PLUGIN_CALENDAR_END_UNIX_MS - epoch_ms);
    if (std::floor(last_time * 1000.0) < room_ms)
        return true;
    char span[64];
    std::snprintf(span, sizeof span, "%.17g", last_time);
    error = "the run would pass 2100-02-28T23:59:59.999Z (epoch " + format_utc_epoch(epoch_ms) +
            ", last frame at " + span + " s of host time): " + WHY +
            "; give an earlier --epoch or fewer frames";
    return false;
}

} // namespace tavri_run
