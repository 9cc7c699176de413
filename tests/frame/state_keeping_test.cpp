// Orbital state keeping: the plausibility test of fresh samples and the
// start of time, Earth orientation and elements from one sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

// Sets debug_state because the rejection count is visible only in the log: each mismatch writes
// its number in the current run, and the tests read the count back from that text.
class PlausibilityTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vendra_test::make_kivo_scene();
        debug_state = 1;
    }
    // Only x differs, by exactly dx, so the result depends on dx alone.
    static int check_x_difference(double dx)
    {
        const double reported[3] = {7000000.0 + dx, -2000000.0, 10.0};
        const double estimated[3] = {7000000.0, -2000000.0, 10.0};
        return CheckDataValidity(reported, estimated);
    }
    static std::string ignoring(int n)
    {
        return "Ack.  Ignoring ISP Data set... May have arrived late? (" + std::to_string(n) +
               " of 50) \n";
    }
};

} // namespace

TEST_F(PlausibilityTest, PerAxisLimitIsStrict)
{
    // A difference of exactly 1000 still agrees, in either direction. The accepted rows stand
    // first, so the count is 0 when 1000.5 arrives and the two rejections log 1 and 2.
    struct {
        double dx;
        int result;
    } cases[] = {{999.0, 1}, {1000.0, 1}, {-1000.0, 1}, {1000.5, 0}, {-1000.5, 0}};
    for (auto c : cases)
        EXPECT_EQ(check_x_difference(c.dx), c.result) << c.dx;
    EXPECT_EQ(vendra_test::count_log(ignoring(1)), 1) << "the first rejection counts 1";
    EXPECT_EQ(vendra_test::count_log(ignoring(2)), 1);
}

TEST_F(PlausibilityTest, EachAxisAndTheFirstDisagreeingOneDecides)
{
    const double estimated[3] = {1.0e6, 2.0e6, 3.0e6};
    for (int axis = 0; axis < 3; ++axis) {
        double reported[3] = {1.0e6, 2.0e6, 3.0e6};
        // One axis off by 2000 is enough to reject, even though the other two agree exactly.
        reported[axis] += 2000.0;
        EXPECT_EQ(CheckDataValidity(reported, estimated), 0) << axis;
    }
}

TEST_F(PlausibilityTest, NotANumberDoesNotDisagree)
{
    // Comparisons with NaN are false, so a NaN difference never exceeds the limit and x counts as
    // agreeing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double reported[3] = {nan, 0.0, 0.0}, estimated[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(CheckDataValidity(reported, estimated), 1);
    const double reported2[3] = {nan, 5000.0, 0.0};
    EXPECT_EQ(CheckDataValidity(reported2, estimated), 0) << "the y axis still decides";
}

TEST_F(PlausibilityTest, FiftyRejectionsThenForcedThenCountingAgain)
{
    for (int k = 1; k <= 50; ++k)
        ASSERT_EQ(check_x_difference(5000.0), 0) << k;
    for (int k = 1; k <= 50; ++k)
        EXPECT_EQ(vendra_test::count_log(ignoring(k)), 1) << k;
    // The 51st mismatch is accepted although the difference is still 5000, so a lasting offset is
    // refused at most 50 times in a row.
    EXPECT_EQ(check_x_difference(5000.0), 1);
    EXPECT_EQ(vendra_test::count_log("Ack.  Forcing Integration of ISP dataset since max "
                                     "consecutive mismatches reached (50). \n"),
              1);
    // Without clearing, the number 1 logged by the first round would be counted as well.
    tavri_host::clear_log();
    EXPECT_EQ(check_x_difference(5000.0), 0);
    EXPECT_EQ(vendra_test::count_log(ignoring(1)), 1);
}

TEST_F(PlausibilityTest, AgreeingSampleResetsTheCount)
{
    for (int k = 0; k < 10; ++k)
        check_x_difference(5000.0);
    // Ten mismatches bring the count to 10; the agreeing sample puts it back to 0, so the next
    // mismatch logs 1 and not 11.
    EXPECT_EQ(check_x_difference(0.0), 1);
    tavri_host::clear_log();
    EXPECT_EQ(check_x_difference(5000.0), 0);
    EXPECT_EQ(vendra_test::count_log(ignoring(1)), 1);
}

TEST_F(PlausibilityTest, QuietWithoutDebugState)
{
    debug_state = 0;
    // 51 mismatches pass through both messages, 50 rejections and one forced acceptance, so both
    // are shown to be silent.
    for (int k = 0; k < 51; ++k)
        check_x_difference(5000.0);
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

TEST(OrbitalStateStart, StartsTimeEarthOrientationAndElementsAtTheHostTime)
{
    vendra_test::make_kivo_scene();
    tavri_host::set_seconds(1234.5);
    OE.true_anom = 99.0;
    rnp.in.init_option = Identity_RNP; // reset to the full model by the defaults
    const auto s = vendra_test::iss_sample(0.3, 1.0);
    initialize_orbital_state(s.pos, s.vel);
    EXPECT_EQ(start_time, 1234.5);
    EXPECT_EQ(rnp.in.init_option, Full_Term_RNP);
    EXPECT_EQ(rnp.out.J2000_mode, 1);
    EXPECT_EQ(myutime.work.time, 0.0);
    // 2451545.0 is the Julian date of the J2000 epoch, so the date only has to fall after it.
    EXPECT_GT(myutime.out.julian_date, 2451545.0);
    EXPECT_NEAR(OE.r_mag, 6378137.0 + 410000.0, 1e-6);
    EXPECT_NEAR(OE.inclination, 51.6 * M_PI / 180.0, 1e-12);
    EXPECT_LT(OE.e_mag, 1e-9);
    // The Earth-fixed matrix is a rotation.
    double det = 0;
    const auto &m = rnp.out.RNP;
    // A determinant of +1 rather than -1 rules out a mirrored axis.
    det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
          m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
          m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    EXPECT_NEAR(det, 1.0, 1e-12);
}

// The check of a sample's elements against the sample: the position they
// give back at zero elapsed time within 1000 m on each axis, a finite state,
// nothing logged, the record untouched.
class SampleGivenBackTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vendra_test::make_kivo_scene();
        debug_state = 1;
        debug_oe = 1;
        orb_car_to_elem(sample.pos, sample.vel, 3.986012e14, &orbit);
        tavri_host::clear_log();
    }
    const keshisp_standin::Sample sample = vendra_test::iss_sample(0.3, 1.0);
    ORBITAL_ELEMENTS orbit{};
};

TEST_F(SampleGivenBackTest, APositionWithin1000MetresOnEveryAxisIsGivenBack)
{
    struct {
        int axis;
        double offset; /* m */
        bool given_back;
    } cases[] = {{0, 0.0, true},     {0, 999.0, true},    {1, -999.0, true}, {2, 999.0, true},
                 {0, 1001.0, false}, {1, -1001.0, false}, {2, 1001.0, false}};
    for (const auto &c : cases) {
        double pos[3] = {sample.pos[0], sample.pos[1], sample.pos[2]};
        pos[c.axis] += c.offset;
        EXPECT_EQ(elements_give_back_sample(&orbit, pos), c.given_back)
            << "axis " << c.axis << ", " << c.offset << " m";
    }
}

TEST_F(SampleGivenBackTest, ANonFiniteStateIsNotGivenBack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double ORBITAL_ELEMENTS::*field :
         {&ORBITAL_ELEMENTS::semiparam, &ORBITAL_ELEMENTS::long_asc_node,
          &ORBITAL_ELEMENTS::mean_anom, &ORBITAL_ELEMENTS::e_mag}) {
        ORBITAL_ELEMENTS spoiled = orbit;
        spoiled.*field = nan;
        EXPECT_FALSE(elements_give_back_sample(&spoiled, sample.pos));
    }
}

// Kepler's equation that does not converge (a mean anomaly that is not a
// number, on an eccentric orbit) would warn in a propagation; in the check it says
// nothing, and the record is left as it was, bit for bit.
TEST_F(SampleGivenBackTest, TheCheckLogsNothingAndLeavesTheRecord)
{
    ORBITAL_ELEMENTS eccentric = orbit;
    eccentric.e_mag = 0.3;
    eccentric.mean_anom = std::numeric_limits<double>::quiet_NaN();
    const ORBITAL_ELEMENTS before = eccentric;
    elements_give_back_sample(&eccentric, sample.pos);
    EXPECT_TRUE(tavri_host::log_entries().empty());
    EXPECT_EQ(std::memcmp(&before, &eccentric, sizeof before), 0);
    // The same record propagated does warn: the check's silence is its own.
    double pos[3], vel[3];
    tavri_host::clear_log();
    orb_elem_to_car(3.986012e14, &eccentric, 0.0, pos, vel);
    EXPECT_EQ(vendra_test::log_texts(tavri_host::Level::warning).size(), 1u);
}
