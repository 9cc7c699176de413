/*
 * Calendar date <-> Julian date, against the worked values and against
 * ERFA's Gregorian-calendar routines eraCal2jd and eraJd2cal.
 */
#include <gtest/gtest.h>

#include "erfa.h"
#include "time_test_util.h"

using namespace time_test;

namespace
{

struct JulianCase {
    int y, mo, d, h, mi;
    double s, jd;
};
const JulianCase JULIAN_CASES[] = {
    {2000, 1, 1, 12, 0, 0.0, 2451545.0}, /* J2000 */
    {1980, 1, 6, 0, 0, 0.0, 2444244.5},  /* GPS epoch */
    {2024, 1, 1, 12, 0, 0.0, 2460311.0},
    {1900, 3, 1, 0, 0, 0.0, 2415079.5},  /* first day of the span */
    {2100, 2, 28, 0, 0, 0.0, 2488127.5}, /* last day of the span */
    {2000, 1, 1, 18, 0, 0.0, 2451545.25},
    {2000, 1, 1, 0, 0, 0.0, 2451544.5},
};

class JulianDate : public ::testing::TestWithParam<JulianCase>
{
};

TEST_P(JulianDate, WorkedValues)
{
    const JulianCase &c = GetParam();
    EXPECT_EQ(julian_date(c.y, c.mo, c.d, c.h, c.mi, c.s), c.jd);
}
INSTANTIATE_TEST_SUITE_P(Dates, JulianDate, ::testing::ValuesIn(JULIAN_CASES));

/* Calls f(y, m, d, mjd) for every day from 1900-03-01 to 2100-02-28. */
template <class F> void for_each_day_of_span(F f)
{
    double djm0, djm;
    ASSERT_EQ(eraCal2jd(1900, 3, 1, &djm0, &djm), 0);
    double last0, last;
    ASSERT_EQ(eraCal2jd(2100, 2, 28, &last0, &last), 0);
    for (double mjd = djm; mjd <= last; mjd += 1.0) {
        int y, m, d;
        double fd;
        ASSERT_EQ(eraJd2cal(djm0, mjd, &y, &m, &d, &fd), 0);
        f(y, m, d, mjd);
    }
}

/* At 0h the Julian date is a whole number + 0.5 and the integer formula is
 * exact: equality with ERFA on every day of the span. */
TEST(JulianDate, EqualsErfaOnEveryDayOfTheSpan)
{
    int days = 0, mismatches = 0;
    for_each_day_of_span([&](int y, int m, int d, double mjd) {
        ++days;
        if (julian_date(y, m, d, 0, 0, 0.0) != 2400000.5 + mjd)
            ++mismatches;
    });
    EXPECT_EQ(days, 73049); /* 200 years of 365 days and 49 leap days */
    EXPECT_EQ(mismatches, 0);
}

/* With a time of day the result is one rounded sum of a Julian date near
 * 2.4e6 (ulp 4.66e-10 day) and the day fraction: within 1 ulp of ERFA's
 * 0h date plus the same fraction. */
TEST(JulianDate, TimeOfDayWithinOneUlpOfErfa)
{
    const int hours[] = {0, 5, 11, 12, 13, 23};
    double worst = 0.0;
    for_each_day_of_span([&](int y, int m, int d, double mjd) {
        if (d % 7 != 0)
            return;
        for (int h : hours) {
            const double secs = h * 3600.0 + 17 * 60.0 + 42.25;
            const double ref = (2400000.5 + mjd) + secs / 86400.0;
            worst = std::fmax(worst, std::fabs(julian_date(y, m, d, h, 17, 42.25) - ref));
        }
    });
    EXPECT_LE(worst, 4.66e-10);
}

/* The formula knows no century rule: it counts 1900-02-29 and 2100-02-29,
 * which the Gregorian calendar lacks, so just outside the span it is one
 * day off. */
TEST(JulianDate, OneDayOffGregorianOutsideTheSpan)
{
    double djm0, djm;
    ASSERT_EQ(eraCal2jd(1900, 2, 28, &djm0, &djm), 0);
    EXPECT_EQ(julian_date(1900, 2, 28, 0, 0, 0.0), djm0 + djm - 1.0);
    ASSERT_EQ(eraCal2jd(2100, 3, 1, &djm0, &djm), 0);
    EXPECT_EQ(julian_date(2100, 3, 1, 0, 0, 0.0), djm0 + djm + 1.0);
}

TEST(CalendarDate, WorkedValueJ2000)
{
    int32_t y, m, d, h, mi;
    double s;
    EXPECT_EQ(calendar_date(2451545.0, &y, &m, &d, &h, &mi, &s), 0);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(mi, 0);
    EXPECT_EQ(s, 0.0);
}

/* Every day of the span: the date agrees with eraJd2cal, and the time of
 * day comes back from julian_date.  Tolerance of the seconds: the Julian
 * date carries 4.66e-10 day = 4.0e-5 s of rounding, and the fraction's
 * scaling by 24, 60 and 60 adds a few ulp of 60: 5e-5 s. */
TEST(CalendarDate, RoundTripsAndAgreesWithErfaOverTheSpan)
{
    int wrong_dates = 0;
    double worst_sec = 0.0;
    for_each_day_of_span([&](int y, int m, int d, double mjd) {
        const int hour = (int)std::fmod(mjd, 24.0), min = (int)std::fmod(mjd, 60.0);
        const double sec = 30.5;
        int32_t cy, cm, cd, ch, cmi;
        double cs;
        calendar_date(julian_date(y, m, d, hour, min, sec), &cy, &cm, &cd, &ch, &cmi, &cs);
        if (cy != y || cm != m || cd != d || ch != hour || cmi != min)
            ++wrong_dates;
        worst_sec = std::fmax(worst_sec, std::fabs(cs - sec));
    });
    EXPECT_EQ(wrong_dates, 0);
    EXPECT_LE(worst_sec, 5e-5);
}

/* The fixed offset 1537 is the century correction of the span only: just
 * outside it the result has a 29 February that the Gregorian calendar
 * lacks, so ERFA's 1900-02-28 reads a day late and 2100-03-01 a day early. */
TEST(CalendarDate, DiffersFromGregorianOutsideTheSpan)
{
    struct Case {
        int y, m, d;
        int32_t got_m, got_d;
    } cases[] = {{1900, 2, 28, 2, 29}, {2100, 3, 1, 2, 29}};
    for (const Case &c : cases) {
        double djm0, djm;
        ASSERT_EQ(eraCal2jd(c.y, c.m, c.d, &djm0, &djm), 0);
        int32_t y, m, d, h, mi;
        double s;
        calendar_date(djm0 + djm, &y, &m, &d, &h, &mi, &s);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.got_m);
        EXPECT_EQ(d, c.got_d);
    }
}

} // namespace
