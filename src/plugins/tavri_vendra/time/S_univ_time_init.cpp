/*
 * S_univ_time_init.cpp - defaults of a time-system record.
 */
#include "univ_time.h"

/* Leap seconds: modified Julian date of the 0h UTC from which each value of
 * TAI - UTC holds (1972-01-01 to 2006-01-01), and the values in seconds. */
static const double LEAP_SECOND_MJD[24] = {41317.0, 41499.0, 41683.0, 42048.0, 42413.0, 42778.0,
                                           43144.0, 43509.0, 43874.0, 44239.0, 44786.0, 45151.0,
                                           45516.0, 46247.0, 47161.0, 47892.0, 48257.0, 48804.0,
                                           49169.0, 49534.0, 50083.0, 50630.0, 51179.0, 53736.0};
static const int32_t LEAP_SECOND_TAI_UTC[24] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
static const int32_t LEAP_SECOND_ROWS = 24;
static const int32_t TABLE_ROWS = 41;

/* Given: utime, a time record.  Returned: its inputs set to the defaults:
 * the present UTC epoch from the computer's clock (with milliseconds), T-zero
 * cleared, the built-in leap-second table (rows 0 to 23 used, 24 to 40
 * zero), leap seconds looked up, DUT1 overridden to 0.0.  Time_Input, the
 * DUT1 table fields and all outputs are left as they are. */
void S_univ_time_init(UTIME *utime)
{
    UTIME_IN *in = &utime->in;
    int32_t whole_seconds = 0, millisec = 0;
    read_utc_clock(&in->year, &in->month, &in->day, &in->hour, &in->min, &whole_seconds, &millisec);
    in->second = millisec / 1000.0 + whole_seconds;

    in->Tz_year = 0;
    in->Tz_month = 0;
    in->Tz_day = 0;
    in->Tz_hour = 0;
    in->Tz_min = 0;
    in->Tz_second = 0.0;

    in->mbd = 0;
    in->override_deltaAT = 0;
    in->deltaAT = 0;
    in->DUT1 = 0.0;
    in->override_DUT1 = 1;

    in->last_deltaAT_index = LEAP_SECOND_ROWS - 1;
    for (int32_t i = 0; i < TABLE_ROWS; i++) {
        in->drjd[i] = i < LEAP_SECOND_ROWS ? LEAP_SECOND_MJD[i] : 0.0;
        in->deltaAT_tbl[i] = i < LEAP_SECOND_ROWS ? LEAP_SECOND_TAI_UTC[i] : 0;
    }
}
