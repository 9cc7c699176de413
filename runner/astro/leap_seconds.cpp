/*
 * leap_seconds.cpp - GPS - UTC and TT of Unix time from ERFA's table of
 * leap seconds.
 */
#include "leap_seconds.h"

#include <cmath>

#include <erfa.h>

namespace tavri_run
{

namespace
{

constexpr double UNIX_EPOCH_JD = 2440587.5;
/* TAI - GPS, fixed since GPS time began at 1980-01-06 (TAI - UTC was 19 s). */
constexpr int TAI_MINUS_GPS = 19;

/* Given: days, whole days of Unix time.  Returned: the Gregorian date. */
void unix_day_date(double days, int &year, int &month, int &day)
{
    double fraction;
    eraJd2cal(UNIX_EPOCH_JD, days, &year, &month, &day, &fraction);
}

} // namespace

int gps_minus_utc(std::int64_t unix_ms)
{
    std::int64_t days = unix_ms / 86400000, in_day = unix_ms % 86400000;
    if (in_day < 0)
        in_day += 86400000, --days;
    int year, month, day;
    unix_day_date(static_cast<double>(days), year, month, day);
    double tai_minus_utc;
    if (eraDat(year, month, day, static_cast<double>(in_day) / 86400000.0, &tai_minus_utc) < 0)
        return 0; /* before the table: the start of GPS time */
    return static_cast<int>(std::lround(tai_minus_utc)) - TAI_MINUS_GPS;
}

void terrestrial_time_of_utc(std::int64_t epoch_ms, double seconds, double &tt1, double &tt2)
{
    /* Whole days apart from the time of day, so that the seconds keep
     * their precision; the clock face of that day for ERFA. */
    std::int64_t days = epoch_ms / 86400000, in_day_ms = epoch_ms % 86400000;
    if (in_day_ms < 0)
        in_day_ms += 86400000, --days;
    double in_day = static_cast<double>(in_day_ms) / 1000.0 + seconds;
    const double more_days = std::floor(in_day / 86400.0);
    in_day -= more_days * 86400.0;
    const double day_number = static_cast<double>(days) + more_days;
    const double hour = std::floor(in_day / 3600.0);
    const double minute = std::floor((in_day - hour * 3600.0) / 60.0);
    const double second = in_day - hour * 3600.0 - minute * 60.0;
    int year, month, day;
    unix_day_date(day_number, year, month, day);
    double utc1, utc2, tai1, tai2;
    if (eraDtf2d("UTC", year, month, day, static_cast<int>(hour), static_cast<int>(minute), second,
                 &utc1, &utc2) < 0 ||
        eraUtctai(utc1, utc2, &tai1, &tai2) < 0) {
        /* Outside ERFA's calendar: UTC taken as TAI. */
        tai1 = UNIX_EPOCH_JD + day_number, tai2 = in_day / 86400.0;
    }
    eraTaitt(tai1, tai2, &tt1, &tt2);
}

} // namespace tavri_run
