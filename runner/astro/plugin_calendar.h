/*
 * plugin_calendar.h - the span of UTC where the plug-in's calendar holds.
 *
 * The plug-in turns its clock reading into a Julian date with a formula
 * that has no century rule: it agrees with the Gregorian calendar from
 * 1900-03-01 to 2100-02-28 only.  Its GPS time starts at 1980-01-06.  A
 * run is allowed only when every frame's clock reading lies between the
 * two.
 */
#ifndef TAVRI_RUN_PLUGIN_CALENDAR_H
#define TAVRI_RUN_PLUGIN_CALENDAR_H

#include <cstdint>
#include <string>

namespace tavri_run
{

/* Unix milliseconds of 2100-03-01T00:00:00Z, the first instant the
 * calendar no longer holds. */
constexpr std::int64_t PLUGIN_CALENDAR_END_UNIX_MS = 4107542400000LL;

/* True when the clock readings of a run, from epoch_ms (Unix
 * milliseconds, from 1980-01-06 on) to epoch_ms + last_time (host
 * seconds of the last frame, truncated to milliseconds as the clock
 * does), all lie before 2100-03-01; otherwise false with the reason. */
bool run_within_plugin_calendar(std::int64_t epoch_ms, double last_time, std::string &error);

} // namespace tavri_run

#endif
