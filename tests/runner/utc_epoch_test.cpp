/*
 * utc_epoch_test.cpp - ISO 8601 UTC epochs, checked against ERFA's
 * calendar conversions.
 */
#include <gtest/gtest.h>

#include <erfa.h>

#include "astro/utc_epoch.h"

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

} // namespace
