/*
 * read_utc_clock.cpp - the computer's clock as a UTC calendar date.
 *
 * The one place of the plug-in that reads the computer's clock.  A host that
 * runs the plug-in on a clock of its own serves clock_gettime(CLOCK_REALTIME).
 * The seconds are broken down into a date here, by integer arithmetic, and
 * not by the C library's gmtime_r: on its first call that loads the time-zone
 * database (allocating and reading files) inside the host's frame loop.
 */
#include <time.h>

#include "univ_time.h"

namespace
{

/* Given: days since 1970-01-01.  Returned: year, month 1 to 12 and day of the
 * proleptic Gregorian calendar (H. Hinnant, "chrono-compatible low-level
 * date algorithms", civil_from_days). */
void civil_from_days(int64_t days, int32_t *year, int32_t *month, int32_t *day)
{
    const int64_t z = days + 719468; /* days since 0000-03-01 */
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t day_of_era = z - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_from_march = (5 * day_of_year + 2) / 153;
    *day = (int32_t)(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    *month = (int32_t)(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    *year = (int32_t)(year_of_era + era * 400 + (*month <= 2 ? 1 : 0));
}

} // namespace

/* Returned: year (e.g. 2024), month 1 to 12, day of month, hour, min and
 * whole seconds of the present UTC time, and its milliseconds (the
 * nanoseconds of the clock truncated to whole milliseconds, 0 to 999). */
void read_utc_clock(int32_t *year, int32_t *month, int32_t *day, int32_t *hour, int32_t *min,
                    int32_t *sec, int32_t *millisec)
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t days = (int64_t)now.tv_sec / 86400;
    int64_t second_of_day = (int64_t)now.tv_sec % 86400;
    if (second_of_day < 0) {
        second_of_day += 86400;
        --days;
    }
    civil_from_days(days, year, month, day);
    *hour = (int32_t)(second_of_day / 3600);
    *min = (int32_t)(second_of_day / 60 % 60);
    *sec = (int32_t)(second_of_day % 60);
    *millisec = (int32_t)(now.tv_nsec / 1000000);
}
