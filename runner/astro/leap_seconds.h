/*
 * leap_seconds.h - what the leap-second table gives the runner: GPS - UTC
 * for the time tags of made telemetry, and TT of an instant of Unix time.
 *
 * Unix time counts 86400 s in every day, so an instant of Unix time on a
 * day that ends in a leap second is read as the UTC clock face it shows
 * (the leap second 23:59:60 itself has no Unix time).  The table is
 * ERFA's (eraDat).
 */
#ifndef TAVRI_RUN_LEAP_SECONDS_H
#define TAVRI_RUN_LEAP_SECONDS_H

#include <cstdint>

namespace tavri_run
{

/* Given: unix_ms, a UTC instant as milliseconds of Unix time, from
 * 1980-01-06 on.  Returned: GPS - UTC in whole seconds at that instant,
 * TAI - UTC - 19 s (GPS time was TAI - 19 s at its start, 1980-01-06). */
int gps_minus_utc(std::int64_t unix_ms);

/* Given: epoch_ms, a UTC instant as milliseconds of Unix time, and
 * seconds, Unix seconds after it.  Returned: tt1 + tt2, TT as a two-part
 * Julian date, through ERFA's UTC handling (eraDtf2d, eraUtctai,
 * eraTaitt), right on days with a leap second.  Outside ERFA's calendar
 * UTC is taken as TAI. */
void terrestrial_time_of_utc(std::int64_t epoch_ms, double seconds, double &tt1, double &tt2);

} // namespace tavri_run

#endif
