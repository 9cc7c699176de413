/*
 * Reading of the computer's UTC clock and the defaults of the time record.
 * The clock is served by test_utc_clock; no test depends on the time of day.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "erfa.h"
#include "time_test_util.h"

using namespace time_test;

namespace
{

struct ClockCase {
    std::time_t seconds;
    long nanoseconds;
    int year, month, day, hour, min, sec, millisec;
};

/* Expected calendar fields worked out independently of gmtime (Python's
 * calendar.timegm on the same dates). */
const ClockCase CLOCK_CASES[] = {
    {0, 0, 1970, 1, 1, 0, 0, 0, 0},
    {1704112496, 789000000, 2024, 1, 1, 12, 34, 56, 789},
    {1704112496, 789999999, 2024, 1, 1, 12, 34, 56, 789}, /* milliseconds truncated */
    {951868799, 999999999, 2000, 2, 29, 23, 59, 59, 999},
    {946684799, 1000000, 1999, 12, 31, 23, 59, 59, 1},
    {4107542399, 500000000, 2100, 2, 28, 23, 59, 59, 500},
    {-1, 250000000, 1969, 12, 31, 23, 59, 59, 250},
};

class ReadUtcClock : public ::testing::TestWithParam<ClockCase>
{
};

TEST_P(ReadUtcClock, BreaksTheClockDownIntoUtcFields)
{
    const ClockCase &c = GetParam();
    test_utc_clock::set(c.seconds, c.nanoseconds);
    int32_t y, mo, d, h, mi, s, ms;
    read_utc_clock(&y, &mo, &d, &h, &mi, &s, &ms);
    EXPECT_EQ(test_utc_clock::readings(), 1);
    test_utc_clock::release();
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(mo, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(h, c.hour);
    EXPECT_EQ(mi, c.min);
    EXPECT_EQ(s, c.sec);
    EXPECT_EQ(ms, c.millisec);
}

INSTANTIATE_TEST_SUITE_P(Readings, ReadUtcClock, ::testing::ValuesIn(CLOCK_CASES));

/* The date arithmetic against the C library's gmtime_r, second by second
 * around every day boundary from 1900 to 2200 (every 7th day) and at a spread
 * of times of day. */
TEST(ReadUtcClockSweep, AgreesWithGmtimeFrom1900To2200)
{
    const std::time_t first = -2208988800; /* 1900-01-01 */
    const std::time_t last = 7258118400;   /* 2200-01-01 */
    int compared = 0;
    for (std::time_t day = first; day < last; day += 7 * 86400) {
        for (std::time_t offset : {-1L, 0L, 1L, 43199L, 86399L - (day / 86400 % 997)}) {
            const std::time_t t = day + offset;
            test_utc_clock::set(t, 0);
            int32_t y, mo, d, h, mi, s, ms;
            read_utc_clock(&y, &mo, &d, &h, &mi, &s, &ms);
            test_utc_clock::release();
            struct tm ref = {};
            ASSERT_NE(gmtime_r(&t, &ref), nullptr);
            ASSERT_EQ(y, ref.tm_year + 1900) << t;
            ASSERT_EQ(mo, ref.tm_mon + 1) << t;
            ASSERT_EQ(d, ref.tm_mday) << t;
            ASSERT_EQ(h, ref.tm_hour) << t;
            ASSERT_EQ(mi, ref.tm_min) << t;
            ASSERT_EQ(s, ref.tm_sec) << t;
            ++compared;
        }
    }
    EXPECT_GT(compared, 70000);
}

TEST(FakeUtcClock, OtherClocksStillReachTheCLibrary)
{
    test_utc_clock::set(1704112496, 0);
    struct timespec mono = {};
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &mono), 0);
    EXPECT_TRUE(mono.tv_sec > 0 || mono.tv_nsec > 0);
    EXPECT_EQ(test_utc_clock::readings(), 0);
    test_utc_clock::release();
}

/* The leap-second rows: the 0h UTC date each stands for and TAI - UTC. */
struct LeapRow {
    int year, month, day;
    double mjd;
    int tai_utc;
};
const LeapRow LEAP_ROWS[24] = {
    {1972, 1, 1, 41317.0, 10}, {1972, 7, 1, 41499.0, 11}, {1973, 1, 1, 41683.0, 12},
    {1974, 1, 1, 42048.0, 13}, {1975, 1, 1, 42413.0, 14}, {1976, 1, 1, 42778.0, 15},
    {1977, 1, 1, 43144.0, 16}, {1978, 1, 1, 43509.0, 17}, {1979, 1, 1, 43874.0, 18},
    {1980, 1, 1, 44239.0, 19}, {1981, 7, 1, 44786.0, 20}, {1982, 7, 1, 45151.0, 21},
    {1983, 7, 1, 45516.0, 22}, {1985, 7, 1, 46247.0, 23}, {1988, 1, 1, 47161.0, 24},
    {1990, 1, 1, 47892.0, 25}, {1991, 1, 1, 48257.0, 26}, {1992, 7, 1, 48804.0, 27},
    {1993, 7, 1, 49169.0, 28}, {1994, 7, 1, 49534.0, 29}, {1996, 1, 1, 50083.0, 30},
    {1997, 7, 1, 50630.0, 31}, {1999, 1, 1, 51179.0, 32}, {2006, 1, 1, 53736.0, 33},
};

/* A record filled with a byte pattern, so that every field the defaults do
 * not name can be seen to keep its value. */
void fill_pattern(UTIME *U)
{
    std::memset(U, 0x5A, sizeof *U);
}

TEST(SUnivTimeInit, WritesExactlyTheDefaultInputs)
{
    UTIME actual, expected;
    fill_pattern(&actual);
    fill_pattern(&expected);
    test_utc_clock::set(1704112496, 789000000); /* 2024-01-01 12:34:56.789 UTC */
    S_univ_time_init(&actual);
    EXPECT_EQ(test_utc_clock::readings(), 1);
    test_utc_clock::release();

    UTIME_IN &in = expected.in;
    in.year = 2024;
    in.month = 1;
    in.day = 1;
    in.hour = 12;
    in.min = 34;
    in.second = 789 / 1000.0 + 56;
    in.Tz_year = in.Tz_month = in.Tz_day = in.Tz_hour = in.Tz_min = 0;
    in.Tz_second = 0.0;
    in.mbd = 0;
    in.override_deltaAT = 0;
    in.deltaAT = 0;
    in.DUT1 = 0.0;
    in.override_DUT1 = 1;
    in.last_deltaAT_index = 23;
    for (int i = 0; i < 41; i++) {
        in.drjd[i] = i < 24 ? LEAP_ROWS[i].mjd : 0.0;
        in.deltaAT_tbl[i] = i < 24 ? LEAP_ROWS[i].tai_utc : 0;
    }
    EXPECT_DOUBLE_EQ(actual.in.second, 56.789);
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << "a field outside the defaults changed, or a default is wrong";
}

TEST(SUnivTimeInit, SecondCallKeepsModeTablePointersAndOutputs)
{
    static double dut1_mjd[2] = {60000.0, 60400.0}, dut1_val[2] = {0.1, -0.1};
    UTIME U;
    std::memset(&U, 0, sizeof U);
    test_utc_clock::set(1704112496, 0);
    S_univ_time_init(&U);
    U.in.Time_Input = 1;
    U.in.DUT1_drjd = dut1_mjd;
    U.in.DUT1_tbl = dut1_val;
    U.in.last_DUT1_index = 1;
    quiet_host();
    double t0 = 0.0;
    univ_time_init(&U, &t0);
    const UTIME before = U;

    test_utc_clock::set(1800000000, 0);
    S_univ_time_init(&U);
    test_utc_clock::release();
    EXPECT_EQ(U.in.Time_Input, 1);
    EXPECT_EQ(U.in.DUT1_drjd, dut1_mjd);
    EXPECT_EQ(U.in.DUT1_tbl, dut1_val);
    EXPECT_EQ(U.in.last_DUT1_index, 1);
    EXPECT_EQ(std::memcmp(&U.out, &before.out, sizeof U.out), 0);
    EXPECT_EQ(std::memcmp(&U.m50_out, &before.m50_out, sizeof U.m50_out), 0);
    EXPECT_EQ(std::memcmp(&U.work, &before.work, sizeof U.work), 0);
    EXPECT_EQ(std::memcmp(&U.date_out, &before.date_out, sizeof U.date_out), 0);
    EXPECT_EQ(U.in.year, 2027); /* 1800000000 s = 2027-01-15 08:00:00 UTC */
    EXPECT_EQ(U.in.deltaAT, 0); /* cleared again until the next lookup */
}

/* The built-in table against ERFA: each date's modified Julian date
 * (eraCal2jd) is the row's drjd exactly, and ERFA's own leap-second table
 * (eraDat) gives the row's TAI - UTC on that day and the previous row's on
 * the day before. */
TEST(SUnivTimeInit, LeapSecondTableAgreesWithErfa)
{
    UTIME U = defaults_at(2024, 1, 1, 0, 0, 0.0);
    for (int i = 0; i < 24; i++) {
        const LeapRow &r = LEAP_ROWS[i];
        double djm0, djm, dat;
        ASSERT_EQ(eraCal2jd(r.year, r.month, r.day, &djm0, &djm), 0);
        EXPECT_EQ(U.in.drjd[i], djm) << "row " << i;
        ASSERT_EQ(eraDat(r.year, r.month, r.day, 0.0, &dat), 0);
        EXPECT_EQ(U.in.deltaAT_tbl[i], (int)dat) << "row " << i;
        if (i > 0) {
            int y, m, d;
            double fd;
            ASSERT_EQ(eraJd2cal(djm0, djm - 1.0, &y, &m, &d, &fd), 0);
            ASSERT_EQ(eraDat(y, m, d, 0.0, &dat), 0);
            EXPECT_EQ(U.in.deltaAT_tbl[i - 1], (int)dat) << "day before row " << i;
        }
    }
}

/* Only read_utc_clock reads the clock: initialization, update and the Earth
 * orientation take their time from the record. */
TEST(SUnivTimeInit, NothingElseReadsTheClock)
{
    quiet_host();
    UTIME U = defaults_at(2024, 1, 1, 12, 0, 0.0);
    RNP R = default_rnp();
    test_utc_clock::set(1704112496, 0);
    double t = 0.0;
    univ_time_init(&U, &t);
    rnp_J2000_init(&R, &U, &t);
    t = 10.0;
    univ_time(&U, &t);
    np_J2000(&R, &U, &t);
    calendar_date(2451545.0, &U.date_out.year, &U.date_out.month, &U.date_out.day, &U.date_out.hour,
                  &U.date_out.minute, &U.date_out.second);
    EXPECT_EQ(test_utc_clock::readings(), 0);
    test_utc_clock::release();
    EXPECT_EQ(U.out.julian_date, 10.0 / 86400 + 2460311.0); /* from the epoch given */
}

} // namespace
