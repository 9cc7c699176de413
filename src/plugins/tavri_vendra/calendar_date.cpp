/*
 * calendar_date.cpp - Julian date to calendar date and time of day.
 */
#include <math.h>

#include "univ_time.h"

/* Given: jd, a Julian date.  Returned: the Gregorian calendar date (year,
 * month 1 to 12, day) and the time of day (hour, min, sec with fraction) of
 * that Julian date; always 0.  The fixed offset 1537 stands in for the
 * century correction, so the result is Gregorian from 1900-03-01 to
 * 2100-02-28 (the span of julian_date).  Meeus, Astronomical Algorithms. */
int32_t calendar_date(double jd, int32_t *year, int32_t *month, int32_t *day, int32_t *hour,
                      int32_t *min, double *sec)
{
    const double J = jd + 0.5;
    const int32_t a = (int32_t)floor(J);
    const int32_t b = a + 1537;
    const int32_t c = (int32_t)floor((b - 122.1) / 365.25);
    const int32_t d = (int32_t)floor(365.25 * c);
    const int32_t e = (int32_t)floor((b - d) / 30.6001);

    *day = b - d - (int32_t)floor(30.6001 * e);
    *month = e - 1 - 12 * (e / 14);
    *year = c - 4715 - (*month + 7) / 10;

    double whole_days = 0.0;
    const double F = modf(J, &whole_days);
    const double Hdec = 24 * F;
    *hour = (int32_t)floor(Hdec);
    const double Mdec = (Hdec - *hour) * 60;
    *min = (int32_t)floor(Mdec);
    *sec = (Mdec - *min) * 60;
    return 0;
}
