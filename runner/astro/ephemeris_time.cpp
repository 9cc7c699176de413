/*
 * ephemeris_time.cpp - CCSDS epochs on the scale of terrestrial time.
 */
#include "ephemeris_time.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>

#include "leap_seconds.h"
#include "utc_epoch.h"

namespace tavri_run
{

namespace
{

// Turns calendar epochs on five time scales into TT seconds since J2000.0, and such seconds back
// into UTC milliseconds or text. parse_ccsds_epoch checks the form and the coarse ranges of a
// text, and tt_seconds_of then converts its fields through ERFA, which decides whether the day
// exists in its month and whether a second 60 is allowed there. Instants travel as two-part Julian
// dates, a large and a small part, so that the fraction of the day keeps its precision. The way
// back goes from TT over TAI to UTC in utc_fields.
constexpr double SECONDS_PER_DAY = 86400.0;
constexpr double TAI_MINUS_GPS = 19.0; /* s, fixed since GPS time began */

struct ScaleName {
    TimeScale scale;
    const char *name;
};
const ScaleName SCALE_NAMES[] = {{TimeScale::utc, "UTC"},
                                 {TimeScale::tai, "TAI"},
                                 {TimeScale::tt, "TT"},
                                 {TimeScale::gps, "GPS"},
                                 {TimeScale::tdb, "TDB"}};

/* Reads width digits at text[at...] into value; false when one is not a
 * digit (error names its column). */
bool digits(std::string_view text, std::size_t at, int width, int &value, std::string &error)
{
    value = 0;
    for (int k = 0; k < width; ++k) {
        const std::size_t i = at + static_cast<std::size_t>(k);
        // The length is tested first, so a text that ends too early is reported at the column
        // after its end. Columns count from 1, i from 0.
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            error = "column " + std::to_string(i + 1) + ": expected a digit of the epoch";
            if (i < text.size())
                error += std::string(", found '") + text[i] + "'";
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool literal(std::string_view text, std::size_t at, char c, std::string &error)
{
    if (at < text.size() && text[at] == c)
        return true;
    error = "column " + std::to_string(at + 1) + ": expected '" + c + "' in the epoch";
    return false;
}

bool leap_year(int year)
{
    // Thus 2000 is a leap year and 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

/* Month and day of a day of the year. */
bool month_of_day(int year, int day_of_year, int &month, int &day)
{
    static const int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Takes off whole months until the rest fits. Day 60 leaves 29 after January: 29 February in
    // 2024, but 1 March in 2023, where February takes another 28.
    int left = day_of_year;
    for (int m = 0; m < 12; ++m) {
        const int length = LENGTHS[m] + (m == 1 && leap_year(year) ? 1 : 0);
        if (left <= length) {
            month = m + 1, day = left;
            // Day 0 stops in January with left = 0 and is refused here; day 366 of a common year
            // runs through all twelve months to the false below.
            return left >= 1;
        }
        left -= length;
    }
    return false;
}

/* TT of a two-part Julian date of TAI. */
double tt_seconds_of_tai(double tai1, double tai2)
{
    double tt1, tt2;
    eraTaitt(tai1, tai2, &tt1, &tt2);
    // The large parts are subtracted first, where they cancel without loss, before the small part
    // is added.
    return ((tt1 - ERFA_DJ00) + tt2) * SECONDS_PER_DAY;
}

} // namespace

bool time_scale_from_name(std::string_view name, TimeScale &scale)
{
    for (const ScaleName &s : SCALE_NAMES)
        if (name == s.name) {
            scale = s.scale;
            return true;
        }
    return false;
}

const char *time_scale_name(TimeScale scale)
{
    for (const ScaleName &s : SCALE_NAMES)
        if (s.scale == scale)
            return s.name;
    return "?";
}

bool parse_ccsds_epoch(std::string_view text, CalendarTime &time, std::string &error)
{
    if (!digits(text, 0, 4, time.year, error) || !literal(text, 4, '-', error))
        return false;
    std::size_t at = 5;
    /* YYYY-MM-DD or YYYY-DDD: the place of the 'T' tells. */
    if (text.size() > 8 && text[8] == 'T') {
        int day_of_year;
        if (!digits(text, 5, 3, day_of_year, error))
            return false;
        if (!month_of_day(time.year, day_of_year, time.month, time.day)) {
            error = "column 6: day of the year " + std::to_string(day_of_year) + " out of range";
            return false;
        }
        at = 8;
    } else {
        // In this form position 8 holds the first digit of the day, so it cannot be taken for the
        // day-of-year form above.
        if (!digits(text, 5, 2, time.month, error) || !literal(text, 7, '-', error) ||
            !digits(text, 8, 2, time.day, error))
            return false;
        at = 10;
    }
    if (!literal(text, at, 'T', error) || !digits(text, at + 1, 2, time.hour, error) ||
        !literal(text, at + 3, ':', error) || !digits(text, at + 4, 2, time.minute, error) ||
        !literal(text, at + 6, ':', error))
        return false;
    int whole;
    if (!digits(text, at + 7, 2, whole, error))
        return false;
    std::size_t i = at + 9;
    double fraction = 0.0, scale = 0.1;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t first = i;
        // Any number of decimals is read, each weighted a tenth of the one before: .25 gives 2 *
        // 0.1 + 5 * 0.01.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale *= 0.1)
            fraction += (text[i] - '0') * scale;
        // A point has to be followed by at least one digit.
        if (i == first) {
            error = "column " + std::to_string(i + 1) + ": expected a digit after '.'";
            return false;
        }
    }
    // The Z is optional and only skipped; it does not choose the scale, which the caller gives to
    // tt_seconds_of.
    if (i < text.size() && text[i] == 'Z')
        ++i;
    if (i != text.size()) {
        error =
            "column " + std::to_string(i + 1) + ": unexpected '" + text[i] + "' after the epoch";
        return false;
    }
    // Second 60 passes for the sake of leap seconds, and day 31 in any month; hour 24 does not.
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour > 23 ||
        time.minute > 59 || whole > 60) {
        error = "the date or time of day is out of range";
        return false;
    }
    time.second = whole + fraction;
    return true;
}

bool tt_seconds_of(const CalendarTime &time, TimeScale scale, double &tt_seconds)
{
    /* ERFA's "UTC" reading knows the lengths of leap-second days; the
     * other scales have days of 86400 s. */
    const char *erfa_scale = scale == TimeScale::utc ? "UTC" : "TAI";
    double d1, d2;
    /* ERFA's status 2 or 3: a second past the day's end (60 on a day
     * without a leap second). */
    const int status = eraDtf2d(erfa_scale, time.year, time.month, time.day, time.hour, time.minute,
                                time.second, &d1, &d2);
    // Status 1 is ERFA's warning of a dubious year, outside the span its leap-second table vouches
    // for, and is accepted. Negative values, such as for 31 April, are refused.
    if (status < 0 || status > 1)
        return false;
    switch (scale) {
    case TimeScale::utc: {
        double tai1, tai2;
        if (eraUtctai(d1, d2, &tai1, &tai2) < 0)
            return false;
        tt_seconds = tt_seconds_of_tai(tai1, tai2);
        return true;
    }
    // For this and the scales below d1 and d2 are still on the scale of the epoch itself; "TAI"
    // above only chose days of even length.
    case TimeScale::tai:
        tt_seconds = tt_seconds_of_tai(d1, d2);
        return true;
    case TimeScale::gps:
        // The offset goes into the small part to keep its precision. 12:00:00 GPS is 12:00:19 TAI
        // and, with TT 32.184 s ahead of TAI, 12:00:51.184 TT.
        tt_seconds = tt_seconds_of_tai(d1, d2 + TAI_MINUS_GPS / SECONDS_PER_DAY);
        return true;
    case TimeScale::tt:
        tt_seconds = ((d1 - ERFA_DJ00) + d2) * SECONDS_PER_DAY;
        return true;
    case TimeScale::tdb: {
        /* TDB - TT at the geocentre (eraDtdb with no observer): about
         * 1.7 ms at most, periodic. */
        const double dtr = eraDtdb(d1, d2, 0.0, 0.0, 0.0, 0.0);
        double tt1, tt2;
        eraTdbtt(d1, d2, dtr, &tt1, &tt2);
        tt_seconds = ((tt1 - ERFA_DJ00) + tt2) * SECONDS_PER_DAY;
        return true;
    }
    }
    return false;
}

double tt_seconds_of_utc(std::int64_t epoch_ms, double seconds)
{
    double tt1, tt2;
    terrestrial_time_of_utc(epoch_ms, seconds, tt1, tt2);
    return ((tt1 - ERFA_DJ00) + tt2) * SECONDS_PER_DAY;
}

void tt_julian_date(double tt_seconds, double &tt1, double &tt2)
{
    // Rounded down, not towards zero, so that the day fraction stays in 0 to 1 before J2000 as
    // well: -1 s gives day -1 and the fraction 86399/86400.
    const double days = std::floor(tt_seconds / SECONDS_PER_DAY);
    tt1 = ERFA_DJ00 + days;
    tt2 = (tt_seconds - days * SECONDS_PER_DAY) / SECONDS_PER_DAY;
}

namespace
{

/* The UTC calendar of a TT instant, to the millisecond (ERFA rounds). */
bool utc_fields(double tt_seconds, int ymdhmsf[4], int &year, int &month, int &day)
{
    double tt1, tt2, tai1, tai2, utc1, utc2;
    tt_julian_date(tt_seconds, tt1, tt2);
    eraTttai(tt1, tt2, &tai1, &tai2);
    // Only negative statuses are failures; the warning of a dubious year passes, as it does in
    // tt_seconds_of.
    if (eraTaiutc(tai1, tai2, &utc1, &utc2) < 0)
        return false;
    // Fills the array with hour, minute, second and milliseconds; the second is 60 within a leap
    // second.
    return eraD2dtf("UTC", 3, utc1, utc2, &year, &month, &day, ymdhmsf) >= 0;
}

} // namespace

// Takes the rounded calendar fields, counts them up to milliseconds, and checks the result by
// converting it back to TT. An instant 0.4 ms past a whole millisecond is rounded down to it,
// found too early, and moved on by one. The tolerance of 1e-7 s keeps rounding errors from causing
// a needless step.
std::int64_t utc_ms_at_or_after(double tt_seconds)
{
    int hmsf[4], year, month, day;
    // 0 is returned when ERFA cannot give a date.
    if (!utc_fields(tt_seconds, hmsf, year, month, day))
        return 0;
    const int second = hmsf[2] > 59 ? 59 : hmsf[2];
    std::int64_t ms =
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
            86400000LL +
        ((hmsf[0] * 60LL + hmsf[1]) * 60LL + second) * 1000LL + hmsf[3];
    if (hmsf[2] > 59)
        ms += 1000; /* within the leap second: its end */
    /* ERFA rounded to the nearest millisecond: step on until not before. */
    for (int k = 0; k < 3 && tt_seconds_of_utc(ms, 0.0) < tt_seconds - 1e-7; ++k)
        ++ms;
    return ms;
}

std::string utc_text_of_tt(double tt_seconds)
{
    int hmsf[4], year, month, day;
    if (!utc_fields(tt_seconds, hmsf, year, month, day))
        return "(a date ERFA cannot give)";
    char text[48];
    // Within a leap second the text shows second 60 as it is.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day,
                  hmsf[0], hmsf[1], hmsf[2], hmsf[3]);
    return text;
}

} // namespace tavri_run
