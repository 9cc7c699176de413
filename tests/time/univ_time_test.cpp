/*
 * Advance of the time record by elapsed seconds.
 */
#include <gtest/gtest.h>

#include "erfa.h"
#include "time_test_util.h"

using namespace time_test;

namespace
{

class UnivTime : public ::testing::Test
{
  protected:
    void SetUp() override { quiet_host(); }
    static void advance(UTIME *U, double t) { EXPECT_EQ(univ_time(U, &t), 0); }
};

/* Elapsed time 0 right after initialization gives back the initialization
 * values, bit for bit. */
TEST_F(UnivTime, ZeroElapsedRepeatsInitialization)
{
    const UTIME init = initialized_at(2026, 5, 17, 8, 41, 12.345);
    UTIME U = init;
    advance(&U, 0.0);
    EXPECT_EQ(std::memcmp(&U, &init, sizeof U), 0);
}

/* One day later: Julian and ephemeris dates exactly 1.0 on, the calendar a
 * day on, the time scales 86400 s on and not reduced. */
TEST_F(UnivTime, OneDayLater)
{
    const UTIME init = initialized_at(2024, 2, 28, 15, 30, 0.0);
    UTIME U = init;
    advance(&U, 86400.0);
    const UTIME_OUT &o = U.out, &i = init.out;
    EXPECT_EQ(o.julian_date, i.julian_date + 1.0);
    EXPECT_EQ(o.jed, i.jed + 1.0);
    EXPECT_EQ(U.date_out.year, 2024);
    EXPECT_EQ(U.date_out.month, 2);
    EXPECT_EQ(U.date_out.day, 29);
    EXPECT_EQ(U.date_out.hour, 15);
    EXPECT_EQ(U.date_out.minute, 30);
    EXPECT_EQ(o.UT1, i.UT1_init + 86400.0);
    EXPECT_EQ(o.UTC, i.UTC_init + 86400.0);
    EXPECT_EQ(o.UTC_USNO, i.UTC_USNO_init + 86400.0);
    EXPECT_EQ(o.TAI, i.TAI_init + 86400.0);
    EXPECT_EQ(o.TDT, i.TDT_init + 86400.0);
    EXPECT_EQ(o.A_1, i.A_1_init + 86400.0);
    EXPECT_EQ(o.GPST, i.GPST_init + 86400.0);
    EXPECT_EQ(o.MET_sec, i.MET_sec_init + 86400.0);
    EXPECT_EQ(o.prev_time, 86400.0);
    EXPECT_EQ(U.work.time, 86400.0);
    /* GMST counts sidereal time without its whole days: one solar day
     * moves it on by the 236.56 s that a solar day exceeds a sidereal day
     * (IAU 1982 rate of this date; the rate's own change over the day,
     * 7e-11 s, and rounding of values near 2e6 s stay below 1e-6 s). */
    EXPECT_NEAR(o.GMST - i.GMST, 86400.0 * (i.ratio - 1.0), 1e-6);
    EXPECT_EQ(o.GPS_week, i.GPS_week);
    EXPECT_NEAR(o.GPS_sow, i.GPS_sow + 86400.0, 4.1e-5);
}

/* Fields that initialization alone writes stay as it wrote them; the
 * inputs are not touched. */
TEST_F(UnivTime, InitializationFieldsAndInputsStay)
{
    const UTIME init = initialized_at(2024, 2, 28, 15, 30, 0.0);
    UTIME U = init;
    for (double t : {-5000.0, 3600.5, 1e6}) {
        advance(&U, t);
        const UTIME_OUT &o = U.out, &i = init.out;
        EXPECT_EQ(std::memcmp(&U.in, &init.in, sizeof U.in), 0);
        EXPECT_EQ(o.deltaT, i.deltaT);
        EXPECT_EQ(o.deltaTLS, i.deltaTLS);
        EXPECT_EQ(o.GMST_MID, i.GMST_MID);
        EXPECT_EQ(o.ratio, i.ratio);
        EXPECT_EQ(o.del_day, i.del_day);
        EXPECT_EQ(o.julian_date_init, i.julian_date_init);
        EXPECT_EQ(o.UT1_init, i.UT1_init);
        EXPECT_EQ(U.m50_out.GMST_MID, init.m50_out.GMST_MID);
        EXPECT_EQ(U.m50_out.ratio, init.m50_out.ratio);
        /* A leap second between initialization and t is not applied. */
        EXPECT_EQ(o.TAI - o.UTC, U.in.deltaAT);
    }
}

/* Each call depends on t alone, not on the previous call: going forward,
 * back and forward again gives the same record. */
TEST_F(UnivTime, DependsOnlyOnElapsedTime)
{
    UTIME A = initialized_at(2025, 11, 3, 4, 5, 6.0);
    UTIME B = A;
    advance(&A, 7200.0);
    advance(&B, 123456.0);
    advance(&B, -3600.0);
    advance(&B, 7200.0);
    EXPECT_EQ(std::memcmp(&A, &B, sizeof A), 0);
}

/* A negative t moves everything back. */
TEST_F(UnivTime, NegativeElapsedTime)
{
    const UTIME init = initialized_at(2024, 1, 1, 0, 30, 0.0);
    UTIME U = init;
    advance(&U, -3600.0);
    EXPECT_EQ(U.out.julian_date, -3600.0 / 86400 + init.out.julian_date);
    EXPECT_EQ(U.out.UT1, init.out.UT1 - 3600.0);
    EXPECT_EQ(U.date_out.year, 2023);
    EXPECT_EQ(U.date_out.month, 12);
    EXPECT_EQ(U.date_out.day, 31);
    EXPECT_EQ(U.date_out.hour, 23);
    EXPECT_EQ(U.date_out.minute, 30);
}

/* Across noon UT1 the Julian day changes: GMST, measured from the new 0h,
 * steps down by 86400 s.  Each Julian date t/86400 + init is rounded to
 * 4.66e-10 day, which moves GMST by up to half of 4.66e-10 * 86636 s =
 * 2e-5 s; two of them: tolerance 5e-5 s (the mismatch of the two
 * linearizations, 1.4e-10 s, is far below).  Its hours, minutes and
 * seconds run on smoothly, and the Julian date against ERFA's GMST too.
 * At midnight nothing steps. */
TEST_F(UnivTime, AcrossNoonGmstStepsDownOneDay)
{
    struct Case {
        int h;
        double step;
    } cases[] = {{11, -86400.0}, {23, 0.0}};
    for (const Case &c : cases) {
        UTIME U = initialized_at(2026, 4, 9, c.h, 59, 59.0);
        const double t_before = 0.5, t_after = 1.5;
        advance(&U, t_before);
        const double gmst_before = U.out.GMST;
        const double hms_before = U.out.GMST_HR * 3600.0 + U.out.GMST_MIN * 60.0 + U.out.GMST_SEC;
        advance(&U, t_after);
        const double gmst_after = U.out.GMST;
        const double hms_after = U.out.GMST_HR * 3600.0 + U.out.GMST_MIN * 60.0 + U.out.GMST_SEC;
        const double sidereal_second = (t_after - t_before) * U.out.ratio;
        EXPECT_NEAR(gmst_after - gmst_before - sidereal_second, c.step, 5e-5) << c.h;
        EXPECT_NEAR(hms_after - hms_before, sidereal_second, 5e-5) << c.h;
        const double erfa_seconds = eraGmst82(U.out.julian_date, 0.0) * 86400.0 / (2.0 * M_PI);
        EXPECT_NEAR(hms_after, erfa_seconds, 1e-7) << c.h;
    }
}

/* GPS week and seconds of week follow the new date; GPST runs on without
 * reduction. */
TEST_F(UnivTime, GpsWeekRollsOver)
{
    /* Saturday 2024-01-06 23:00 UTC = 23:00:14 GPS (TAI - UTC 33 s here):
     * two hours later GPS week 2296 (248) has begun 1 h 0 m 14 s ago. */
    const UTIME init = initialized_at(2024, 1, 6, 23, 0, 0.0);
    EXPECT_EQ(init.out.GPS_week, 247);
    UTIME U = init;
    advance(&U, 7200.0);
    EXPECT_EQ(U.out.GPS_week, 248);
    EXPECT_EQ(U.out.num_rollovers, 2);
    /* g at the size of a Julian date: 4.0e-5 s per ulp (see time_init_test) */
    EXPECT_NEAR(U.out.GPS_sow, 3614.0, 4.1e-5);
    EXPECT_EQ(U.out.GPST, init.out.GPST + 7200.0);
    EXPECT_GT(U.out.GPST, 86400.0);
}

} // namespace
