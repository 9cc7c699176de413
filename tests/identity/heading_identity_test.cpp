/*
 * The ground-track heading smoothing against its plain reading: the
 * plug-in keeps running sums of the ring and after each store adds up only
 * the slots from the one just written; the mean must be the sum taken
 * afresh from slot 0, bit for bit (signed zeros and not-a-numbers compared
 * as bits), for long runs of ordinary headings, headings with signed
 * zeros, infinities, not-a-numbers and huge values, through every sample
 * count the smoothing reaches (1 to 200, the fold from 200 back to 101).
 * The plain reading's means are frozen in heading_reference.h, digests of
 * their bits per block, written by make_heading_reference.py beside this
 * file from the same inputs (splitmix64, reference_inputs.h).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "heading_reference.h"
#include "reference_inputs.h"
#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

/* Headings with the awkward values mixed in. */
double awkward_sample(SplitMix64 &rng)
{
    const std::uint64_t pick = rng.next_u64() % 20;
    const double u = rng.unit();
    switch (pick) {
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
        return (2.0 * u - 1.0) * 1e308;
    case 6:
        return std::ldexp(-60.0 + 120.0 * u, -1070); /* subnormal */
    default:
        return -60.0 + 120.0 * u;
    }
}

/* Feeds n samples (sample(k) the k-th) to the plug-in and compares the
 * means, block by block, with the frozen digests. */
template <class Sample>
void expect_reference(int n, int block, const std::uint64_t *digests, Sample sample)
{
    Digest d;
    for (int k = 0; k < n; ++k) {
        d.add(avg_orb_dir(sample(k)));
        if ((k + 1) % block == 0 || k + 1 == n) {
            ASSERT_EQ(d.h, digests[k / block]) << "the means of samples " << k / block * block
                                               << " to " << k << " differ from the plain reading's";
            d = Digest{};
        }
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
    SplitMix64 rng{100};
    double heading = 30.0;
    expect_reference(100000, HEADING_BLOCK, HEADING_ORDINARY, [&](int) {
        heading += -0.7 + 1.4 * rng.unit();
        if (heading > 50.0 || heading < -50.0)
            heading = 0.0;
        return heading;
    });
}

TEST_F(HeadingIdentity, SignedZerosAndNonFiniteSamples)
{
    SplitMix64 rng{200};
    expect_reference(100000, HEADING_BLOCK, HEADING_AWKWARD,
                     [&](int) { return awkward_sample(rng); });
}

/* Runs of -0.0 alone: the sum of the slots is -0.0 only while every summed
 * slot is -0.0 and the sum starts at +0, so it stays +0. */
TEST_F(HeadingIdentity, NegativeZeroRuns)
{
    expect_reference(500, HEADING_BLOCK, HEADING_NEGATIVE_ZERO,
                     [](int k) { return (k % 7 == 3) ? 0.0 : -0.0; });
}

/* Every count the smoothing reaches (1 to 200, the fold from 200 back to
 * 101 every 100 samples after the ring has filled twice; the script checks
 * that its rounds reach them all), each passed with ring contents of every
 * kind: 200 rounds of 150 awkward samples in one run, a digest per round. */
TEST_F(HeadingIdentity, EveryReachableCountWithAwkwardRings)
{
    SplitMix64 rng{300};
    expect_reference(200 * HEADING_ROUND, HEADING_ROUND, HEADING_ROUNDS,
                     [&](int) { return awkward_sample(rng); });
}
