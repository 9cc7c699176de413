/*
 * accuracy_test.cpp - the displayed ground position against the truth:
 * the split of a ground error along and across the track, the
 * simulation's truth between samples, and whole runs of tavri-run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "accuracy/accuracy_errors.h"
#include "accuracy/accuracy_observer.h"
#include "feeds/iss_simulation.h"
#include "feeds/telemetry_feed.h"
#include "map/map_geometry.h"
#include "runner_test_util.h"

namespace
{

using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;

constexpr double DEG = 3.14159265358979323846 / 180.0;

/* Azimuth (degrees from north) of a unit horizontal vector at p. */
double azimuth_of(const GroundPoint &p, const double v[3])
{
    const double lat = p.lat * DEG, lon = p.lon * DEG;
    const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                             std::cos(lat)};
    const double east[3] = {-std::sin(lon), std::cos(lon), 0.0};
    return std::atan2(v[0] * east[0] + v[1] * east[1] + v[2] * east[2],
                      v[0] * north[0] + v[1] * north[1] + v[2] * north[2]) /
           DEG;
}

// A display moved 50 km ahead along the true track has all of its error
// along-track; moved 50 km to the right, all of it cross-track.
TEST(RunnerAccuracyErrors, AlongAndCrossSplitOfPureOffsets)
{
    const OrbitState s = state_from_elements(iss_start_elements(), EARTH_GM);
    TrueState state;
    for (int k = 0; k < 3; ++k)
        state.position[k] = s.r[k], state.velocity[k] = s.v[k];
    const double c2t[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const TrueGround truth = true_ground(state, c2t);
    const GroundPoint here{truth.lat, truth.lon};
    const double heading = azimuth_of(here, truth.along);
    const double step = 50.0 / MAP_EARTH_RADIUS_KM / DEG; /* degrees of arc */
    struct Case {
        double turn, along, cross;
    } cases[] = {{0, 50, 0}, {180, -50, 0}, {90, 0, 50}, {-90, 0, -50}};
    for (const Case &c : cases) {
        const GroundPoint shown = destination(here, heading + c.turn, step);
        const GroundErrors e = ground_errors(truth, shown.lat, shown.lon, truth.alt_km + 0.5);
        /* 1e-6 km: the rounding of the unit vectors times the Earth's radius. */
        EXPECT_NEAR(e.along_km, c.along, 1e-6) << c.turn;
        EXPECT_NEAR(e.cross_km, c.cross, 1e-6) << c.turn;
        EXPECT_NEAR(e.ground_km, 50.0, 1e-6) << c.turn;
        EXPECT_NEAR(e.alt_km, 0.5, 1e-9);
    }
    /* The track of the prograde orbit at the ascending node heads north-east. */
    EXPECT_GT(heading, 0.0);
    EXPECT_LT(heading, 90.0);
}

// The simulation's truth meets its own samples exactly, and between them
// matches an integration with steps a hundred times finer within a
// millimetre (the fourth-order method's error over one step of a second).
TEST(RunnerAccuracyTruth, SimulationTruthBetweenSamplesIsItsIntegration)
{
    SimulationSettings settings;
    settings.sample_rate = 0.1;
    SimulationFeed feed(settings);
    const TruthSource *truth = feed.truth();
    ASSERT_NE(truth, nullptr);
    OrbitState fine = state_from_elements(iss_start_elements(), EARTH_GM);
    double fine_time = 0.0;
    for (double t = 0.0; t <= 60.0; t += 2.5) {
        const TelemetryRow *row = feed.advance(t);
        TrueState state;
        ASSERT_TRUE(truth->truth_at(t, state));
        if (row != nullptr) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(state.position[k], row->value[POS_X + k]) << t;
        }
        while (fine_time < t - 1e-9) {
            rk4_step(fine, 0.01);
            fine_time += 0.01;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(state.position[k], fine.r[k], 1e-3) << t;
            EXPECT_NEAR(state.velocity[k], fine.v[k], 1e-6) << t;
        }
    }
}

struct AccuracyRow {
    double time, ground, drift, alt;
    std::string kind;
};

std::vector<AccuracyRow> read_accuracy(const std::string &path)
{
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, ACCURACY_CSV_HEADER);
    std::vector<AccuracyRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        if (cells.size() != 13u) {
            ADD_FAILURE() << line;
            break;
        }
        rows.push_back({std::stod(cells[1]), std::stod(cells[9]), std::stod(cells[12]),
                        std::stod(cells[8]), cells[2]});
    }
    return rows;
}

// Perfect telemetry taken up at every frame: what is left is the plug-in's
// own models.  Its sidereal angles use the degree factor 0.01745329 instead
// of pi/180 (a relative 1.44e-7 of the unreduced GMST, about 0.0011 degrees
// of longitude in 2019, 75 m at the station's latitudes), its nutation is
// one term (up to 1.3 arcsec of sidereal time, 0.6 arcsec of the pole, some
// 40 m), its ellipsoid is a = 6378.14 km and its geodetic iteration and
// node values single precision (a few metres; 0.4 m steps of latitude).
// IAU 1976/1980 against 2006/2000A differ by only 0.015 arcsec (0.5 m).
// Together: about 0.12 km on the ground, 0.01 km in altitude at most.
TEST(RunnerAccuracyRun, PerfectTelemetryAtEveryFrameLeavesThePluginsModelError)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --rate 1 --sample-rate 1 "
                                  "--duration 5600 --accuracy a.csv --plugin-stderr /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = read_accuracy(dir + "/a.csv");
    ASSERT_GT(rows.size(), 5500u);
    double worst = 0, least = 1e9, worst_alt = 0;
    for (const AccuracyRow &row : rows) {
        EXPECT_EQ(row.kind, "fresh") << row.time;
        worst = std::max(worst, row.ground), least = std::min(least, row.ground);
        worst_alt = std::max(worst_alt, std::fabs(row.alt));
    }
    EXPECT_LT(worst, 0.15);
    EXPECT_GT(least, 0.03); /* the degree factor's longitude bias is always there */
    EXPECT_LT(worst_alt, 0.012);
    EXPECT_NE(r.out.find("accuracy   ground error max 0.1"), std::string::npos) << r.out;
}

// Samples every 10 s: between samples the plug-in propagates a two-body
// orbit where the truth has J2, and the display drifts from the truth
// from zero at each sample.  The drift is of the size of the plug-in's
// single-precision steps (0.4 m), so the saw-tooth is shown by its mean
// over the 120 intervals of 20 minutes, second by second since the
// sample: growing every second, largest just before the next sample.
TEST(RunnerAccuracyRun, SamplesEveryTenSecondsGiveTheSawTooth)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --rate 10 --sample-rate 0.1 "
                                  "--duration 1200 --accuracy a.csv --plugin-stderr /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    double sum[10] = {}, count[10] = {};
    for (const AccuracyRow &row : read_accuracy(dir + "/a.csv")) {
        if (row.time < 10.0)
            continue;
        const double since = std::fmod(row.time + 1e-9, 10.0);
        if (since < 1e-6) {
            EXPECT_EQ(row.kind, "fresh") << row.time;
        }
        const int bin = static_cast<int>(since);
        sum[bin] += row.drift, count[bin] += 1;
    }
    for (int k = 1; k < 10; ++k)
        EXPECT_GT(sum[k] / count[k], sum[k - 1] / count[k - 1]) << k;
    EXPECT_GT(sum[9] / count[9], 2.0 * sum[0] / count[0]);
}

TEST(RunnerAccuracyRun, AReplayHasNoTruth)
{
    const std::string dir = test_directory();
    ASSERT_EQ(run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --duration 30 --save-telemetry p.csv "
                             "--quiet")
                  .status,
              0);
    const auto replay = run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --telemetry p.csv "
                                       "--out-dir out --plugin-stderr /dev/null");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.out.find("accuracy   not known: the telemetry source has no truth"),
              std::string::npos)
        << replay.out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/accuracy.csv"));
    const auto asked = run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --telemetry p.csv "
                                      "--accuracy a.csv");
    EXPECT_EQ(asked.status, 2);
    EXPECT_NE(asked.err.find("--accuracy: the telemetry source has no truth"), std::string::npos)
        << asked.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.csv"));
}

TEST(RunnerAccuracyRun, OutDirWritesTheReportAndItsPicture)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --duration 300 --faults all "
                                  "--seed 7 --out-dir out --dut1 -0.2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("95%"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("UT1 - UTC -0.2 s"), std::string::npos) << r.out;
    EXPECT_GT(read_accuracy(dir + "/out/accuracy.csv").size(), 300u * 60u - 120u);
    EXPECT_EQ(std::system(("xmllint --noout '" + dir + "/out/accuracy.svg'").c_str()), 0);
    EXPECT_EQ(run_tavri(dir, "--dut1 1.5").status, 2);
}

} // namespace
