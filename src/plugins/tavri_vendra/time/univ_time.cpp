/*
 * univ_time.cpp - advance of an initialized time-system record, in full and
 * in the frame cycle's form.
 */
#include "univ_time.h"

/* The part of both forms: Julian date and ephemeris date, every time scale
 * advanced by t, the time argument, and the IAU 1982 mean sidereal time. */
static void advance_time_scales(UTIME *U, double t)
{
    UTIME_OUT *out = &U->out;
    out->julian_date = t / 86400 + out->julian_date_init;
    out->jed = t / 86400 + out->jed_init;

    out->UT1 = out->UT1_init + t;
    out->UTC = out->UTC_init + t;
    out->UTC_USNO = out->UTC_USNO_init + t;
    out->TAI = out->TAI_init + t;
    out->TDT = out->TDT_init + t;
    out->A_1 = out->A_1_init + t;
    out->MET_sec = out->MET_sec_init + t;
    U->work.time = t;
    out->GPST = out->GPST_init + t;
    out->prev_time = t;
}

/* Given: U, a record initialized by univ_time_init; time, seconds elapsed
 * since the initialization epoch (any sign).  Returned: the Julian date and
 * ephemeris date, the calendar date, every time scale advanced by the
 * elapsed seconds (not reduced to one day), GPS week and seconds of week,
 * and Greenwich mean sidereal time in both models at the new date; always
 * 0.  TAI - UTC, DUT1 and the start values stay those of initialization. */
int32_t univ_time(UTIME *U, double *time)
{
    UTIME_OUT *out = &U->out;
    const double t = *time;

    advance_time_scales(U, t);
    calendar_date(out->julian_date, &U->date_out.year, &U->date_out.month, &U->date_out.day,
                  &U->date_out.hour, &U->date_out.minute, &U->date_out.second);
    gps_week_seconds(U);

    MEAN_SIDEREAL_TIME st;
    mean_sidereal_time(out->julian_date, &st);
    out->GMST = st.GMST;
    U->m50_out.GMST = st.GMST_m50;
    sidereal_day_hms(out->GMST, &out->GMST_HR, &out->GMST_MIN, &out->GMST_SEC);
    sidereal_day_hms(U->m50_out.GMST, &U->m50_out.GMST_HR, &U->m50_out.GMST_MIN,
                     &U->m50_out.GMST_SEC);
    return 0;
}

/* Given and returned: as univ_time, for the frame cycle, whose Earth
 * orientation reads jed and GMST: the calendar date, the GPS week, seconds
 * of week and rollovers, the 1900-model sidereal time and the hours,
 * minutes and seconds of both sidereal times are not brought up to date
 * (they keep the values of the last univ_time or univ_time_init).  Every
 * field written is the same bit for bit as univ_time writes it. */
void univ_time_frame(UTIME *U, double time)
{
    advance_time_scales(U, time);
    MEAN_SIDEREAL_TIME st;
    mean_sidereal_time_1982(U->out.julian_date, &st);
    U->out.GMST = st.GMST;
}
