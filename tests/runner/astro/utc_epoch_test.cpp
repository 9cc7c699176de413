/*
 * utc_epoch_test.cpp - ISO 8601 UTC epochs, checked against ERFA's
 * calendar conversions, and the terrestrial time of a UTC instant against
 * the published leap seconds.
 */
#include <gtest/gtest.h>

#include <erfa.h>

#include "astro/erfa_earth_orientation.h"
#include "astro/utc_epoch.h"

using namespace tavri_run;

namespace
{

/* Unix milliseconds of a calendar instant by ERFA: Julian date of the day
 * (eraCal2jd) minus that of 1970-01-01, in whole days, plus the time. */
std::int64_t erfa_unix_ms(int y, int mo, int d, int h, int mi, int s, int ms)
{
    double djm0, djm, epoch0, epoch;
    EXPECT_EQ(eraCal2jd(y, mo, d, &djm0, &djm), 0);
    EXPECT_EQ(eraCal2jd(1970, 1, 1, &epoch0, &epoch), 0);
    const auto days = static_cast<std::int64_t>(djm - epoch);
    return ((days * 24 + h) * 60 + mi) * 60000 + s * 1000 + ms;
}

struct GoodEpoch {
    const char *text;
    int y, mo, d, h, mi, s, ms;
};

const GoodEpoch GOOD[] = {
    {"2019-12-09T18:00:00Z", 2019, 12, 9, 18, 0, 0, 0},
    {"2019-12-09T18:00:00.250Z", 2019, 12, 9, 18, 0, 0, 250},
    {"2019-12-09T18:00:00.2Z", 2019, 12, 9, 18, 0, 0, 200},
    {"2019-12-09T18:00:00.25Z", 2019, 12, 9, 18, 0, 0, 250},
    {"2019-12-09T18:00:00.007Z", 2019, 12, 9, 18, 0, 0, 7},
    {"2000-02-29T23:59:59.999Z", 2000, 2, 29, 23, 59, 59, 999},
    {"1980-01-06T00:00:00Z", 1980, 1, 6, 0, 0, 0, 0},
    {"2100-03-01T12:34:56Z", 2100, 3, 1, 12, 34, 56, 0},
    {"9999-12-31T23:59:59Z", 9999, 12, 31, 23, 59, 59, 0},
};

TEST(RunnerUtcEpoch, ReadsIsoTimesLikeErfaCalendar)
{
    for (const GoodEpoch &g : GOOD) {
        std::int64_t ms = -1;
        std::string error;
        ASSERT_TRUE(parse_utc_epoch(g.text, ms, error)) << g.text << ": " << error;
        EXPECT_EQ(ms, erfa_unix_ms(g.y, g.mo, g.d, g.h, g.mi, g.s, g.ms)) << g.text;
    }
}

TEST(RunnerUtcEpoch, RefusesWhatIsNotAnIsoUtcTime)
{
    struct Bad {
        const char *text;
        const char *why; /* part of the message */
    };
    const Bad bad[] = {
        {"", "not an ISO 8601 UTC time"},
        {"2019-12-09", "not an ISO 8601 UTC time"},
        {"2019-12-09 18:00:00Z", "not an ISO 8601 UTC time"},
        {"2019-12-09T18:00Z", "not an ISO 8601 UTC time"},
        {"2019-12-09T18:00:00", "must end in Z"},
        {"2019-12-09T18:00:00+01:00", "must end in Z"},
        {"2019-12-09T18:00:00.Z", "one to three decimals"},
        {"2019-12-09T18:00:00.2505Z", "one to three decimals"},
        {"2019-13-09T18:00:00Z", "not a valid UTC time"},
        {"2019-02-29T18:00:00Z", "not a valid UTC time"},
        {"2019-12-32T18:00:00Z", "not a valid UTC time"},
        {"2019-12-09T24:00:00Z", "not a valid UTC time"},
        {"2019-12-09T18:60:00Z", "not a valid UTC time"},
        {"2016-12-31T23:59:60Z", "is a leap second"},
        {"2016-12-31T23:59:61Z", "not a valid UTC time"},
        {"2016-12-31T22:59:60Z", "not a valid UTC time"},
        {"1979-12-31T00:00:00Z", "not a valid UTC time"},
        {"1980-01-05T23:59:59Z", "before 1980-01-06"},
    };
    for (const Bad &b : bad) {
        std::int64_t ms = 0;
        std::string error;
        EXPECT_FALSE(parse_utc_epoch(b.text, ms, error)) << b.text;
        EXPECT_NE(error.find(b.why), std::string::npos) << b.text << " gave: " << error;
    }
}

TEST(RunnerUtcEpoch, WritesWhatItReads)
{
    for (const GoodEpoch &g : GOOD) {
        std::int64_t ms = 0;
        std::string error;
        ASSERT_TRUE(parse_utc_epoch(g.text, ms, error));
        std::int64_t again = -1;
        ASSERT_TRUE(parse_utc_epoch(format_utc_epoch(ms), again, error)) << format_utc_epoch(ms);
        EXPECT_EQ(again, ms);
    }
    EXPECT_EQ(format_utc_epoch(1575914400250LL), "2019-12-09T18:00:00.250Z");
}

TEST(RunnerUtcEpoch, JulianDateAsErfa)
{
    /* eraDtf2d gives the Julian date of a UTC calendar instant in two
     * parts; 1e-9 day (86 microseconds) is far below the millisecond of the
     * input and above the rounding of a Julian date held in one double
     * (about 5e-10 day near 2.46e6). */
    for (const GoodEpoch &g : GOOD) {
        if (g.y > 2100)
            continue;
        std::int64_t ms = 0;
        std::string error;
        ASSERT_TRUE(parse_utc_epoch(g.text, ms, error));
        double d1, d2;
        /* status 1 marks a year outside ERFA's leap-second table: dubious, still computed */
        ASSERT_GE(eraDtf2d("UTC", g.y, g.mo, g.d, g.h, g.mi, g.s + g.ms / 1000.0, &d1, &d2), 0);
        EXPECT_NEAR(julian_date_utc(ms, 0.0), d1 + d2, 1e-9) << g.text;
        EXPECT_NEAR(julian_date_utc(ms, 43200.0), d1 + d2 + 0.5, 1e-9) << g.text;
    }
}

/* Instants around two leap seconds, as an epoch and seconds after it,
 * with the clock face they show and TAI - UTC there as published by the
 * IERS (34 s until 2012-06-30, 35 s from 2012-07-01, 36 s until
 * 2016-12-31, 37 s from 2017-01-01).  TT = TAI + 32.184 s, counted here
 * from 0 h of the clock face's date: on a day that ends in a leap second
 * its minutes are of 60 s and its last of 61, so an instant on that day
 * is as many SI seconds after 0 h as its clock face reads. */
struct TtCase {
    const char *name;
    int y, mo, d, h, mi, s; /* the epoch */
    double seconds;         /* after it, as Unix time counts them */
    int face_y, face_mo, face_d;
    double face_seconds; /* of the day, on the clock face */
    double tai_minus_utc;
};

const TtCase TT_CASES[] = {
    {"2016-12-31T23:30", 2016, 12, 31, 23, 30, 0, 0.0, 2016, 12, 31, 84600.0, 36.0},
    {"2016-12-31T23:59:59.5", 2016, 12, 31, 23, 59, 59, 0.5, 2016, 12, 31, 86399.5, 36.0},
    {"2017-01-01T00:00:00.5", 2017, 1, 1, 0, 0, 0, 0.5, 2017, 1, 1, 0.5, 37.0},
    {"23:00 and 3599.5 s", 2016, 12, 31, 23, 0, 0, 3599.5, 2016, 12, 31, 86399.5, 36.0},
    {"23:00 and 3600.5 s", 2016, 12, 31, 23, 0, 0, 3600.5, 2017, 1, 1, 0.5, 37.0},
    {"2012-06-30T23:59:59.5", 2012, 6, 30, 23, 59, 59, 0.5, 2012, 6, 30, 86399.5, 34.0},
    {"2012-07-01T00:00:00.25", 2012, 7, 1, 0, 0, 0, 0.25, 2012, 7, 1, 0.25, 35.0},
    {"2019-12-09T18:00", 2019, 12, 9, 18, 0, 0, 0.0, 2019, 12, 9, 64800.0, 37.0},
};

/* 1e-10 s: a few of the 1.5e-11 s of rounding in a Julian date's
 * fraction of a day, the most reached; a leap second missed is 1 s, and
 * one spread over the day (its seconds read as 86400ths of it) is up to
 * 1 s late by its end. */
constexpr double TT_TOLERANCE = 1e-10;

TEST(RunnerTerrestrialTime, CountsTheLeapSecondsOfItsDay)
{
    for (const TtCase &c : TT_CASES) {
        const UtcInstant at{erfa_unix_ms(c.y, c.mo, c.d, c.h, c.mi, c.s, 0), c.seconds};
        double tt1, tt2, day0, day;
        EarthOrientation::terrestrial_time(at, tt1, tt2);
        ASSERT_EQ(eraCal2jd(c.face_y, c.face_mo, c.face_d, &day0, &day), 0);
        /* Seconds of TT after 0 h UTC of the clock face's date. */
        const double after = ((tt1 - day0 - day) + tt2) * 86400.0;
        EXPECT_NEAR(after, c.face_seconds + c.tai_minus_utc + 32.184, TT_TOLERANCE) << c.name;
    }
}

} // namespace
