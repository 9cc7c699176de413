/*
 * utc_epoch.h - UTC instants as whole milliseconds of Unix time, read from
 * and written as ISO 8601 texts ("2019-12-09T18:00:00Z",
 * "2019-12-09T18:00:00.250Z").
 */
#ifndef TAVRI_RUN_UTC_EPOCH_H
#define TAVRI_RUN_UTC_EPOCH_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tavri_run
{

/* Days from 1970-01-01 to the given proleptic Gregorian date (negative
 * before it).  Howard Hinnant's days_from_civil algorithm. */
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

/* Reads "YYYY-MM-DDTHH:MM:SS[.f[f[f]]]Z" (UTC, at most millisecond
 * precision, years 1980 to 9999) into milliseconds since
 * 1970-01-01T00:00:00Z.  Returns false with a reason in error. */
bool parse_utc_epoch(std::string_view text, std::int64_t &ms, std::string &error);

/* Writes ms (milliseconds of Unix time) as "YYYY-MM-DDTHH:MM:SS.mmmZ". */
std::string format_utc_epoch(std::int64_t ms);

/* Julian date (UTC) of ms, plus an offset in seconds. */
double julian_date_utc(std::int64_t ms, double plus_seconds);

/* Milliseconds of Unix time at 1980-01-06T00:00:00Z, the start of GPS time. */
constexpr std::int64_t GPS_EPOCH_UNIX_MS = 315964800000LL;

} // namespace tavri_run

#endif
