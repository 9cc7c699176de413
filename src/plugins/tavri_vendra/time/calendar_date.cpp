/*
 * calendar_date.cpp - Julian date to calendar date and time of day.
 */
#include <math.h>

#include "univ_time.h"

/* (int32_t)floor(x).  Inside the int32 range the whole part is found by
 * truncation, one lower for a negative x with a fraction (the same number
 * floor gives; the sign of a zero does not survive the conversion); outside
 * it, and for not a number, by floor itself. */
static inline int32_t floor_to_int32(double x)
{
    if (x > -2147483648.0 && x < 2147483647.0) {
        const int32_t i = (int32_t)x;
        return (x < (double)i) ? i - 1 : i;
    }
    return (int32_t)floor(x);
}

/* The fractional part of x with the sign of x, as modf(x) returns it.  For
 * |x| below 2^31 the whole part w is exact and x - w is exact (both lie in
 * the same binade or w is 0), and a zero difference takes the sign of x;
 * anything else goes to modf. */
static inline double fractional_part(double x)
{
    if (x > -2147483648.0 && x < 2147483648.0) {
        const double w = (double)(int32_t)x;
        return copysign(x - w, x);
    }
    double whole = 0.0;
    return modf(x, &whole);
}

/* Given: jd, a Julian date.  Returned: the Gregorian calendar date (year,
 * month 1 to 12, day) and the time of day (hour, min, sec with fraction) of
 * that Julian date; always 0.  The fixed offset 1537 stands in for the
 * century correction, so the result is Gregorian from 1900-03-01 to
 * 2100-02-28 (the span of julian_date).  Meeus, Astronomical Algorithms. */
int32_t calendar_date(double jd, int32_t *year, int32_t *month, int32_t *day, int32_t *hour,
                      int32_t *min, double *sec)
{
    const double J = jd + 0.5;
    const int32_t a = floor_to_int32(J);
    const int32_t b = a + 1537;
    const int32_t c = floor_to_int32((b - 122.1) / 365.25);
    const int32_t d = floor_to_int32(365.25 * c);
    const int32_t e = floor_to_int32((b - d) / 30.6001);

    *day = b - d - floor_to_int32(30.6001 * e);
    *month = e - 1 - 12 * (e / 14);
    *year = c - 4715 - (*month + 7) / 10;

    const double F = fractional_part(J);
    const double Hdec = 24 * F;
    *hour = floor_to_int32(Hdec);
    const double Mdec = (Hdec - *hour) * 60;
    *min = floor_to_int32(Mdec);
    *sec = (Mdec - *min) * 60;
    return 0;
}
