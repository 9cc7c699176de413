/*
 * number_format_test.cpp - format_g17 against the C library's own
 * printf("%.17g") over many values: every road (integers, single-precision
 * values, general doubles) and the special values.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "io/number_format.h"

using namespace tavri_run;

namespace
{

std::string c_library_text(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string our_text(double v)
{
    char text[G17_MAX_CHARS + 1] = {};
    *format_g17(text, v) = '\0';
    return text;
}

/* Checks a value; returns false (after one failure report) on a mismatch. */
bool same_text(double v)
{
    const std::string expected = c_library_text(v), got = our_text(v);
    EXPECT_EQ(got, expected) << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(v);
    return got == expected;
}

TEST(RunnerNumberFormat, SpecialValuesAsPrintf)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, nan, -nan, DBL_MAX, -DBL_MAX, DBL_MIN,
                            DBL_TRUE_MIN, -DBL_TRUE_MIN, 1e17, -1e17, 99999999999999999.0, 1e16,
                            0.1, 1.0 / 3.0, 1e-5, 1e-4, 123456.789, 1e21, 6371.0,
                            359.99999991780135, 89.99999997945034, 0.0001, FLT_MAX, FLT_MIN,
                            FLT_TRUE_MIN, 9007199254740993.0,
                            /* single-precision values whose exact expansion has a
                             * tie at the 18th digit: 1 + 2^-17 = 1.00000762939453125 */
                            1.0 + 0x1p-17, 1.0 + 3 * 0x1p-17, -(2.0 + 0x1p-16)};
    for (double v : cases)
        same_text(v);
}

TEST(RunnerNumberFormat, IntegersAndSmallFractionsAsPrintf)
{
    for (std::int64_t n = -100000; n <= 100000; n += 7) {
        if (!same_text(static_cast<double>(n)) || !same_text(static_cast<double>(n) / 8.0))
            return;
    }
}

TEST(RunnerNumberFormat, FrameTimesAsPrintf)
{
    /* The time column: k / rate for the usual rates. */
    for (double rate : {60.0, 30.0, 50.0, 7.0, 1000.0})
        for (std::int64_t k = 0; k < 200000; k += 13)
            if (!same_text(static_cast<double>(k) / rate))
                return;
}

TEST(RunnerNumberFormat, RandomBitPatternsAsPrintf)
{
    std::mt19937_64 random(20191209);
    for (int i = 0; i < 400000; ++i)
        if (!same_text(std::bit_cast<double>(random())))
            return;
}

TEST(RunnerNumberFormat, RandomSinglePrecisionValuesAsPrintf)
{
    /* Every float exponent, and the ranges of latitude, longitude and the
     * horizon height that the plug-in writes in single precision. */
    std::mt19937 random(51);
    for (int i = 0; i < 400000; ++i)
        if (!same_text(
                static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random())))))
            return;
    std::uniform_real_distribution<float> lat(-90.0f, 90.0f), lon(-180.0f, 180.0f),
        height(6500.0f, 6900.0f), small(-0.02f, 0.02f);
    for (int i = 0; i < 200000; ++i)
        if (!same_text(lat(random)) || !same_text(lon(random)) || !same_text(height(random)) ||
            !same_text(small(random)))
            return;
}

TEST(RunnerNumberFormat, RandomDoublesInPhysicalRangesAsPrintf)
{
    std::mt19937_64 random(410);
    std::uniform_real_distribution<double> position(-8e7, 8e7), angle(-360.0, 360.0),
        unit(-1.0, 1.0);
    for (int i = 0; i < 200000; ++i)
        if (!same_text(position(random)) || !same_text(angle(random)) || !same_text(unit(random)))
            return;
}

TEST(RunnerNumberFormat, EveryBinaryExponentOfTheExactRoadAndItsEdgesAsPrintf)
{
    /* Random mantissas at every exponent from 2^-80 to 2^60, which covers
     * the exact fixed-point road (fraction bits up to 70, |v| from 1e-4)
     * and both sides of each of its limits. */
    std::mt19937_64 random(1017);
    for (int e = -80; e <= 60; ++e)
        for (int i = 0; i < 3000; ++i) {
            const double mantissa = 1.0 + static_cast<double>(random() >> 12) * 0x1p-52;
            const double v = std::ldexp(mantissa, e) * (i % 2 ? -1.0 : 1.0);
            if (!same_text(v))
                return;
        }
    /* Powers of ten and their neighbours: where the digit count and the
     * fixed or exponent form change. */
    for (int k = -6; k <= 17; ++k) {
        double v = std::pow(10.0, k);
        for (int step = 0; step < 20; ++step)
            v = std::nextafter(v, 0.0);
        for (int step = 0; step < 40; ++step, v = std::nextafter(v, INFINITY))
            if (!same_text(v) || !same_text(-v))
                return;
    }
}

TEST(RunnerNumberFormat, ExactTiesRoundHalfToEvenAsPrintf)
{
    /* K / 2^18 has exactly 18 decimals; from 0.1 up to 1 the 18th digit is
     * a 5, a tie at 17 significant digits.  Also ties among larger
     * values, j + K / 2^s with 17 digits before the last 5. */
    for (std::uint64_t k = 26215; k < (1u << 18); k += 2)
        if (!same_text(static_cast<double>(k) / (1u << 18)))
            return;
    for (int s = 2; s <= 40; ++s)
        for (std::uint64_t k = 1; k < 4000; k += 2) {
            const double v = std::ldexp(static_cast<double>(k), -s) + std::ldexp(1.0, 52 - s);
            if (!same_text(v))
                return;
        }
}

TEST(RunnerNumberFormat, CachedColumnRepeatsAndFollowsChanges)
{
    CachedNumber column;
    const double values[] = {1.5, 1.5, -0.0, 0.0, 0.0, 51.599998474121094, 1.5};
    for (double v : values) {
        char text[G17_MAX_CHARS + 1] = {};
        *column.write(text, v) = '\0';
        EXPECT_EQ(text, c_library_text(v));
    }
}

TEST(RunnerNumberFormat, IntegerColumn)
{
    for (std::int64_t n :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{333600},
          std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        char text[G17_MAX_CHARS + 1] = {};
        *format_integer(text, n) = '\0';
        EXPECT_EQ(text, std::to_string(n));
    }
}

} // namespace
