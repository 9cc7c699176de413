/*
 * The calendar conversion and the GPS week against their straightforward
 * evaluation written here (floor, modf and fmod from the library): the
 * plug-in finds whole parts by truncation inside the int32 range and the
 * week modulo 1024 by integer remainder; every output must be the same, the
 * seconds bit for bit (signed zeros included), over dates spread through
 * 1900-2100, far dates of either sign, whole and half days, and the edges
 * of the fast roads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "univ_time.h"

namespace
{

/* Straightforward calendar_date. */
void ref_calendar_date(double jd, int32_t *year, int32_t *month, int32_t *day, int32_t *hour,
                       int32_t *min, double *sec)
{
    const double J = jd + 0.5;
    const int32_t a = (int32_t)std::floor(J);
    const int32_t b = a + 1537;
    const int32_t c = (int32_t)std::floor((b - 122.1) / 365.25);
    const int32_t d = (int32_t)std::floor(365.25 * c);
    const int32_t e = (int32_t)std::floor((b - d) / 30.6001);
    *day = b - d - (int32_t)std::floor(30.6001 * e);
    *month = e - 1 - 12 * (e / 14);
    *year = c - 4715 - (*month + 7) / 10;
    double whole_days = 0.0;
    const double F = std::modf(J, &whole_days);
    const double Hdec = 24 * F;
    *hour = (int32_t)std::floor(Hdec);
    const double Mdec = (Hdec - *hour) * 60;
    *min = (int32_t)std::floor(Mdec);
    *sec = (Mdec - *min) * 60;
}

/* Straightforward GPS week, seconds of week and rollovers. */
void ref_gps_week_seconds(UTIME *U)
{
    UTIME_OUT *out = &U->out;
    const double g = out->julian_date - U->in.DUT1 / 86400 + out->deltaTLS / 86400.0 - 2444244.5;
    const int32_t week = (int32_t)(g / 7.0);
    out->GPS_sow = (g - 7 * week) * 86400;
    out->GPS_week = (int32_t)std::fmod(week, 1024.0);
    out->num_rollovers = week / 1024;
}

bool same_bits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

::testing::AssertionResult calendar_agrees(double jd)
{
    int32_t y1, m1, d1, h1, n1, y2, m2, d2, h2, n2;
    double s1, s2;
    calendar_date(jd, &y1, &m1, &d1, &h1, &n1, &s1);
    ref_calendar_date(jd, &y2, &m2, &d2, &h2, &n2, &s2);
    if (y1 == y2 && m1 == m2 && d1 == d2 && h1 == h2 && n1 == n2 && same_bits(s1, s2))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "jd " << jd << ": " << y1 << "-" << m1 << "-" << d1 << " " << h1 << ":" << n1 << ":"
           << s1 << " vs " << y2 << "-" << m2 << "-" << d2 << " " << h2 << ":" << n2 << ":" << s2;
}

/* Dates where the whole part, the fraction or its sign is at an edge. */
std::vector<double> edge_dates()
{
    std::vector<double> v = {2451545.0, 2451544.5, 2451545.5, -0.5, -0.0, 0.0,       -1.0,     -1.5,
                             -0.75,     -0.25,     0.25,      1e9,  -1e9, 2415020.5, 2488069.5};
    for (double base : {2451544.5, -100.5, 1e8 + 0.5, -1e8 - 0.5})
        for (int k = -3; k <= 3; ++k)
            v.push_back(std::nextafter(base, base + k)); /* just below, at, just above */
    for (int k = 0; k < 48; ++k)
        v.push_back(2460000.5 + k / 48.0); /* every half hour of a day */
    return v;
}

} // namespace

TEST(TimeIdentity, CalendarDateOverTwoCenturies)
{
    std::mt19937_64 rng(1900);
    std::uniform_real_distribution<double> jd(2415020.5, 2488069.5);
    for (int k = 0; k < 200000; ++k)
        ASSERT_TRUE(calendar_agrees(jd(rng)));
}

TEST(TimeIdentity, CalendarDateFarDatesAndEdges)
{
    std::mt19937_64 rng(2100);
    std::uniform_real_distribution<double> far(-1e9, 1e9);
    for (int k = 0; k < 100000; ++k)
        ASSERT_TRUE(calendar_agrees(far(rng)));
    for (double jd : edge_dates())
        EXPECT_TRUE(calendar_agrees(jd));
}

TEST(TimeIdentity, GpsWeekOfEveryEra)
{
    std::mt19937_64 rng(1980);
    std::uniform_real_distribution<double> jd(2415020.5, 2488069.5), dut1(-0.9, 0.9);
    std::uniform_int_distribution<int32_t> tls(-19, 40);
    std::vector<double> dates;
    for (int k = 0; k < 100000; ++k)
        dates.push_back(jd(rng));
    /* Week 0, the rollovers at 1024 and 2048 weeks, and dates before 1980
     * (negative weeks, whose remainder keeps the sign). */
    for (double w : {0.0, 1024.0, 2048.0, -1024.0, -1.0, 1023.0})
        for (double eps : {-1e-6, 0.0, 1e-6})
            dates.push_back(2444244.5 + 7.0 * w + eps);
    for (double date : dates) {
        UTIME a;
        std::memset(&a, 0, sizeof a);
        a.out.julian_date = date;
        a.in.DUT1 = dut1(rng);
        a.out.deltaTLS = tls(rng);
        UTIME b = a;
        gps_week_seconds(&a);
        ref_gps_week_seconds(&b);
        ASSERT_EQ(a.out.GPS_week, b.out.GPS_week) << date;
        ASSERT_EQ(a.out.num_rollovers, b.out.num_rollovers) << date;
        ASSERT_TRUE(same_bits(a.out.GPS_sow, b.out.GPS_sow)) << date;
    }
}

/* The frame cycle's time update writes every field univ_time writes, bit
 * for bit, except the calendar date, the GPS week, seconds of week and
 * rollovers, the 1900-model sidereal time and the hours, minutes and
 * seconds of both sidereal times, which keep their values. */
TEST(TimeIdentity, FrameUpdateLeavesOnlyTheFieldsNoFrameReads)
{
    std::mt19937_64 rng(2024);
    std::uniform_int_distribution<int32_t> year(1901, 2099), month(1, 12), day(1, 28), hour(0, 23),
        minute(0, 59);
    std::uniform_real_distribution<double> second(0.0, 60.0), elapsed(-1e7, 1e7);
    for (int k = 0; k < 20000; ++k) {
        UTIME U;
        std::memset(&U, 0, sizeof U);
        S_univ_time_init(&U);
        U.in.year = year(rng), U.in.month = month(rng), U.in.day = day(rng);
        U.in.hour = hour(rng), U.in.min = minute(rng), U.in.second = second(rng);
        U.in.override_deltaAT = 1;
        U.in.deltaAT = 37;
        double t0 = 0.0;
        univ_time_init(&U, &t0);
        const double t = (k % 4 == 0) ? 0.02 * k : elapsed(rng);

        UTIME full = U, frame = U;
        double tf = t;
        univ_time(&full, &tf);
        univ_time_frame(&frame, t);
        /* The fields left as they were. */
        EXPECT_EQ(std::memcmp(&frame.date_out, &U.date_out, sizeof U.date_out), 0);
        EXPECT_EQ(std::memcmp(&frame.m50_out, &U.m50_out, sizeof U.m50_out), 0);
        EXPECT_EQ(frame.out.GPS_week, U.out.GPS_week);
        EXPECT_EQ(frame.out.num_rollovers, U.out.num_rollovers);
        EXPECT_TRUE(same_bits(frame.out.GPS_sow, U.out.GPS_sow));
        EXPECT_EQ(frame.out.GMST_HR, U.out.GMST_HR);
        EXPECT_EQ(frame.out.GMST_MIN, U.out.GMST_MIN);
        EXPECT_TRUE(same_bits(frame.out.GMST_SEC, U.out.GMST_SEC));
        /* With those copied from the full update, the records are equal
         * byte for byte (the record holds no padding that either writes). */
        frame.date_out = full.date_out;
        frame.m50_out = full.m50_out;
        frame.out.GPS_week = full.out.GPS_week;
        frame.out.num_rollovers = full.out.num_rollovers;
        frame.out.GPS_sow = full.out.GPS_sow;
        frame.out.GMST_HR = full.out.GMST_HR;
        frame.out.GMST_MIN = full.out.GMST_MIN;
        frame.out.GMST_SEC = full.out.GMST_SEC;
        ASSERT_EQ(std::memcmp(&frame, &full, sizeof full), 0) << "case " << k << " t " << t;
    }
}
