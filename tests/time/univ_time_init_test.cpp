/*
 * Initialization of the time record: epoch modes, DUT1 and leap-second
 * tables, time scales, GPS week, sidereal time (against ERFA's IAU 1982
 * eraGmst82) and the messages.
 */
#include <gtest/gtest.h>

#include "erfa.h"
#include "time_test_util.h"

using namespace time_test;

namespace
{

const char *const DELTA_AT_BEYOND =
    "\nJulian date is beyond values in delta AT table.\nDelta AT is "
    "being set to the last value in the table.\n";
const char *const DELTA_AT_BEFORE = "\nJulian date is before values in delta AT table.\nDelta AT "
                                    "is being set to the first value in the table.\n";
const char *const DUT1_BEYOND = "\nJulian date is beyond values in DUT1 table.\nDUT1 is being "
                                "set to the last value in the table.\n";
const char *const DUT1_BEFORE = "\nJulian date is before values in DUT1 table.\nDUT1 is being "
                                "set to the first value in the table.\n";
const char *const TZERO_MISSING = "\nuniv_time_init: T-Zero time not input correctly.\n";

class UnivTimeInit : public ::testing::Test
{
  protected:
    void SetUp() override { quiet_host(); }
    static void init(UTIME *U, double t = 0.0) { EXPECT_EQ(univ_time_init(U, &t), 0); }
    static int count(tavri_host::Level level, const char *text)
    {
        int n = 0;
        for (const auto &e : time_log())
            n += e.level == level && e.text == text;
        return n;
    }
};

/* 2024-01-01 12:00:00 UTC with the defaults (mode 0, DUT1 0.0). */
TEST_F(UnivTimeInit, DefaultsAtNoon2024)
{
    UTIME U = initialized_at(2024, 1, 1, 12, 0, 0.0);
    const UTIME_OUT &o = U.out;
    EXPECT_EQ(o.julian_date, 2460311.0);
    EXPECT_EQ(U.in.deltaAT, 33);
    struct Field {
        const char *name;
        double got, want;
    } fields[] = {
        {"UT1", o.UT1, 43200.0},
        {"UTC", o.UTC, 43200.0},
        {"UTC_USNO", o.UTC_USNO, 43200.0},
        {"TAI", o.TAI, 43233.0},
        {"TDT", o.TDT, 43265.184},
        {"A_1", o.A_1, 43233.034},
        {"deltaT", o.deltaT, 65.184},
        {"jed", o.jed, 2460311.0 + 65.184 / 86400},
        {"del_day", o.del_day, -0.5},
        {"julian_date_init", o.julian_date_init, 2460311.0},
        {"jed_init", o.jed_init, o.jed},
        {"UT1_init", o.UT1_init, 43200.0},
        {"TAI_init", o.TAI_init, 43233.0},
        {"TDT_init", o.TDT_init, 43265.184},
        {"GPST_init", o.GPST_init, o.GPST},
        {"prev_time", o.prev_time, 0.0},
        {"work.time", U.work.time, 0.0},
    };
    for (const Field &f : fields)
        EXPECT_DOUBLE_EQ(f.got, f.want) << f.name;
    EXPECT_EQ(o.deltaTLS, 14);
    /* The Julian day began at noon: the 0h within it is 2460311.5 and the
     * IAU 1982 GMST there is the polynomial at Tu of that date. */
    const double Tu = (2460311.5 - 2451545.0) / 36525.0;
    EXPECT_NEAR(o.GMST_MID,
                24110.54841 + 8640184.812866 * Tu + 0.093104 * Tu * Tu - 6.2e-6 * Tu * Tu * Tu,
                1e-8);
    EXPECT_EQ(U.date_out.year, 2024);
    EXPECT_EQ(U.date_out.month, 1);
    EXPECT_EQ(U.date_out.day, 1);
    EXPECT_EQ(U.date_out.hour, 12);
    EXPECT_EQ(U.date_out.minute, 0);
    /* mjd 60310.5 lies after the table's last row (53736): the status. */
    const auto log = time_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, tavri_host::Level::status);
    EXPECT_EQ(log[0].text, DELTA_AT_BEYOND);
    EXPECT_GT(log[0].line, 0);
}

/* The modified Julian date of the lookups is 60310.5 exactly at 2024-01-01
 * 12:00: a leap-second row on that very date is taken silently, and one
 * just after it (the next double) is not reached. */
TEST_F(UnivTimeInit, ModifiedJulianDateOfTheLookups)
{
    struct Case {
        double row_date;
        int32_t delta_at;
        size_t messages;
    } cases[] = {{60310.5, 37, 0}, {std::nextafter(60310.5, 1e9), 33, 0}};
    for (const Case &c : cases) {
        quiet_host();
        UTIME U = defaults_at(2024, 1, 1, 12, 0, 0.0);
        U.in.last_deltaAT_index = 24;
        U.in.drjd[24] = c.row_date;
        U.in.deltaAT_tbl[24] = 37;
        init(&U);
        EXPECT_EQ(U.in.deltaAT, c.delta_at);
        EXPECT_EQ(time_log().size(), c.messages);
    }
}

/* GPS fields from the calendar: 2024-01-01 is a Monday, so 12:00 UTC is
 * 1.5 days + deltaTLS (14 s with this table) into GPS week 2295 (which
 * began 2023-12-31 0h GPS), = 247 modulo 1024 after 2 rollovers.  The
 * day count g is formed at the size of a Julian date (ulp 4.66e-10 day =
 * 4.0e-5 s) before the GPS epoch is subtracted: tolerance 4.1e-5 s.
 * At the GPS epoch 1980-01-06 0h (TAI - UTC 19 s) everything is zero. */
TEST_F(UnivTimeInit, GpsWeekAndSeconds)
{
    struct Case {
        int y, mo, d, h;
        int32_t week, rollovers;
        double sow, gpst;
    } cases[] = {
        {2024, 1, 1, 12, 247, 2, 129614.0, 43214.0},
        {1980, 1, 6, 0, 0, 0, 0.0, 0.0},
        {1999, 8, 22, 0, 0, 1, 13.0, 13.0}, /* first rollover, TAI - UTC 32 */
        {1980, 1, 12, 23, 0, 0, 6 * 86400.0 + 23 * 3600.0, 23 * 3600.0},
    };
    for (const Case &c : cases) {
        UTIME U = initialized_at(c.y, c.mo, c.d, c.h, 0, 0.0);
        EXPECT_EQ(U.out.GPS_week, c.week) << c.y;
        EXPECT_EQ(U.out.num_rollovers, c.rollovers) << c.y;
        EXPECT_NEAR(U.out.GPS_sow, c.sow, 4.1e-5) << c.y;
        EXPECT_NEAR(U.out.GPST, c.gpst, 4.1e-5) << c.y;
    }
}

/* UT1 counts from the 0h before the noon at which the Julian day began. */
TEST_F(UnivTimeInit, Ut1BeforeAndAfterNoon)
{
    struct Case {
        int h, mi;
        double s, ut1;
    } cases[] = {{0, 0, 0.0, 86400.0},  {6, 0, 0.0, 108000.0}, {11, 59, 59.0, 129599.0},
                 {12, 0, 0.0, 43200.0}, {18, 0, 0.0, 64800.0}, {23, 59, 59.0, 86399.0}};
    for (const Case &c : cases) {
        UTIME U = initialized_at(2024, 3, 15, c.h, c.mi, c.s);
        /* 2.46e6-day dates carry 4.66e-10 day = 4e-5 s of rounding. */
        EXPECT_NEAR(U.out.UT1, c.ut1, 5e-5) << c.h << ":" << c.mi;
    }
}

/* Mode 1 adds DUT1 to the UTC epoch: UT1 = UTC + DUT1, and UTC comes back
 * as the clock's time of day. */
TEST_F(UnivTimeInit, ModeOneAddsDut1)
{
    UTIME U = defaults_at(2024, 1, 1, 6, 0, 0.0);
    U.in.Time_Input = 1;
    U.in.DUT1 = 0.25;
    init(&U);
    EXPECT_EQ(U.out.julian_date, julian_date(2024, 1, 1, 6, 0, 0.0) + 0.25 / 86400);
    EXPECT_NEAR(U.out.UTC, 108000.0, 5e-5);
    EXPECT_NEAR(U.out.UT1 - U.out.UTC, 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(U.out.deltaT, 33 + 32.184 - 0.25);
}

TEST_F(UnivTimeInit, ModeTwoCountsFromTZero)
{
    UTIME U = defaults_at(0, 0, 1, 2, 30, 0.0);
    U.in.Time_Input = 2;
    U.in.Tz_year = 2000;
    U.in.Tz_month = 1;
    U.in.Tz_day = 1;
    U.in.Tz_hour = 12;
    init(&U);
    EXPECT_EQ(U.out.Tz_jdate, 2451545.0);
    EXPECT_DOUBLE_EQ(U.out.MET_sec, 95400.0);
    EXPECT_DOUBLE_EQ(U.out.MET_sec_init, 95400.0);
    EXPECT_DOUBLE_EQ(U.out.julian_date, 2451546.1041666667);
    EXPECT_EQ(count(tavri_host::Level::warning, TZERO_MISSING), 0);

    U = defaults_at(0, 0, 1, 2, 30, 0.0);
    U.in.Time_Input = 2;
    U.in.Tz_year = 2000;
    U.in.Tz_month = 1;
    U.in.Tz_day = 1;
    U.in.Tz_hour = 12;
    U.in.DUT1 = -0.5;
    init(&U);
    EXPECT_DOUBLE_EQ(U.out.julian_date, 2451546.1041666667 - 0.5 / 86400);
}

TEST_F(UnivTimeInit, ModeTwoWithoutTZeroWarnsAndGoesOn)
{
    UTIME U = defaults_at(0, 0, 1, 0, 0, 0.0);
    U.in.Time_Input = 2;
    init(&U);
    EXPECT_EQ(count(tavri_host::Level::warning, TZERO_MISSING), 1);
    EXPECT_EQ(U.out.Tz_jdate, julian_date(0, 0, 0, 0, 0, 0.0));
    EXPECT_EQ(U.out.julian_date, U.out.Tz_jdate + 1.0);
}

/* A refused mode: the formatted error, and the Julian date already in the
 * record is used without DUT1. */
TEST_F(UnivTimeInit, RefusedModeKeepsStoredJulianDate)
{
    for (int mode : {3, -1, 2147483647}) {
        quiet_host();
        UTIME U = defaults_at(2024, 1, 1, 12, 0, 0.0);
        U.in.Time_Input = mode;
        U.in.DUT1 = 0.5;
        U.out.julian_date = 2451545.25;
        init(&U);
        EXPECT_EQ(U.out.julian_date, 2451545.25);
        EXPECT_NEAR(U.out.UT1, 64800.0, 5e-5);
        const std::string text = "ERROR: univ_time.Time_Input (" + std::to_string(mode) +
                                 ") set improperly\n       0 = UT, 1 = GMT/UTC, 2 = MET\n";
        EXPECT_EQ(count(tavri_host::Level::warning, text.c_str()), 1) << mode;
        EXPECT_EQ(time_log().size(), 1u) << "only the error (no leap-second message before 2006)";
    }
}

/* Leap seconds are a step: a date exactly on a row takes that row. */
TEST_F(UnivTimeInit, LeapSecondStepsAndEnds)
{
    struct Case {
        int y, mo, d, h, mi;
        double s;
        int32_t delta_at;
        const char *message; /* status text, or null */
    } cases[] = {
        {2006, 1, 1, 0, 0, 0.0, 33, nullptr}, /* exactly on the last row */
        {2005, 12, 31, 23, 59, 59.0, 32, nullptr},
        {1999, 1, 1, 0, 0, 0.0, 32, nullptr}, /* exactly on row 22 */
        {1998, 12, 31, 12, 0, 0.0, 31, nullptr},
        {1972, 1, 1, 0, 0, 0.0, 10, nullptr}, /* exactly on the first row */
        {1971, 12, 31, 0, 0, 0.0, 10, DELTA_AT_BEFORE},
        {2006, 1, 1, 0, 0, 0.001, 33, DELTA_AT_BEYOND},
    };
    for (const Case &c : cases) {
        quiet_host();
        UTIME U = initialized_at(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(U.in.deltaAT, c.delta_at) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(time_log().size(), c.message ? 1u : 0u) << c.y;
        if (c.message) {
            EXPECT_EQ(count(tavri_host::Level::status, c.message), 1);
        }
        EXPECT_EQ(U.out.TAI - U.out.UTC, c.delta_at);
    }
}

/* The 1e-12 day margin at both ends.  Near modified Julian date 0 (the
 * formula's 1858-11-18 0h, Julian date 2400000.5) a table date can lie
 * 1e-12 or 2e-12 day away from the epoch. */
TEST_F(UnivTimeInit, LeapSecondMarginOfOneTrillionthDay)
{
    ASSERT_EQ(julian_date(1858, 11, 18, 0, 0, 0.0), 2400000.5);
    struct Case {
        double first, last;
        int32_t delta_at;
        const char *message;
    } cases[] = {
        {1e-12, 5.0, 7, nullptr},         /* 1e-12 before the first row: silent */
        {2e-12, 5.0, 7, DELTA_AT_BEFORE}, /* 2e-12 before it */
        {-5.0, -1e-12, 8, nullptr},       /* 1e-12 after the last row: silent */
        {-5.0, -2e-12, 8, DELTA_AT_BEYOND},
    };
    for (const Case &c : cases) {
        quiet_host();
        UTIME U = defaults_at(1858, 11, 18, 0, 0, 0.0);
        U.in.last_deltaAT_index = 1;
        U.in.drjd[0] = c.first;
        U.in.drjd[1] = c.last;
        U.in.deltaAT_tbl[0] = 7;
        U.in.deltaAT_tbl[1] = 8;
        init(&U);
        EXPECT_EQ(U.in.deltaAT, c.delta_at);
        EXPECT_EQ(time_log().size(), c.message ? 1u : 0u) << c.first << " " << c.last;
        if (c.message) {
            EXPECT_EQ(count(tavri_host::Level::status, c.message), 1);
        }
    }
}

TEST_F(UnivTimeInit, OverriddenDeltaAtIsKept)
{
    UTIME U = defaults_at(2024, 1, 1, 12, 0, 0.0);
    U.in.override_deltaAT = 1;
    U.in.deltaAT = 37;
    init(&U);
    EXPECT_EQ(U.in.deltaAT, 37);
    EXPECT_EQ(U.out.deltaTLS, 18);
    EXPECT_TRUE(time_log().empty());
}

/* With mbd set, the lookups and the ephemeris date use the 0h within the
 * Julian day: 2005-12-31 18:00 looks up 2006-01-01 0h. */
TEST_F(UnivTimeInit, MbdUsesTheZeroHourOfTheJulianDay)
{
    UTIME U = defaults_at(2005, 12, 31, 18, 0, 0.0);
    init(&U);
    EXPECT_EQ(U.in.deltaAT, 32);
    UTIME V = defaults_at(2005, 12, 31, 18, 0, 0.0);
    V.in.mbd = 1;
    init(&V);
    EXPECT_EQ(V.in.deltaAT, 33);
    EXPECT_EQ(V.out.jed, V.out.deltaT / 86400 + 2453736.5);
    EXPECT_EQ(V.out.julian_date, U.out.julian_date);
}

/* The DUT1 table: linear interpolation inside, end values outside. */
TEST_F(UnivTimeInit, Dut1Table)
{
    static double mjd[3] = {60300.0, 60310.0, 60320.0};
    static double dut1[3] = {0.1, 0.2, -0.1};
    struct Case {
        int y, mo, d, h;
        double dut1;
        tavri_host::Level level;
        const char *message;
    } cases[] = {
        {2024, 1, 1, 12, 0.2 + 0.5 / 10 * -0.3, tavri_host::Level::status, nullptr},
        {2023, 12, 27, 0, 0.1 + 0.5 * 0.1, tavri_host::Level::status, nullptr},
        {2023, 12, 22, 0, 0.1, tavri_host::Level::status, nullptr}, /* on the first date */
        {2024, 1, 11, 0, -0.1, tavri_host::Level::status, nullptr}, /* on the last date */
        {2023, 12, 1, 0, 0.1, tavri_host::Level::status, DUT1_BEFORE},
        {2024, 2, 1, 0, -0.1, tavri_host::Level::warning, DUT1_BEYOND},
    };
    for (const Case &c : cases) {
        quiet_host();
        UTIME U = defaults_at(c.y, c.mo, c.d, c.h, 0, 0.0);
        U.in.Time_Input = 1;
        U.in.override_DUT1 = 0;
        U.in.DUT1_drjd = mjd;
        U.in.DUT1_tbl = dut1;
        U.in.last_DUT1_index = 2;
        init(&U);
        /* mjd of a 2024 date carries 7e-12 day of rounding; the slope is at
         * most 0.03 s/day. */
        EXPECT_NEAR(U.in.DUT1, c.dut1, 1e-12) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(count(c.level, c.message ? c.message : ""), c.message ? 1 : 0);
        EXPECT_EQ(U.out.julian_date, julian_date(c.y, c.mo, c.d, c.h, 0, 0.0) + U.in.DUT1 / 86400);
        int dut1_messages = 0;
        for (const auto &e : time_log())
            dut1_messages += e.text.find("DUT1") != std::string::npos;
        EXPECT_EQ(dut1_messages, c.message ? 1 : 0);
    }
}

TEST_F(UnivTimeInit, Dut1MarginOfOneTrillionthDay)
{
    static double mjd[2], dut1[2] = {0.3, 0.4};
    struct Case {
        double first, last, dut1;
        const char *message;
    } cases[] = {
        {1e-12, 5.0, 0.3, nullptr},
        {2e-12, 5.0, 0.3, DUT1_BEFORE},
        {-5.0, -1e-12, 0.4, nullptr},
        {-5.0, -2e-12, 0.4, DUT1_BEYOND},
    };
    for (const Case &c : cases) {
        quiet_host();
        mjd[0] = c.first;
        mjd[1] = c.last;
        UTIME U = defaults_at(1858, 11, 18, 0, 0, 0.0);
        U.in.override_DUT1 = 0;
        U.in.DUT1_drjd = mjd;
        U.in.DUT1_tbl = dut1;
        U.in.last_DUT1_index = 1;
        init(&U);
        EXPECT_EQ(U.in.DUT1, c.dut1);
        int dut1_messages = 0;
        for (const auto &e : time_log())
            dut1_messages += e.text.find("DUT1") != std::string::npos;
        EXPECT_EQ(dut1_messages, c.message ? 1 : 0) << c.first << " " << c.last;
        if (c.message) {
            EXPECT_EQ(time_log().front().text, c.message);
        }
    }
}

/* GMST against ERFA's IAU 1982 eraGmst82, reduced to a day, every 13 days
 * and 5 hours from 1900 to 2100.  Both evaluate the same polynomial; the
 * plug-in linearizes it from the 0h of the Julian day with the rate
 * `ratio', which leaves 0.093104 s * (0.5 day / 36525)^2 = 1.7e-11 s.  The
 * rest is rounding of values up to 8.7e6 s (ulp 1.9e-9 s), a handful of
 * them on each side: tolerance 3e-8 s of sidereal time (2.2e-12 rad). */
TEST_F(UnivTimeInit, GmstAgreesWithErfaGmst82)
{
    double worst = 0.0;
    int n = 0;
    for (double jd = 2415080.0; jd < 2488127.0; jd += 13.0 + 5.0 / 24.0) {
        int y, m, d;
        double fd;
        ASSERT_EQ(eraJd2cal(jd, 0.0, &y, &m, &d, &fd), 0);
        const double secs = fd * 86400.0;
        const int h = (int)(secs / 3600), mi = (int)((secs - h * 3600) / 60);
        UTIME U = initialized_at(y, m, d, h, mi, secs - h * 3600 - mi * 60);
        const double erfa = eraGmst82(U.out.julian_date, 0.0);
        const double mine = std::fmod(U.out.GMST, 86400.0) * (2.0 * M_PI / 86400.0);
        worst = std::fmax(worst, std::fabs(angle_diff(mine, erfa)));
        ++n;
    }
    EXPECT_GT(n, 5000);
    EXPECT_LE(worst, 3e-8 * 2.0 * M_PI / 86400.0);
}

/* Sidereal time reduced to a day, including the 1 - f rule for negative
 * values: a negative whole number of days gives 24h. */
TEST(SiderealDayHms, ReducesToOneDay)
{
    struct Case {
        double S;
        int32_t hr, min;
        double sec;
    } cases[] = {
        {0.0, 0, 0, 0.0},       {43200.0, 12, 0, 0.0},
        {90000.0, 1, 0, 0.0},   {-21600.0, 18, 0, 0.0},
        {-86400.0, 24, 0, 0.0}, {-172800.0, 24, 0, 0.0},
        {-45.5, 23, 59, 14.5},  {8640184.0 + 30.25, 0, 3, 34.25},
    };
    for (const Case &c : cases) {
        int32_t hr, min;
        double sec;
        sidereal_day_hms(c.S, &hr, &min, &sec);
        /* h = 24 f carries a few ulp of 24 (3.6e-15 h = 1.3e-11 s), scaled
         * by 3600 into the seconds: compare the total to 1e-6 s. */
        EXPECT_NEAR(hr * 3600.0 + min * 60.0 + sec, c.hr * 3600.0 + c.min * 60.0 + c.sec, 1e-6)
            << c.S;
        if (c.S == -86400.0 || c.S == -172800.0) {
            EXPECT_EQ(hr, 24);
            EXPECT_EQ(min, 0);
            EXPECT_EQ(sec, 0.0);
        }
    }
}

/* Before 2000-03-22 GMST just after noon is negative; its hours, minutes
 * and seconds, by the 1 - f rule, agree with ERFA's reduced GMST to the
 * tolerance of GmstAgreesWithErfaGmst82 plus 1e-8 s for the splitting. */
TEST_F(UnivTimeInit, NegativeGmstHoursMinutesSeconds)
{
    for (int year : {1950, 1990, 1999}) {
        UTIME U = initialized_at(year, 6, 1, 12, 0, 1.0);
        ASSERT_LT(U.out.GMST, 0.0) << year;
        const double erfa_seconds = eraGmst82(U.out.julian_date, 0.0) * 86400.0 / (2.0 * M_PI);
        const double mine = U.out.GMST_HR * 3600.0 + U.out.GMST_MIN * 60.0 + U.out.GMST_SEC;
        EXPECT_NEAR(mine, erfa_seconds, 4e-8) << year;
        EXPECT_GE(U.out.GMST_HR, 0);
        EXPECT_LT(U.out.GMST_MIN, 60);
    }
    UTIME late = initialized_at(2000, 3, 23, 12, 0, 1.0);
    EXPECT_GT(late.out.GMST, 0.0);
}

/* The 1900 model: GMST = 23925.836 + 8640184.542 Tm + 0.0929 Tm^2 s with
 * Tm from JD 2415020.0.  Since Tm = Tu + 1 exactly, its difference from
 * the IAU 1982 value, less the 100 whole days of the epoch shift, is the
 * polynomial -0.07751 - 0.085066 Tu - 0.000204 Tu^2 + 6.2e-6 Tu^3 (the
 * FK4-FK5 equinox offset and rate).  Both models are linearized from the
 * same 0h with their own rates, so the difference is that of the
 * polynomial to second order (0.000204 s * (0.5 day / 36525)^2, nothing);
 * rounding of values near 8.6e6 s (ulp 1.9e-9 s) leaves 1e-8 s: tolerance
 * 1e-7 s.  Late in the day, so that the rate is exercised over 0.46 day. */
TEST_F(UnivTimeInit, SiderealTimeOfThe1900Model)
{
    for (int year = 1901; year < 2100; year += 7) {
        UTIME U = initialized_at(year, 7, 4, 23, 0, 0.0);
        const double Tu = (U.out.julian_date - 2451545.0) / 36525.0;
        const double expected =
            -0.07751 - 0.085066 * Tu - 0.000204 * Tu * Tu + 6.2e-6 * Tu * Tu * Tu;
        EXPECT_NEAR(U.m50_out.GMST - U.out.GMST - 8640000.0, expected, 1e-7) << year;
        int32_t hr, min;
        double sec;
        sidereal_day_hms(U.m50_out.GMST, &hr, &min, &sec);
        EXPECT_EQ(hr, U.m50_out.GMST_HR);
        EXPECT_EQ(min, U.m50_out.GMST_MIN);
        EXPECT_EQ(sec, U.m50_out.GMST_SEC);
    }
}

} // namespace
