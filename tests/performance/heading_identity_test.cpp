/*
 * The ground-track heading smoothing against its straightforward
 * evaluation written here: the plug-in keeps running sums of the ring and
 * after each store adds up only the slots from the one just written; the
 * mean must be the sum taken afresh from slot 0, bit for bit (signed zeros
 * and not-a-numbers compared as bits), for long runs of ordinary headings,
 * headings with signed zeros, infinities, not-a-numbers and huge values,
 * through every sample count the smoothing reaches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

/* The smoothing as written: store, then sum slots 0 to n - 1 in order. */
struct StraightforwardRing {
    double values[100] = {};
    int32_t count = 0;
    double lastavg = 0.0;

    double add(double sample)
    {
        if (count > 100) {
            if (sample < -56.0 || sample > 56.0)
                sample = lastavg;
            else if (std::fabs(sample) - std::fabs(lastavg) > 3.0)
                sample = lastavg;
        }
        values[count % 100] = sample;
        count = count < 200 ? count + 1 : 101 + (count - 100) % 100;
        const int32_t n = count > 99 ? 100 : count;
        double sum = 0.0;
        for (int32_t i = 0; i < n; i++)
            sum += values[i];
        lastavg = sum / n;
        return count > 99 ? lastavg : 0.0;
    }
};

bool same_bits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

/* Headings with the awkward values mixed in. */
double awkward_sample(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> pick(0, 19);
    std::uniform_real_distribution<double> heading(-60.0, 60.0), wide(-1e308, 1e308);
    switch (pick(rng)) {
    case 0:
        return -0.0;
    case 1:
        return 0.0;
    case 2:
        return std::numeric_limits<double>::quiet_NaN();
    case 3:
        return std::numeric_limits<double>::infinity();
    case 4:
        return -std::numeric_limits<double>::infinity();
    case 5:
        return wide(rng);
    case 6:
        return std::ldexp(heading(rng), -1070); /* subnormal */
    default:
        return heading(rng);
    }
}

class HeadingIdentity : public ::testing::Test
{
  protected:
    /* Every test runs in a process of its own (gtest_discover_tests): the
     * plug-in's ring starts empty, like the reference's. */
    void SetUp() override { vendra_test::make_kivo_scene(); }
};

} // namespace

TEST_F(HeadingIdentity, OrdinaryTrackOverManyRings)
{
    StraightforwardRing ref;
    std::mt19937_64 rng(100);
    std::normal_distribution<double> wobble(0.0, 0.4);
    double heading = 30.0;
    for (int k = 0; k < 100000; ++k) {
        heading += wobble(rng);
        if (heading > 50.0 || heading < -50.0)
            heading = 0.0;
        const double expected = ref.add(heading);
        const double got = avg_orb_dir(heading);
        ASSERT_TRUE(same_bits(got, expected)) << k << ": " << got << " vs " << expected;
    }
}

TEST_F(HeadingIdentity, SignedZerosAndNonFiniteSamples)
{
    StraightforwardRing ref;
    std::mt19937_64 rng(200);
    for (int k = 0; k < 100000; ++k) {
        const double sample = awkward_sample(rng);
        const double expected = ref.add(sample);
        const double got = avg_orb_dir(sample);
        ASSERT_TRUE(same_bits(got, expected)) << k << ": " << got << " vs " << expected;
    }
}

/* Runs of -0.0 alone: the sum of the slots is -0.0 only while every summed
 * slot is -0.0 and the sum starts at +0, so it stays +0. */
TEST_F(HeadingIdentity, NegativeZeroRuns)
{
    StraightforwardRing ref;
    for (int k = 0; k < 500; ++k) {
        const double sample = (k % 7 == 3) ? 0.0 : -0.0;
        ASSERT_TRUE(same_bits(avg_orb_dir(sample), ref.add(sample))) << k;
    }
}

/* Every count the smoothing reaches (0 to 200, the fold from 200 back to
 * 101 every 100 samples after the ring has filled twice), each passed
 * with ring contents of every kind: 200 rounds of 150 awkward samples in
 * one run, checked at every sample. */
TEST_F(HeadingIdentity, EveryReachableCountWithAwkwardRings)
{
    StraightforwardRing ref;
    std::mt19937_64 rng(300);
    for (int round = 0; round < 200; ++round) {
        for (int k = 0; k < 150; ++k) {
            const double sample = awkward_sample(rng);
            ASSERT_TRUE(same_bits(avg_orb_dir(sample), ref.add(sample)))
                << "round " << round << " call " << k << ", count " << ref.count;
        }
    }
    EXPECT_GT(ref.count, 100);
    EXPECT_LE(ref.count, 200);
}
