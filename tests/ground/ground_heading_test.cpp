/*
 * Ground-track heading: direction between successive ground positions and
 * its smoothing over the last 100 frames with the plausibility window.
 *
 * The smoothing keeps its state for the life of the plug-in; every test runs
 * in a process of its own and so starts from the state at load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

constexpr double RAD_TO_DEG = 57.2957795;

class Heading : public testing::Test
{
  protected:
    void SetUp() override { vendra_test::make_kivo_scene(); }

    static int warnings() { return (int)vendra_test::log_texts(tavri_host::Level::warning).size(); }
};

/* ---- Direction between successive positions --------------------------- */

TEST_F(Heading, DirectionFromThePreviousPosition)
{
    /* The first call measures from latitude 0, longitude 0. */
    EXPECT_EQ(calculate_orb_dir(0.0, 10.0), 0.0);
    EXPECT_EQ(calculate_orb_dir(1.0, 11.0), 44.99999998972517);
    EXPECT_EQ(calculate_orb_dir(1.0, 10.0), 3.141592653589793 * RAD_TO_DEG);
    EXPECT_EQ(calculate_orb_dir(0.0, 10.0), -3.141592653589793 / 2 * RAD_TO_DEG);
}

TEST_F(Heading, LongitudeChangeIsNotWrappedAtTheMeridian)
{
    calculate_orb_dir(10.0, 179.9);
    EXPECT_EQ(calculate_orb_dir(10.1, -179.9), 179.98407561814895);
}

/* The smoothing restated with an unbounded 64-bit count, as reference. */
struct ReferenceRing {
    double values[100] = {};
    int64_t count = 0;
    double lastavg = 0.0;
    int warnings = 0;

    double add(double sample)
    {
        if (count > 100) {
            if (sample < -56 || sample > 56) {
                sample = lastavg;
            } else if (std::fabs(sample) - std::fabs(lastavg) > 3.0) {
                sample = lastavg;
                warnings++;
            }
        }
        values[count % 100] = sample;
        count++;
        const int64_t n = count > 99 ? 100 : count;
        double sum = 0.0;
        for (int64_t i = 0; i < n; i++)
            sum += values[i];
        lastavg = sum / n;
        return count > 99 ? lastavg : 0.0;
    }
};

/* ---- Smoothing ------------------------------------------------------------ */

TEST_F(Heading, ZeroForTheFirst99ThenTheMean)
{
    for (int call = 1; call <= 99; call++)
        ASSERT_EQ(avg_orb_dir(20.0), 0.0) << call;
    EXPECT_EQ(avg_orb_dir(20.0), 20.0);
    EXPECT_EQ(warnings(), 0);
}

TEST_F(Heading, Call101OverwritesSlot0)
{
    double sum = 0.0;
    for (int call = 1; call <= 100; call++) {
        sum += call;
        avg_orb_dir(call);
    }
    EXPECT_EQ(sum, 5050.0);
    /* Slot 0 held 1; it now holds 0. */
    EXPECT_EQ(avg_orb_dir(0.0), 5049.0 / 100);
}

TEST_F(Heading, CallsUpTo101StoreEverySample)
{
    for (int call = 1; call <= 100; call++)
        avg_orb_dir(10.0);
    /* Call 101: far outside the window, stored all the same. */
    const double avg101 = avg_orb_dir(100.0);
    EXPECT_EQ(avg101, (100.0 + 99 * 10.0) / 100);
    /* Call 102: tested, replaced by the last average. */
    double expected = 100.0 + avg101;
    for (int i = 2; i < 100; i++)
        expected += 10.0;
    EXPECT_EQ(avg_orb_dir(100.0), expected / 100);
    EXPECT_EQ(warnings(), 0);
}

struct PlausibilityCase {
    const char *name;
    double average; /* constant history of 101 calls */
    double sample;
    bool stored;
    bool warned;
};

const PlausibilityCase PLAUSIBILITY_CASES[] = {
    {"JumpUp", 10.0, 14.0, false, true},
    {"SmallerMagnitudeNegative", 10.0, -12.0, true, false},
    {"SmallerMagnitude", 10.0, 2.0, true, false},
    {"JumpNegative", 10.0, -14.0, false, true},
    {"JumpExactly3Passes", 10.0, 13.0, true, false},
    {"AboveWindow", 10.0, 57.0, false, false},
    {"BelowWindow", 10.0, -56.5, false, false},
    {"WindowEdgeStoredNearAverage", 54.0, 56.0, true, false},
    {"WindowEdgeNegativeStored", 54.0, -56.0, true, false},
    {"WindowEdgeButJump", 10.0, 56.0, false, true},
    {"MeridianStep", 45.0, 179.98407561814895, false, false},
};

class HeadingPlausibility : public Heading, public testing::WithParamInterface<PlausibilityCase>
{
};

TEST_P(HeadingPlausibility, SampleStoredOrReplacedByTheAverage)
{
    const PlausibilityCase &c = GetParam();
    for (int call = 1; call <= 101; call++)
        avg_orb_dir(c.average);
    const double result = avg_orb_dir(c.sample);
    /* Call 102 writes slot 1; every other slot holds the average. */
    double sum = c.average + (c.stored ? c.sample : c.average);
    for (int i = 2; i < 100; i++)
        sum += c.average;
    EXPECT_EQ(result, sum / 100);
    EXPECT_EQ(warnings(), c.warned ? 1 : 0);
    if (c.warned) {
        EXPECT_EQ(tavri_host::log_entries()[0].file, "tavri_vendra");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadingPlausibility, testing::ValuesIn(PLAUSIBILITY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Heading, MeridianCrossingHeldAtTheAverageOnceHistoryIsFull)
{
    /* A north-eastbound track at 45 degrees, then a step across the
     * meridian: its direction near 180 degrees is replaced by the average. */
    ReferenceRing ref;
    double lat = 0.0, lon = 0.0;
    for (int call = 1; call <= 150; call++) {
        lat += 0.1;
        lon += 0.1;
        const double dir = calculate_orb_dir(lat, lon);
        ASSERT_NEAR(dir, 45.0, 1e-6);
        ASSERT_EQ(avg_orb_dir(dir), ref.add(dir));
    }
    const double avg = ref.lastavg;
    const double dir = calculate_orb_dir(lat + 0.1, -179.9);
    EXPECT_GT(dir, 179.0);
    EXPECT_EQ(avg_orb_dir(dir), ref.add(avg));
    EXPECT_EQ(warnings(), 0);
}

/* ---- Sample count over a long run ------------------------------------- */

/* A varied sequence of samples: a drifting heading with spikes that the
 * window and jump tests reject. */
double sample_at(int64_t k)
{
    if (k % 37 == 0)
        return 120.0;
    if (k % 53 == 0)
        return -(std::fabs(20.0 * std::sin(0.001 * k)) + 5.0);
    return 20.0 * std::sin(0.001 * k) + 0.5 * std::sin(0.37 * k);
}

// Against a reference with an unbounded count over 5000 samples: the
// ring fills, the count folds (at 200, again every 100 samples) and every
// count the smoothing can reach is passed many times; the averages are the
// reference's throughout, so the ring slot and the "history full" test
// come out as for an unbounded count.
TEST_F(Heading, CountStaysBoundedAndMatchesAnUnboundedCount)
{
    ReferenceRing ref;
    for (int64_t k = 0; k < 5000; k++)
        ASSERT_EQ(avg_orb_dir(sample_at(k)), ref.add(sample_at(k))) << k;
    EXPECT_EQ(warnings(), ref.warnings);
    EXPECT_GT(ref.warnings, 0);
    /* The window test is still on after many folds: 57 is not what enters
     * the ring. */
    double if_stored = 0.0;
    for (int64_t i = 0; i < 100; i++)
        if_stored += (i == ref.count % 100) ? 57.0 : ref.values[i];
    const double result = avg_orb_dir(57.0);
    EXPECT_EQ(result, ref.add(57.0));
    EXPECT_NE(result, if_stored / 100);
}

// The count after one more sample, from every count up to 1000 and from
// the largest 32-bit counts: the next count modulo 100 and whether it is
// over 100 are those of count + 1 taken without bounds, and it never leaves
// [1, 200] (so it never overflows, however long the plug-in runs).
TEST(HeadingCount, FoldsIntoTheRingsRangeKeepingTheSlot)
{
    std::vector<int32_t> counts;
    for (int32_t c = 0; c <= 1000; c++)
        counts.push_back(c);
    for (int64_t c = INT32_MAX - 300; c <= INT32_MAX; c++)
        counts.push_back((int32_t)c);
    for (const int32_t c : counts) {
        const int64_t unbounded = (int64_t)c + 1;
        const int32_t next = next_loop_count(c);
        ASSERT_EQ(next % 100, unbounded % 100) << c;
        ASSERT_EQ(next > 100, unbounded > 100) << c;
        ASSERT_GE(next, 1) << c;
        ASSERT_LE(next, 200) << c;
        if (c < 200) {
            ASSERT_EQ(next, c + 1) << "no fold before the ring has filled twice";
        }
    }
    /* 2^31 mod 100 = 48. */
    EXPECT_EQ(next_loop_count(INT32_MAX), 148);
}

} // namespace
