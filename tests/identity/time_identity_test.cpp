/*
 * The calendar conversion and the GPS week against their plain reading
 * (floor, modf and fmod): the plug-in finds whole parts by truncation
 * inside the int32 range and the week modulo 1024 by integer remainder;
 * every output must be the same, the seconds bit for bit (signed zeros
 * included), over dates spread through 1900-2100, far dates of either
 * sign, whole and half days, and the edges of the fast roads.  The plain
 * reading's values are frozen in time_reference.h, digests per block,
 * written by make_time_reference.py beside this file from the same inputs
 * (splitmix64, reference_inputs.h).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "reference_inputs.h"
#include "time_reference.h"
#include "univ_time.h"

namespace
{

bool same_bits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

void add_calendar(Digest &d, double jd)
{
    int32_t y, m, day, h, n;
    double s;
    calendar_date(jd, &y, &m, &day, &h, &n, &s);
    for (const int32_t v : {y, m, day, h, n})
        d.add(v);
    d.add(s);
}

/* count dates between low and high (rng), each block of TIME_BLOCK
 * against its frozen digest. */
void expect_calendar(std::uint64_t seed, double low, double high, int count,
                     const std::uint64_t *digests)
{
    SplitMix64 rng{seed};
    Digest d;
    for (int k = 0; k < count; ++k) {
        const double jd = rng.between(low, high);
        add_calendar(d, jd);
        if ((k + 1) % TIME_BLOCK == 0 || k + 1 == count) {
            ASSERT_EQ(d.h, digests[k / TIME_BLOCK])
                << "the dates of block " << k / TIME_BLOCK << " (the last " << jd
                << ") differ from the plain reading's";
            d = Digest{};
        }
    }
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
    expect_calendar(1900, 2415020.5, 2488069.5, 200000, CALENDAR_TWO_CENTURIES);
}

TEST(TimeIdentity, CalendarDateFarDatesAndEdges)
{
    expect_calendar(2100, -1e9, 1e9, 100000, CALENDAR_FAR);
    const std::vector<double> edges = edge_dates();
    ASSERT_EQ(edges.size(), std::size(CALENDAR_EDGES));
    for (std::size_t k = 0; k < edges.size(); ++k) {
        Digest d;
        add_calendar(d, edges[k]);
        EXPECT_EQ(d.h, CALENDAR_EDGES[k]) << "jd " << edges[k];
    }
}

TEST(TimeIdentity, GpsWeekOfEveryEra)
{
    SplitMix64 rng{1980};
    std::vector<double> dates;
    for (int k = 0; k < 100000; ++k)
        dates.push_back(rng.between(2415020.5, 2488069.5));
    /* Week 0, the rollovers at 1024 and 2048 weeks, and dates before 1980
     * (negative weeks, whose remainder keeps the sign). */
    for (double w : {0.0, 1024.0, 2048.0, -1024.0, -1.0, 1023.0})
        for (double eps : {-1e-6, 0.0, 1e-6})
            dates.push_back(2444244.5 + 7.0 * w + eps);
    Digest d;
    for (std::size_t k = 0; k < dates.size(); ++k) {
        UTIME a;
        std::memset(&a, 0, sizeof a);
        a.out.julian_date = dates[k];
        a.in.DUT1 = rng.between(-0.9, 0.9);
        a.out.deltaTLS = -19 + static_cast<int32_t>(rng.next_u64() % 60);
        gps_week_seconds(&a);
        d.add(a.out.GPS_week);
        d.add(a.out.num_rollovers);
        d.add(a.out.GPS_sow);
        if ((k + 1) % TIME_BLOCK == 0 || k + 1 == dates.size()) {
            ASSERT_EQ(d.h, GPS_WEEKS[k / TIME_BLOCK])
                << "the GPS weeks of block " << k / TIME_BLOCK << " (the last at jd " << dates[k]
                << ") differ from the plain reading's";
            d = Digest{};
        }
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
