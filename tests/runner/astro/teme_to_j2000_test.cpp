/*
 * teme_to_j2000_test.cpp - the TEME to J2000 rotation against one built
 * another way from ERFA: the combined precession-nutation matrix of
 * eraPnm80 and the equation of the equinoxes as GAST less GMST (eraGst94 -
 * eraGmst82), at epochs from 1990 to 2030.
 */
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <ctime>

#include "astro/teme_to_j2000.h"

using namespace tavri_run;

namespace
{

/* r_j2000 = (N P)^T R3(-(GAST - GMST)) r_teme */
void reference_matrix(double tt1, double tt2, double m[3][3])
{
    double np[3][3], npt[3][3], rz[3][3];
    eraPnm80(tt1, tt2, np);
    eraTr(np, npt);
    /* UT1 taken as TT here: GAST - GMST depends on TT only. */
    const double ee = eraAnpm(eraGst94(tt1, tt2) - eraGmst82(tt1, tt2));
    eraIr(rz);
    eraRz(-ee, rz);
    eraRxr(npt, rz, m);
}

} // namespace

// Tolerance 1e-12 relative: both matrices come from the same IAU models in
// double precision; what differs is the order of the products and the
// equation of the equinoxes as a difference of two sidereal angles of up to
// 2 pi, about 1e-15 each.
TEST(TemeToJ2000, EqualsTheErfaPrecessionNutationAndEquinoxChain)
{
    for (const int year : {1990, 2000, 2008, 2019, 2024, 2030}) {
        double d1, d2;
        ASSERT_EQ(eraCal2jd(year, 3, 20, &d1, &d2), 0);
        const double tt2 = d2 + 0.37;
        double m[3][3], ref[3][3];
        teme_to_j2000_matrix(d1, tt2, m);
        reference_matrix(d1, tt2, ref);
        double r[3] = {6778.0, -1234.5, 3456.7}, a[3], b[3], d[3];
        eraRxp(m, r, a);
        eraRxp(ref, r, b);
        eraPmp(a, b, d);
        EXPECT_LT(eraPm(d) / eraPm(r), 1e-12) << year;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m[i][j], ref[i][j], 1e-12) << year << " " << i << j;
        /* Not the identity: precession alone is 0.3 degrees by 1990 and
         * 2030, so the test can fail. */
        if (year != 2000) {
            EXPECT_GT(std::fabs(m[0][1]), 1e-4) << year;
        }
    }
}

// From UTC, TT is UTC + (TAI - UTC) + 32.184 s: 37 s of leap seconds since
// 2017, 32 s in 1999.  The matrix at the shifted instant is the same to
// 1e-15 (precession alone turns the frame by 7.7e-12 rad a second, so one
// leap second off would show).
TEST(TemeToJ2000, FromUtcUsesTheLeapSecondsOfItsDate)
{
    struct Case {
        int year, month, day;
        double tai_minus_utc;
    };
    for (const Case c : {Case{1999, 6, 1, 32.0}, Case{2024, 3, 20, 37.0}}) {
        double d1, d2;
        ASSERT_EQ(eraCal2jd(c.year, c.month, c.day, &d1, &d2), 0);
        double from_utc[3][3], from_tt[3][3];
        teme_to_j2000_matrix_utc(d1, d2 + 0.25, from_utc);
        teme_to_j2000_matrix(d1, d2 + 0.25 + (c.tai_minus_utc + 32.184) / 86400.0, from_tt);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(from_utc[i][j], from_tt[i][j], 1e-15) << c.year << " " << i << j;
    }
}

// The minute-interpolated rotation against the exact one at instants spread
// over minutes and years (including whole minutes and jumps back in time):
// 1e-13 relative, ten times the interpolation's bound of 1e-14 and far
// below the 1e-9 rad the frame turns in a minute.  1990-01-01 follows a
// leap second, so its start less 45 s lies in a minute of 61 s; the exact
// rotation takes TT from the clock face that gmtime gives.
TEST(TemeToJ2000, InterpolatedRotationEqualsTheExactOne)
{
    TemeToJ2000Rotation rotation;
    const double starts[] = {631152000.0, 1221913800.0, 1710936000.0, 1893456000.0};
    for (const double start : starts) {
        for (const double dt : {0.0, 0.25, 17.5, 59.999, 60.0, 61.0, 3600.7, 30.0, -45.0}) {
            const double t = start + dt;
            const std::time_t whole = static_cast<std::time_t>(std::floor(t));
            std::tm face{};
            ASSERT_NE(gmtime_r(&whole, &face), nullptr);
            double u1, u2, a1, a2, tt1, tt2;
            ASSERT_GE(eraDtf2d("UTC", face.tm_year + 1900, face.tm_mon + 1, face.tm_mday,
                               face.tm_hour, face.tm_min,
                               face.tm_sec + (t - static_cast<double>(whole)), &u1, &u2),
                      0); /* 1: a year past the table's, taken as it ends */
            ASSERT_GE(eraUtctai(u1, u2, &a1, &a2), 0);
            ASSERT_EQ(eraTaitt(a1, a2, &tt1, &tt2), 0);
            double m[3][3], exact[3][3];
            rotation.matrix_at(t, m);
            teme_to_j2000_matrix(tt1, tt2, exact);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(m[i][j], exact[i][j], 1e-13) << std::fixed << t << " " << i << j;
        }
    }
}

// 2016-12-31 ends in a leap second, so ERFA's UTC day has 86401 s: the
// instant's TT comes from its clock face (eraDtf2d, eraUtctai, eraTaitt),
// not from its Unix seconds as a fraction of an 86400-s day, which puts TT
// 0.98 s late at 23:30 and 1.0 s late at 23:59:59.5.  Tolerance 1e-13, ten
// times the interpolation's bound; a second of TT turns the frame by
// 7.7e-12 rad (checked below, so that the test can fail).
TEST(TemeToJ2000, OnALeapSecondDayTtComesFromTheUtcClockFace)
{
    struct Case {
        int hour, minute;
        double second, unix_seconds;
    };
    for (const Case c : {Case{23, 30, 0.0, 1483227000.0}, Case{23, 59, 59.5, 1483228799.5}}) {
        double u1, u2, a1, a2, tt1, tt2;
        ASSERT_EQ(eraDtf2d("UTC", 2016, 12, 31, c.hour, c.minute, c.second, &u1, &u2), 0);
        ASSERT_EQ(eraUtctai(u1, u2, &a1, &a2), 0);
        ASSERT_EQ(eraTaitt(a1, a2, &tt1, &tt2), 0);
        double ref[3][3], one_second_late[3][3], m[3][3];
        reference_matrix(tt1, tt2, ref);
        reference_matrix(tt1, tt2 + 1.0 / 86400.0, one_second_late);
        TemeToJ2000Rotation rotation;
        rotation.matrix_at(c.unix_seconds, m);
        double largest_step = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(m[i][j], ref[i][j], 1e-13)
                    << c.hour << ":" << c.minute << " " << i << j;
                largest_step =
                    std::fmax(largest_step, std::fabs(one_second_late[i][j] - ref[i][j]));
            }
        EXPECT_GT(largest_step, 3e-12);
    }
}
