/*
 * utc_epoch.cpp - ISO 8601 UTC instants and Unix milliseconds.
 */
#include "utc_epoch.h"

#include <cstdio>

namespace tavri_run
{

namespace
{

// Takes exactly count characters and refuses signs and spaces. On failure value may hold a partial
// number. The callers ask for at most four digits, so it cannot overflow.
bool read_digits(std::string_view text, std::size_t at, std::size_t count, unsigned &value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

bool is_leap_year(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// month must be 1 to 12, since it indexes the table.
unsigned days_in_month(unsigned year, unsigned month)
{
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

/* Inverse of days_from_civil (Howard Hinnant's civil_from_days). */
void civil_from_days(std::int64_t z, std::int64_t &year, unsigned &month, unsigned &day)
{
    // Moves day 0 to 0000-03-01. With years starting in March the leap day falls at the end of a
    // year and does not shift the other months.
    z += 719468;
    // Rounds down for negative days as well: z = -1 gives era -1, which keeps doe within 0 to
    // 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March, so January and February are 10 and 11 and belong to the next
    // calendar year. For 1970-01-01, doy is 306, mp is 10, day is 1 and month is 1.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

const char *const FORMAT_HINT = " (expected YYYY-MM-DDTHH:MM:SSZ or YYYY-MM-DDTHH:MM:SS.mmmZ)";

} // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day)
{
    // January and February count as the last months of the year before, matching the March start
    // used in civil_from_days.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool parse_utc_epoch(std::string_view text, std::int64_t &ms, std::string &error)
{
    unsigned year, month, day, hour, minute, second;
    // Each size test stands before the character it protects, and the chain stops at the first
    // mismatch, so the fields are used only after all six have been read.
    const bool layout = read_digits(text, 0, 4, year) && text.size() > 4 && text[4] == '-' &&
                        read_digits(text, 5, 2, month) && text.size() > 7 && text[7] == '-' &&
                        read_digits(text, 8, 2, day) && text.size() > 10 && text[10] == 'T' &&
                        read_digits(text, 11, 2, hour) && text.size() > 13 && text[13] == ':' &&
                        read_digits(text, 14, 2, minute) && text.size() > 16 && text[16] == ':' &&
                        read_digits(text, 17, 2, second);
    if (!layout) {
        error = "'" + std::string(text) + "' is not an ISO 8601 UTC time" + FORMAT_HINT;
        return false;
    }
    std::size_t at = 19;
    unsigned millis = 0;
    if (at < text.size() && text[at] == '.') {
        std::size_t digits = 0;
        while (at + 1 + digits < text.size() && text[at + 1 + digits] >= '0' &&
               text[at + 1 + digits] <= '9')
            ++digits;
        if (digits == 0 || digits > 3) {
            error = "'" + std::string(text) +
                    "': the seconds take one to three decimals (whole milliseconds)";
            return false;
        }
        unsigned fraction = 0;
        read_digits(text, at + 1, digits, fraction);
        // Scales by the number of digits: ".5" is 500 ms, ".25" is 250 ms and ".007" is 7 ms.
        millis = fraction * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
        at += 1 + digits;
    }
    // Exactly one character may be left, so text after the Z is refused too. The length test comes
    // first and keeps text[at] in range.
    if (at + 1 != text.size() || text[at] != 'Z') {
        error = "'" + std::string(text) + "' must end in Z (UTC)" + FORMAT_HINT;
        return false;
    }
    // Tested before the range check below, which would refuse second 60 with a less helpful
    // message.
    if (hour == 23 && minute == 59 && second == 60) {
        error = "'" + std::string(text) +
                "' is a leap second, which Unix time (the clock the plug-in reads) has no "
                "place for: give 23:59:59.999Z or the next day's 00:00:00Z";
        return false;
    }
    // The month is checked before days_in_month is called with it.
    if (year < 1980 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
        hour > 23 || minute > 59 || second > 59) {
        error = "'" + std::string(text) +
                "' is not a valid UTC time from 1980-01-06 (the start of GPS time) to 9999";
        return false;
    }
    const std::int64_t seconds =
        days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    ms = seconds * 1000 + millis;
    // The year test above still lets 1980-01-01 to 1980-01-05 through; they end here, with ms
    // already written.
    if (ms < GPS_EPOCH_UNIX_MS) {
        error =
            "'" + std::string(text) + "' lies before 1980-01-06T00:00:00Z, the start of GPS time";
        return false;
    }
    return true;
}

std::string format_utc_epoch(std::int64_t ms)
{
    // Rounds towards earlier days so that in_day is never negative: ms = -1 gives day -1 and
    // 86399999 ms, written as 1969-12-31T23:59:59.999Z.
    std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const std::int64_t in_day = ms - days * 86400000;
    std::int64_t year;
    unsigned month, day;
    civil_from_days(days, year, month, day);
    char text[96];
    std::snprintf(
        text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
        static_cast<long long>(year), month, day, static_cast<long long>(in_day / 3600000),
        static_cast<long long>(in_day / 60000 % 60), static_cast<long long>(in_day / 1000 % 60),
        static_cast<long long>(in_day % 1000));
    return text;
}

double julian_date_utc(std::int64_t ms, double plus_seconds)
{
    /* 2440587.5 is the Julian date of 1970-01-01T00:00:00. */
    const std::int64_t days = ms / 86400000;
    // For negative ms the division above rounds towards zero and this part is negative, but the
    // sum is still right. A double near 2.4 million days resolves about 40 microseconds.
    const double in_day = static_cast<double>(ms - days * 86400000) / 1000.0 + plus_seconds;
    return 2440587.5 + static_cast<double>(days) + in_day / 86400.0;
}

} // namespace tavri_run
