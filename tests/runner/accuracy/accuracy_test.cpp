/*
 * accuracy_test.cpp - the displayed ground position against the truth:
 * the split of a ground error along and across the track, the
 * simulation's truth between samples, and whole runs of tavri-run.
 */
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "accuracy/accuracy_errors.h"
#include "accuracy/accuracy_observer.h"
#include "feeds/iss_simulation.h"
#include "feeds/simulation_feed.h"
#include "ground_separation.h"
#include "map/map_geometry.h"
#include "model/telemetry_feed.h"
#include "runner_test_util.h"

using namespace tavri_run;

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

/* ---- An independent track direction: ERFA ground positions 1 s apart -- */

constexpr std::int64_t EPOCH_MS = 1575914400000LL; /* 2019-12-09T18:00:00Z */

/* GCRS to Earth-fixed at the Unix instant (UT1 = UTC, no polar motion). */
void erfa_c2t(double unix_seconds, double m[3][3])
{
    const double utc1 = 2440587.5, utc2 = unix_seconds / 86400.0;
    double tai1, tai2, tt1, tt2;
    eraUtctai(utc1, utc2, &tai1, &tai2);
    eraTaitt(tai1, tai2, &tt1, &tt2);
    eraC2t06a(tt1, tt2, utc1, utc2, 0.0, 0.0, m);
}

/* The geodetic ground point (WGS 84, eraGc2gd) of a J2000 position (m) at
 * the instant, as the map's unit vector. */
void ground_unit_vector(const double r_j2000[3], double unix_seconds, double u[3])
{
    double rb[3][3], rp[3][3], rbp[3][3], gcrs[3], m[3][3], itrs[3];
    eraBp06(ERFA_DJ00, 0.0, rb, rp, rbp);
    eraTrxp(rb, const_cast<double *>(r_j2000), gcrs);
    erfa_c2t(unix_seconds, m);
    eraRxp(m, gcrs, itrs);
    double lon, lat, height;
    eraGc2gd(ERFA_WGS84, itrs, &lon, &lat, &height);
    u[0] = std::cos(lat) * std::cos(lon), u[1] = std::cos(lat) * std::sin(lon);
    u[2] = std::sin(lat);
}

/* The azimuth (degrees from north) of the ground track at the state's
 * instant, from its ground points half a second before and after (a
 * centred difference, two-body motion over the half second). */
double track_azimuth(const OrbitState &s, double unix_seconds)
{
    const double r = std::sqrt(s.r[0] * s.r[0] + s.r[1] * s.r[1] + s.r[2] * s.r[2]);
    double before[3], after[3], a[3], b[3], mid[3];
    for (int k = 0; k < 3; ++k) {
        const double accel = -EARTH_GM * s.r[k] / (r * r * r);
        before[k] = s.r[k] - 0.5 * s.v[k] + 0.125 * accel;
        after[k] = s.r[k] + 0.5 * s.v[k] + 0.125 * accel;
    }
    ground_unit_vector(before, unix_seconds - 0.5, a);
    ground_unit_vector(after, unix_seconds + 0.5, b);
    ground_unit_vector(s.r, unix_seconds, mid);
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = b[k] - a[k];
    const GroundPoint p{std::asin(mid[2]) / DEG, std::atan2(mid[1], mid[0]) / DEG};
    return azimuth_of(p, d);
}

// A display moved 50 km ahead along the true track has all of its error
// along-track; moved 50 km to the right, all of it cross-track.  The track's
// direction comes from ERFA's ground positions half a second either side
// (eraC2t06a at each instant, eraGc2gd).  Tolerance 1e-6 km, twelve times
// the 8e-8 km achieved: the two directions agree to 2e-12 rad.  A direction
// taken from the velocity instead of the geodetic ground points is 0.03
// degree off (0.028 km of 50).
TEST(RunnerAccuracyErrors, AlongAndCrossSplitOfPureOffsets)
{
    const OrbitState s = state_from_elements(iss_start_elements(), EARTH_GM);
    TrueState state;
    for (int k = 0; k < 3; ++k)
        state.position[k] = s.r[k], state.velocity[k] = s.v[k];
    const double t = static_cast<double>(EPOCH_MS) / 1000.0;
    double c2t[3][3];
    erfa_c2t(t, c2t);
    const TrueGround truth = true_ground(state, c2t);
    const GroundPoint here{truth.lat, truth.lon};
    const double heading = track_azimuth(s, t);
    const double step = 50.0 / MAP_EARTH_RADIUS_KM / DEG; /* degrees of arc */
    struct Case {
        double turn, along, cross;
    } cases[] = {{0, 50, 0}, {180, -50, 0}, {90, 0, 50}, {-90, 0, -50}};
    for (const Case &c : cases) {
        const GroundPoint shown = destination(here, heading + c.turn, step);
        const GroundErrors e = ground_errors(truth, shown.lat, shown.lon, truth.alt_km + 0.5);
        EXPECT_NEAR(e.along_km, c.along, 1e-6) << c.turn;
        EXPECT_NEAR(e.cross_km, c.cross, 1e-6) << c.turn;
        EXPECT_NEAR(e.ground_km, 50.0, 1e-6) << c.turn;
        EXPECT_NEAR(e.alt_km, 0.5, 1e-9);
    }
    /* The track of the prograde orbit at the ascending node heads north-east. */
    EXPECT_GT(heading, 0.0);
    EXPECT_LT(heading, 90.0);
}

/* Geodetic latitude and longitude (degrees) of a J2000 position (m) at the
 * Unix instant, by ERFA alone. */
GroundPoint erfa_ground(const double r_j2000[3], double unix_seconds)
{
    double u[3];
    ground_unit_vector(r_j2000, unix_seconds, u);
    return {std::asin(u[2]) / DEG, std::atan2(u[1], u[0]) / DEG};
}

// A display frozen on the track at the last sample before an outage (here
// the ascending node, where the ground track is straight) stays on the
// track while the station flies on: its error is along-track, behind the
// station by the ground distance flown (within 0.1 %, the sphere's
// distance against the arc of the geodetic points), and across the track
// under 0.5 km after 60 s.  Away from the equator the track bends with the
// Earth's turning (a curvature 2 omega sin(lat) / v: 1.5 km in 60 s at
// 51.6 degrees), so the bound holds at low latitudes only.
TEST(RunnerAccuracyErrors, FrozenDisplayFallsBehindAlongTheTrack)
{
    SimulationSettings settings;
    settings.epoch_ms = EPOCH_MS;
    SimulationFeed feed(settings);
    const TruthSource *truth = feed.truth();
    ASSERT_NE(truth, nullptr);
    /* The ascending node: the first second at which z turns positive. */
    double node = 0.0;
    TrueState start;
    for (double t = 0.0, z = 1.0;; t += 1.0) {
        feed.advance(t);
        ASSERT_TRUE(truth->truth_at(t, start));
        if (z < 0.0 && start.position[2] >= 0.0) {
            node = t;
            break;
        }
        z = start.position[2];
        ASSERT_LT(t, 6000.0) << "no ascending node in an orbit";
    }
    const double t0 = static_cast<double>(EPOCH_MS) / 1000.0 + node;
    const GroundPoint frozen = erfa_ground(start.position, t0);
    EXPECT_LT(std::fabs(frozen.lat), 0.1);
    double previous_behind = 0.0;
    for (double t = 10.0; t <= 60.0; t += 10.0) {
        feed.advance(node + t);
        TrueState now;
        ASSERT_TRUE(truth->truth_at(node + t, now));
        double c2t[3][3];
        erfa_c2t(t0 + t, c2t);
        const TrueGround g = true_ground(now, c2t);
        const GroundErrors e = ground_errors(g, frozen.lat, frozen.lon, g.alt_km);
        const GroundPoint here = erfa_ground(now.position, t0 + t);
        const double flown = angular_distance(frozen, here) * DEG * MAP_EARTH_RADIUS_KM;
        EXPECT_NEAR(-e.along_km, flown, 1e-3 * flown) << t << " s";
        EXPECT_LT(std::fabs(e.cross_km), 0.5) << t << " s";
        EXPECT_GT(-e.along_km, previous_behind + 60.0) << t << " s: about 70 km more each 10 s";
        previous_behind = -e.along_km;
        if (t == 60.0)
            std::printf("frozen 60 s at the node: along %.3f km, cross %.3f km\n", e.along_km,
                        e.cross_km);
    }
    EXPECT_GT(previous_behind, 400.0);
}

// The summary's largest, RMS and 95th-percentile ground errors and its
// largest along-track, cross-track, altitude and drift values are those of
// the frames in the accuracy report, computed here from its rows (nearest
// rank for the percentile).  A run with an outage spreads the errors from
// metres to hundreds of kilometres.  Tolerance 0.0015 km: the summary's
// three decimals and the report's six.
TEST(RunnerAccuracyRun, PrintedLargestRmsAndPercentileAreThoseOfTheFrames)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --rate 10 --duration 600 "
                                  "--faults outage --seed 3 --accuracy a.csv "
                                  "--plugin-stderr /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(read_file(dir + "/a.csv"));
    std::string line;
    std::getline(in, line);
    std::vector<double> ground;
    double largest = 0, largest_time = 0, along = 0, cross = 0, alt = 0, drift = 0, squares = 0;
    while (std::getline(in, line)) {
        const std::vector<double> row = runner_test::csv_numbers(line);
        ASSERT_EQ(row.size(), 13u);
        if (row[9] > largest)
            largest = row[9], largest_time = row[1];
        along = std::max(along, std::fabs(row[10]));
        cross = std::max(cross, std::fabs(row[11]));
        alt = std::max(alt, std::fabs(row[8]));
        drift = std::max(drift, row[12]);
        squares += row[9] * row[9];
        ground.push_back(row[9]);
    }
    ASSERT_GT(ground.size(), 5000u);
    std::sort(ground.begin(), ground.end());
    std::size_t at = 0; /* the first value with 95 % of all at or below it */
    while (static_cast<double>(at + 1) < 0.95 * static_cast<double>(ground.size()))
        ++at;
    const double rms = std::sqrt(squares / static_cast<double>(ground.size()));
    EXPECT_GT(largest, 100.0) << "the outage shows";
    EXPECT_LT(ground[at], 0.9 * largest);

    const auto number_after = [&](const std::string &label) {
        const std::size_t p = r.out.find(label);
        EXPECT_NE(p, std::string::npos) << label << "\n" << r.out;
        return p == std::string::npos ? NAN
                                      : std::strtod(r.out.c_str() + p + label.size(), nullptr);
    };
    EXPECT_NEAR(number_after("ground error max "), largest, 0.0015);
    EXPECT_NEAR(number_after("km (at "), largest_time, 0.05);
    EXPECT_NEAR(number_after("RMS "), rms, 0.0015);
    EXPECT_NEAR(number_after("95% "), ground[at], 0.0015);
    EXPECT_EQ(number_after("km over "), static_cast<double>(ground.size()));
    EXPECT_NEAR(number_after("largest along-track "), along, 0.0015);
    EXPECT_NEAR(number_after("cross-track "), cross, 0.0015);
    EXPECT_NEAR(number_after("km, altitude "), alt, 0.0015);
    EXPECT_NEAR(number_after("drift between samples "), drift, 0.0015);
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
                EXPECT_EQ(state.position[k], row->value[Channel::pos_x + k]) << t;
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
