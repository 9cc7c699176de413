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
#include "feeds/tle_parse.h"

namespace
{

const std::string DATA = SGP4_VERIFICATION_DIR;

struct Expected {
    double t, r[3], v[3];
};

struct Case {
    std::string line1, line2;
    double start = 0, stop = 0, step = 0;
    int catalog = 0;
    std::vector<Expected> states;
};

std::vector<Case> read_cases()
{
    std::vector<Case> cases;
    std::ifstream tle(DATA + "/SGP4-VER.TLE");
    std::string line;
    while (std::getline(tle, line)) {
        if (line.rfind("1 ", 0) == 0) {
            cases.emplace_back();
            cases.back().line1 = line.substr(0, 69);
        } else if (line.rfind("2 ", 0) == 0) {
            cases.back().line2 = line.substr(0, 69);
            std::istringstream run(line.substr(69));
            run >> cases.back().start >> cases.back().stop >> cases.back().step;
        }
    }
    std::ifstream out(DATA + "/tcppver.out");
    std::size_t index = 0;
    while (std::getline(out, line)) {
        std::istringstream words(line);
        if (line.find("xx") != std::string::npos) {
            EXPECT_LT(index, cases.size());
            words >> cases[index++].catalog;
            continue;
        }
        Expected e;
        words >> e.t >> e.r[0] >> e.r[1] >> e.r[2] >> e.v[0] >> e.v[1] >> e.v[2];
        cases[index - 1].states.push_back(e);
    }
    EXPECT_EQ(index, cases.size()) << "one block of states per element set";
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

// Tolerances: 1 m in position and 1 mm/s in velocity, well above the
// printed precision of the reference (1e-8 km, 1e-9 km/s) and far below any
// modelling fault (a wrong term moves the ISS by kilometres in a day).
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
            const Expected &e = c.states[k];
            ASSERT_NEAR(e.t, times[k], 1e-6) << c.catalog;
            double r[3], v[3];
            ASSERT_EQ(sgp4_propagate(model, e.t, r, v), Sgp4Error::none)
                << c.catalog << " at " << e.t << " min";
            for (int i = 0; i < 3; ++i) {
                worst_r = std::max(worst_r, std::fabs(r[i] - e.r[i]));
                worst_v = std::max(worst_v, std::fabs(v[i] - e.v[i]));
                EXPECT_NEAR(r[i], e.r[i], 1e-3) << c.catalog << " at " << e.t << " min";
                EXPECT_NEAR(v[i], e.v[i], 1e-6) << c.catalog << " at " << e.t << " min";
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
