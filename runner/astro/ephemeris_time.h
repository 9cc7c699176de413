/*
 * ephemeris_time.h - the time scales of CCSDS navigation messages (UTC,
 * TAI, TT, GPS, TDB) on one continuous scale: seconds of terrestrial time
 * since J2000.0 (2000-01-01T12:00:00 TT), through ERFA (leap seconds by
 * eraDat).  At 10^9 s a double keeps about 0.1 microsecond, 1 mm along an
 * orbit.
 */
#ifndef TAVRI_RUN_EPHEMERIS_TIME_H
#define TAVRI_RUN_EPHEMERIS_TIME_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tavri_run
{

/* The time scales a message may give its epochs in. */
enum class TimeScale { utc, tai, tt, gps, tdb };

/* Given: name, a message's TIME_SYSTEM value.  Returned: scale; false when
 * the name is none of UTC, TAI, TT, GPS, TDB. */
bool time_scale_from_name(std::string_view name, TimeScale &scale);
/* The scale's name as messages write it. */
const char *time_scale_name(TimeScale scale);

/* A calendar date and time of day, as written, in some scale. */
struct CalendarTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0.0; /* with its fraction; up to 60.999... on a leap second of UTC */
};

/* Given: text, an epoch "YYYY-MM-DDThh:mm:ss[.d...][Z]" or
 * "YYYY-DDDThh:mm:ss[.d...][Z]" (day of year), CCSDS 502.0-B-3 section
 * 7.5.10.  Returned: time; false with what is wrong in error (its place
 * in the text as "column C: " when not at the start, C from 1). */
bool parse_ccsds_epoch(std::string_view text, CalendarTime &time, std::string &error);

/* Given: time in scale.  Returned: tt_seconds, TT seconds since J2000.0;
 * false when ERFA refuses the date (a year before -4799, a second of 60
 * on a day without a leap second). */
bool tt_seconds_of(const CalendarTime &time, TimeScale scale, double &tt_seconds);

/* Given: epoch_ms (UTC, Unix milliseconds) and seconds after it.
 * Returned: TT seconds since J2000.0 of that instant. */
double tt_seconds_of_utc(std::int64_t epoch_ms, double seconds);

/* Given: tt_seconds, TT seconds since J2000.0.  Returned: the first whole
 * UTC millisecond of Unix time at or after it (an instant within a leap
 * second is taken as the end of it). */
std::int64_t utc_ms_at_or_after(double tt_seconds);

/* Given: tt_seconds.  Returned: the instant as "YYYY-MM-DDThh:mm:ss.mmm"
 * in UTC, for messages. */
std::string utc_text_of_tt(double tt_seconds);

/* Given: tt_seconds.  Returned: tt1 + tt2, the two-part Julian date. */
void tt_julian_date(double tt_seconds, double &tt1, double &tt2);

} // namespace tavri_run

#endif
