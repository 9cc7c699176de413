/*
 * read_utc_clock.cpp - the computer's clock as a UTC calendar date.
 *
 * The one place of the plug-in that reads the computer's clock.  A host that
 * runs the plug-in on a clock of its own serves clock_gettime(CLOCK_REALTIME).
 */
#include <time.h>

#include "univ_time.h"

/* Returned: year (e.g. 2024), month 1 to 12, day of month, hour, min and
 * whole seconds of the present UTC time, and its milliseconds (the
 * nanoseconds of the clock truncated to whole milliseconds, 0 to 999). */
void read_utc_clock(int32_t *year, int32_t *month, int32_t *day, int32_t *hour, int32_t *min,
                    int32_t *sec, int32_t *millisec)
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t whole_seconds = now.tv_sec;
    struct tm utc = {};
    gmtime_r(&whole_seconds, &utc);
    *year = utc.tm_year + 1900;
    *month = utc.tm_mon + 1;
    *day = utc.tm_mday;
    *hour = utc.tm_hour;
    *min = utc.tm_min;
    *sec = utc.tm_sec;
    *millisec = (int32_t)(now.tv_nsec / 1000000);
}
