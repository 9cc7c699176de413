/*
 * univ_time_init.cpp - initialization of a time-system record at its input
 * epoch, and the calendar date to Julian date conversion.
 */
#include <math.h>
#include <stdio.h>

#include "tavri.h"
#include "univ_time.h"

#define UNIV_TIME_SOURCE "univ_time_init"

/* Given: a calendar date (year, month 1 to 12, day) and time of day (hour,
 * min, sec with fraction).  Returned: its Julian date.  Integer arithmetic
 * without the century rule: Gregorian from 1900-03-01 to 2100-02-28.
 * Vallado, Fundamentals of Astrodynamics, algorithm "JDay". */
double julian_date(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t min, double sec)
{
    const int32_t n = 367 * year + (-7 * (year + (month + 9) / 12)) / 4 + (275 * month) / 9 + day;
    return (double)n + 1721014.0 + ((hour - 12) * 3600.0 + min * 60.0 + sec) / 86400.0;
}

/* Given: S, a sidereal time in seconds, not reduced to one day (may be
 * negative).  Returned: hours, minutes and seconds of S reduced to one day;
 * a negative S counts back from 24h, so a negative whole number of days
 * gives 24h 0m 0s. */
void sidereal_day_hms(double S, int32_t *hr, int32_t *min, double *sec)
{
    double f;
    if (S >= 0.0) {
        const double days = S / 86400;
        f = days - (int32_t)days;
    } else {
        const double u = -S / 86400;
        f = 1 - (u - (int32_t)u);
    }
    const double h = 24 * f;
    *hr = (int32_t)h;
    const double m = (h - *hr) * 60;
    *min = (int32_t)m;
    *sec = (m - *min) * 60;
}

/* Given: mjd, a modified Julian date; the table X (dates), Y (values), n
 * the last row used.  Returned: Y linearly interpolated at mjd, or the end
 * value outside the table; *beyond / *before set when mjd lies more than
 * 1e-12 day after the last / before the first date. */
static double interpolate_dut1(double mjd, const double *X, const double *Y, int32_t n, int *beyond,
                               int *before)
{
    *beyond = 0;
    *before = 0;
    if (mjd >= X[n]) {
        *beyond = mjd > X[n] + 1e-12;
        return Y[n];
    }
    if (mjd <= X[0]) {
        *before = mjd < X[0] - 1e-12;
        return Y[0];
    }
    int32_t i = 0;
    while (i < n - 1 && !(X[i + 1] > mjd))
        i++;
    return (mjd - X[i]) / (X[i + 1] - X[i]) * (Y[i + 1] - Y[i]) + Y[i];
}

/* Given: in, the inputs with the leap-second table; mjd, a modified Julian
 * date.  Returned: TAI - UTC in whole seconds valid at mjd (a step: a date
 * exactly on a row takes that row), or the end value outside the table;
 * *beyond / *before as for interpolate_dut1. */
static int32_t lookup_delta_at(const UTIME_IN *in, double mjd, int *beyond, int *before)
{
    const int32_t n = in->last_deltaAT_index;
    *beyond = 0;
    *before = 0;
    if (mjd >= in->drjd[n]) {
        *beyond = mjd > in->drjd[n] + 1e-12;
        return in->deltaAT_tbl[n];
    }
    if (mjd <= in->drjd[0]) {
        *before = mjd < in->drjd[0] - 1e-12;
        return in->deltaAT_tbl[0];
    }
    int32_t i = 0;
    while (i < n - 1 && !(in->drjd[i + 1] > mjd))
        i++;
    return in->deltaAT_tbl[i];
}

/* Given: U with its inputs.  Returned: U->out.julian_date of the epoch by
 * the rule of Time_Input, before DUT1 is added (refused modes keep the
 * stored value), and Tz_jdate, MET_sec in mode 2. */
static void epoch_julian_date(UTIME *U)
{
    const UTIME_IN *in = &U->in;
    UTIME_OUT *out = &U->out;
    switch (in->Time_Input) {
    case 0:
    case 1:
        out->julian_date = julian_date(in->year, in->month, in->day, in->hour, in->min, in->second);
        break;
    case 2: {
        if (in->Tz_year == 0)
            TVF_LogWarningF("\nuniv_time_init: T-Zero time not input correctly.\n",
                            UNIV_TIME_SOURCE, __LINE__);
        out->Tz_jdate = julian_date(in->Tz_year, in->Tz_month, in->Tz_day, in->Tz_hour, in->Tz_min,
                                    in->Tz_second);
        const double elapsed =
            ((in->min / 1440.0 + in->second / 86400.0) + in->hour / 24.0) + in->day;
        out->julian_date = out->Tz_jdate + elapsed;
        out->MET_sec = elapsed * 86400;
        break;
    }
    default: {
        char message[200];
        snprintf(message, sizeof message,
                 "ERROR: univ_time.Time_Input (%d) set improperly\n       0 = UT, 1 = GMT/UTC, 2 = "
                 "MET\n",
                 in->Time_Input);
        TVF_LogWarningF(message, UNIV_TIME_SOURCE, __LINE__);
        break;
    }
    }
}

/* Julian date used for the table lookups and the ephemeris date. */
static double lookup_julian_date(const UTIME *U)
{
    const double jd = U->out.julian_date;
    return U->in.mbd == 0 ? jd : (int32_t)jd + 0.5;
}

/* Given: U with DUT1, deltaTLS and julian_date set.  Returned: GPS week
 * (modulo 1024), number of 1024-week rollovers and seconds of week.  GPS
 * time counts from 1980-01-06 0h and runs deltaTLS seconds ahead of UTC. */
void gps_week_seconds(UTIME *U)
{
    UTIME_OUT *out = &U->out;
    const double g = out->julian_date - U->in.DUT1 / 86400 + out->deltaTLS / 86400.0 - 2444244.5;
    const int32_t week = (int32_t)(g / 7.0);
    out->GPS_sow = (g - 7 * week) * 86400;
    out->GPS_week = week % 1024; /* the value (int32_t)fmod(week, 1024.0) gives */
    out->num_rollovers = week / 1024;
}

/* Given: jd, a Julian date on the UT1 scale.  Returned: in st, the day
 * fraction since the 0h within the Julian day of jd (-0.5 to 0.5), and for
 * the IAU 1982 model the sidereal/solar rate at that 0h and the mean
 * sidereal time there and at jd, seconds, not reduced to one day; the 1900
 * model's fields are not written.  Aoki et al. 1982. */
void mean_sidereal_time_1982(double jd, MEAN_SIDEREAL_TIME *st)
{
    const double jdate_mid = (int32_t)jd + 0.5;
    st->del_day = jd - jdate_mid;

    const double Tu = (jdate_mid - 2451545.0) / 36525.0;
    const double Tu2 = Tu * Tu, Tu3 = Tu2 * Tu;
    st->ratio = 5.9006e-11 * Tu + 1.002737909350795 - 5.9e-15 * Tu2;
    st->GMST_MID = 8640184.812866 * Tu + 24110.54841 + 0.093104 * Tu2 - 6.2e-6 * Tu3;
    st->GMST = st->ratio * st->del_day * 86400 + st->GMST_MID;
}

/* Given: jd, a Julian date on the UT1 scale.  Returned: in st, as
 * mean_sidereal_time_1982, and the same three quantities in the 1900 model
 * (epoch JD 2415020.0).  Explanatory Supplement to the Astronomical
 * Almanac. */
void mean_sidereal_time(double jd, MEAN_SIDEREAL_TIME *st)
{
    mean_sidereal_time_1982(jd, st);
    const double jdate_mid = (int32_t)jd + 0.5;
    const double Tm = (jdate_mid - 2415020.0) / 36525.0;
    st->ratio_m50 = ((0.1858 * Tm + 8640184.542) / 36525 + 86400) / 86400;
    st->GMST_MID_m50 = 0.0929 * (Tm * Tm) + (8640184.542 * Tm + 23925.836);
    st->GMST_m50 = st->del_day * st->ratio_m50 * 86400 + st->GMST_MID_m50;
}

/* Given: U, a time record with its inputs (see S_univ_time_init); time, the
 * caller's elapsed-time reading at this epoch, s (normally 0.0).
 * Returned: every output of U at the epoch: Julian date (UT1), DUT1 and
 * TAI - UTC from their tables unless overridden, the time of day on the
 * UT1, UTC, TAI, TDT, A.1 and GPS scales, the Julian ephemeris date, GPS
 * week, Greenwich mean sidereal time in two models, the calendar date and
 * the start values that univ_time advances from; always 0.  Problems are
 * logged and processing goes on with a fallback. */
int32_t univ_time_init(UTIME *U, double *time)
{
    UTIME_IN *in = &U->in;
    UTIME_OUT *out = &U->out;

    epoch_julian_date(U);
    double j_date = lookup_julian_date(U);
    double mjd = j_date - 2400000.5;

    if (in->override_DUT1 == 0) {
        int beyond, before;
        in->DUT1 = interpolate_dut1(mjd, in->DUT1_drjd, in->DUT1_tbl, in->last_DUT1_index, &beyond,
                                    &before);
        if (beyond)
            TVF_LogWarningF("\nJulian date is beyond values in DUT1 table.\nDUT1 is being set to "
                            "the last value in the table.\n",
                            UNIV_TIME_SOURCE, __LINE__);
        if (before)
            TVF_LogStatusF("\nJulian date is before values in DUT1 table.\nDUT1 is being set to "
                           "the first value in the table.\n",
                           UNIV_TIME_SOURCE, __LINE__);
    }
    if (in->Time_Input == 1 || in->Time_Input == 2) {
        out->julian_date = out->julian_date + in->DUT1 / 86400;
        j_date = lookup_julian_date(U);
        mjd = j_date - 2400000.5;
    }

    calendar_date(out->julian_date, &U->date_out.year, &U->date_out.month, &U->date_out.day,
                  &U->date_out.hour, &U->date_out.minute, &U->date_out.second);
    U->work.time = *time;
    out->UT1 = (out->julian_date - (int32_t)out->julian_date + 0.5) * 86400;

    if (in->override_deltaAT == 0) {
        int beyond, before;
        in->deltaAT = lookup_delta_at(in, mjd, &beyond, &before);
        if (beyond)
            TVF_LogStatusF("\nJulian date is beyond values in delta AT table.\nDelta AT is being "
                           "set to the last value in the table.\n",
                           UNIV_TIME_SOURCE, __LINE__);
        if (before)
            TVF_LogStatusF("\nJulian date is before values in delta AT table.\nDelta AT is being "
                           "set to the first value in the table.\n",
                           UNIV_TIME_SOURCE, __LINE__);
    }

    out->UTC = out->UT1 - in->DUT1;
    out->UTC_USNO = out->UTC;
    out->deltaTLS = in->deltaAT - 19;
    out->TAI = in->deltaAT + out->UTC;
    out->TDT = 32.184 + out->TAI;
    out->A_1 = out->TAI + 0.034;
    out->deltaT = (in->deltaAT + 32.184) - in->DUT1;
    out->jed = out->deltaT / 86400 + j_date;

    gps_week_seconds(U);
    out->GPST = fmod(out->GPS_sow, 86400.0);

    out->julian_date_init = out->julian_date;
    out->jed_init = out->jed;
    out->UT1_init = out->UT1;
    out->GPST_init = out->GPST;
    out->UTC_init = out->UTC;
    out->UTC_USNO_init = out->UTC_USNO;
    out->TAI_init = out->TAI;
    out->TDT_init = out->TDT;
    out->A_1_init = out->A_1;
    out->MET_sec_init = out->MET_sec;

    MEAN_SIDEREAL_TIME st;
    mean_sidereal_time(out->julian_date, &st);
    out->del_day = st.del_day;
    out->ratio = st.ratio;
    out->GMST_MID = st.GMST_MID;
    out->GMST = st.GMST;
    U->m50_out.ratio = st.ratio_m50;
    U->m50_out.GMST_MID = st.GMST_MID_m50;
    U->m50_out.GMST = st.GMST_m50;
    sidereal_day_hms(out->GMST, &out->GMST_HR, &out->GMST_MIN, &out->GMST_SEC);
    sidereal_day_hms(U->m50_out.GMST, &U->m50_out.GMST_HR, &U->m50_out.GMST_MIN,
                     &U->m50_out.GMST_SEC);

    out->prev_time = *time;
    return 0;
}
