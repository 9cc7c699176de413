/*
 * sgp4_verification_test.cpp - SGP4 against the published verification set
 * of Vallado, Crawford, Hujsak and Kelso (2006): the element sets of
 * SGP4-VER.TLE, each with the start, stop and step (minutes) of its run
 * after column 69 of line 2, and the states of tcppver.out (TEME, km and
 * km/s) at every time of every run.  A run stops at the first time where the
 * propagation fails; tcppver.out lists the states up to that time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "astro/sgp4.h"
#include "elements/tle_parse.h"
#include "sgp4_verification_data.h"

using namespace tavri_run;

namespace
{

using sgp4_verification::Case;
using sgp4_verification::State;

std::vector<Case> read_cases()
{
    std::vector<Case> cases = sgp4_verification::read_cases();
    EXPECT_FALSE(cases.empty()) << "SGP4-VER.TLE and tcppver.out read, one block of states per set";
    return cases;
}

/* The times of a run as the verification output was made: the epoch, then
 * start, start + step, ... up to stop, the last one clamped to stop. */
std::vector<double> run_times(const Case &c)
{
    std::vector<double> times{0.0};
    double t = c.start;
    if (std::fabs(t) > 1e-8)
        t -= c.step;
    while (t < c.stop) {
        t = std::min(t + c.step, c.stop);
        times.push_back(t);
    }
    return times;
}

} // namespace

// Tolerances: 0.035 mm in position and 0.002 mm/s in velocity, four times
// the largest differences achieved (0.0084 mm, 0.0005 mm/s).  Those are the
// rounding of the reference, printed to 1e-8 km and 1e-9 km/s (half a unit
// is 0.005 mm and 0.0005 mm/s); a different order of the floating-point
// operations moves a 7000 km position by some 1e-9 mm.  Any fault in a
// constant or a term shows far above them.
TEST(Sgp4Verification, NearEarthCasesMatchThePublishedStates)
{
    const std::vector<Case> cases = read_cases();
    ASSERT_EQ(cases.size(), 33u);
    std::vector<int> deep_space, checksum_made_up;
    std::map<int, Sgp4Error> stopped;
    double worst_r = 0.0, worst_v = 0.0;
    int near_earth = 0, compared = 0;
    for (const Case &c : cases) {
        std::vector<ElementSet> sets;
        std::string error;
        if (!parse_element_sets(c.line1 + "\n" + c.line2 + "\n", "SGP4-VER.TLE", sets, error)) {
            /* The made-up error cases carry wrong checksums. */
            EXPECT_NE(error.find("checksum"), std::string::npos) << error;
            checksum_made_up.push_back(c.catalog);
            ASSERT_TRUE(parse_element_sets(c.line1 + "\n" + c.line2 + "\n", "SGP4-VER.TLE", sets,
                                           error, false))
                << error;
        }
        ASSERT_EQ(sets.front().catalog_number, c.catalog);
        Sgp4Model model;
        const Sgp4Error init = sgp4_init(sgp4_mean_elements(sets.front()), model);
        if (init == Sgp4Error::deep_space) {
            deep_space.push_back(c.catalog);
            continue;
        }
        ASSERT_EQ(init, Sgp4Error::none) << c.catalog;
        ++near_earth;
        const std::vector<double> times = run_times(c);
        ASSERT_LE(c.states.size(), times.size()) << c.catalog;
        for (std::size_t k = 0; k < c.states.size(); ++k) {
            const State &e = c.states[k];
            ASSERT_NEAR(e.t, times[k], 1e-6) << c.catalog;
            double r[3], v[3];
            ASSERT_EQ(sgp4_propagate(model, e.t, r, v), Sgp4Error::none)
                << c.catalog << " at " << e.t << " min";
            for (int i = 0; i < 3; ++i) {
                worst_r = std::max(worst_r, std::fabs(r[i] - e.r[i]));
                worst_v = std::max(worst_v, std::fabs(v[i] - e.v[i]));
                EXPECT_NEAR(r[i], e.r[i], 3.5e-8) << c.catalog << " at " << e.t << " min";
                EXPECT_NEAR(v[i], e.v[i], 2e-9) << c.catalog << " at " << e.t << " min";
            }
            ++compared;
        }
        if (c.states.size() < times.size()) {
            /* The run ended early: the next time must fail. */
            double r[3], v[3];
            const Sgp4Error error = sgp4_propagate(model, times[c.states.size()], r, v);
            EXPECT_NE(error, Sgp4Error::none) << c.catalog << " at " << times[c.states.size()];
            stopped[c.catalog] = error;
        }
    }
    std::printf("SGP4 verification: %d near-Earth sets, %d states compared; largest "
                "difference %.3g mm in position, %.3g mm/s in velocity\n",
                near_earth, compared, worst_r * 1e6, worst_v * 1e6);
    std::printf("skipped %zu deep-space sets (SDP4 is not built):", deep_space.size());
    for (int n : deep_space)
        std::printf(" %05d", n);
    std::printf("\n");
    for (const auto &[catalog, error] : stopped)
        std::printf("set %05d stops: %s\n", catalog, sgp4_error_text(error));

    /* tcppver.out lists no error codes; the sets' own comments say that
     * 28872 and 29141 are lost by decay within the run, and 22312 and 28350
     * (a decayed set and a 127 km perigee) fail by drag driving the mean
     * eccentricity negative before the radius drops under the Earth's. */
    const std::map<int, Sgp4Error> expected_stops = {{22312, Sgp4Error::eccentricity},
                                                     {28350, Sgp4Error::eccentricity},
                                                     {28872, Sgp4Error::decayed},
                                                     {29141, Sgp4Error::decayed}};
    EXPECT_EQ(stopped, expected_stops);
    EXPECT_EQ(near_earth, 9);
    EXPECT_EQ(deep_space.size(), 24u);
    EXPECT_EQ(checksum_made_up, (std::vector<int>{33333, 33334, 33335}));
}
