/*
 * univ_time.h - the time-system record UTIME and its operations.
 *
 * A UTIME record holds an input epoch with the rule for reading it, a
 * leap-second table, an optional UT1-UTC table, and the outputs derived from
 * them: Julian dates, the time of day on the UT1, UTC, TAI, TDT, A.1 and GPS
 * scales, GPS week and seconds of week, Greenwich mean sidereal time in the
 * IAU 1982 and the 1900 models, and the calendar date.
 */
#ifndef UNIV_TIME_H
#define UNIV_TIME_H

#include <stdint.h>

/* Inputs. */
typedef struct UTIME_IN {
    int32_t Time_Input; /* 0 = UT, 1 = GMT/UTC, 2 = MET after T-zero */
    int32_t year, month, day, hour, min;
    double second;
    int32_t Tz_year, Tz_month, Tz_day, Tz_hour, Tz_min; /* T-zero epoch, UTC */
    double Tz_second;
    int32_t mbd;              /* lookups and jed use whole JD + 0.5 */
    int32_t override_deltaAT; /* non-zero: keep deltaAT as stored */
    int32_t override_DUT1;    /* non-zero: keep DUT1 as stored */
    int32_t deltaAT;          /* TAI - UTC, s */
    int32_t last_deltaAT_index;
    double DUT1; /* UT1 - UTC, s */
    int32_t last_DUT1_index;
    double drjd[41];         /* MJD from which each TAI - UTC value holds */
    int32_t deltaAT_tbl[41]; /* TAI - UTC, s */
    double *DUT1_drjd;       /* MJD of the DUT1 table (caller-owned) */
    double *DUT1_tbl;        /* UT1 - UTC at those dates, s (caller-owned) */
} UTIME_IN;

/* Outputs; times of day in seconds, Julian dates in days. */
typedef struct UTIME_OUT {
    double julian_date;      /* JD of the epoch, UT1 scale */
    double julian_date_init; /* julian_date at initialization */
    double deltaT;           /* TDT - UT1, s */
    double jed;              /* Julian ephemeris date (TDT) */
    double UT1, TDT, UTC, TAI, A_1, UTC_USNO, GPST;
    double jed_init, UT1_init, TDT_init, UTC_init, TAI_init, A_1_init, UTC_USNO_init, GPST_init;
    double GMST;     /* mean sidereal time, s, not reduced to a day */
    double GMST_MID; /* GMST at the 0h within the current Julian day, s */
    int32_t GMST_HR, GMST_MIN;
    double GMST_SEC;
    int32_t GPS_week; /* modulo 1024 */
    double GPS_sow;   /* seconds of GPS week */
    int32_t num_rollovers;
    int32_t deltaTLS; /* GPS - UTC, s */
    double Tz_jdate;  /* JD of T-zero */
    double MET_sec;
    double MET_sec_init;
    double ratio;   /* sidereal / solar rate at the 0h of the day */
    double del_day; /* julian_date - julian_date_mid at initialization, days */
    double prev_time;
} UTIME_OUT;

/* Sidereal time of the 1900 model (epoch JD 2415020.0). */
typedef struct UTIME_M50_OUT {
    double GMST;
    double GMST_MID;
    int32_t GMST_HR, GMST_MIN;
    double GMST_SEC;
    double ratio;
} UTIME_M50_OUT;

typedef struct UTIME_WORK {
    double time; /* time argument of the last call, s */
} UTIME_WORK;

/* Calendar date of julian_date. */
typedef struct UTIME_DATE_OUT {
    int32_t year, month, day, hour, minute;
    double second;
} UTIME_DATE_OUT;

typedef struct UTIME {
    UTIME_IN in;
    UTIME_OUT out;
    UTIME_M50_OUT m50_out;
    UTIME_WORK work;
    UTIME_DATE_OUT date_out;
} UTIME;

/* Reads the computer's clock as a UTC calendar date with milliseconds. */
void read_utc_clock(int32_t *year, int32_t *month, int32_t *day, int32_t *hour, int32_t *min,
                    int32_t *sec, int32_t *millisec);

void S_univ_time_init(UTIME *utime);
double julian_date(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t min, double sec);
int32_t univ_time_init(UTIME *U, double *time);
int32_t univ_time(UTIME *U, double *time);
int32_t calendar_date(double jd, int32_t *year, int32_t *month, int32_t *day, int32_t *hour,
                      int32_t *min, double *sec);

/* ---- Helpers shared by univ_time_init and univ_time ------------------ */

/* Mean sidereal time at a Julian date, seconds, not reduced to one day. */
typedef struct MEAN_SIDEREAL_TIME {
    double del_day;   /* days since the 0h within the Julian day */
    double ratio;     /* sidereal / solar rate at that 0h, IAU 1982 */
    double GMST_MID;  /* GMST at that 0h, IAU 1982 */
    double GMST;      /* GMST at the date, IAU 1982 */
    double ratio_m50; /* the same three in the 1900 model */
    double GMST_MID_m50;
    double GMST_m50;
} MEAN_SIDEREAL_TIME;

void mean_sidereal_time(double jd, MEAN_SIDEREAL_TIME *st);
void mean_sidereal_time_1982(double jd, MEAN_SIDEREAL_TIME *st);
void sidereal_day_hms(double S, int32_t *hr, int32_t *min, double *sec);
void gps_week_seconds(UTIME *U);

/* ---- The frame cycle's update: univ_time without the fields no frame reads */
void univ_time_frame(UTIME *U, double time);

#endif /* UNIV_TIME_H */
