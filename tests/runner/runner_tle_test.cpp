/*
 * runner_tle_test.cpp - tavri-run --tle with the real plug-in: the Earth
 * and horizon nodes follow the SGP4 orbit as ERFA places it on the ground,
 * the summary names the set and its age, far epochs are warned about, the
 * sampling options apply, and the saved telemetry replays the run exactly.
 */
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "astro/sgp4.h"
#include "erfa_ground_position.h"
#include "feeds/tle_catalogue.h"
#include "feeds/tle_parse.h"
#include "runner_test_util.h"

namespace
{

using runner_test::csv_numbers;
using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;

const std::string ISS_2008 = std::string(TAVRI_DATA_DIR) + "/iss-2008.txt";
/* 2008-09-20T12:30:00Z, 4.3 minutes after the set's epoch; Unix seconds. */
const char *const EPOCH = "2008-09-20T12:30:00Z";
constexpr double EPOCH_UNIX = 1221913800.0;

/* Columns of frames.csv. */
enum { TIME = 1, EARTH_P = 2, EARTH_Y = 3, HORIZON_Z = 7 };

std::vector<std::vector<double>> read_frames(const std::string &path)
{
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line))
        rows.push_back(csv_numbers(line));
    return rows;
}

/* The ground position of a TEME position at a UTC instant, straight from
 * TEME: TEME is turned into the Earth-fixed frame by GMST (IAU 1982) alone,
 * UT1 taken as UTC, then geodetic coordinates on the plug-in's ellipsoid. */
erfa_reference::GroundPosition ground_of_teme(double unix_seconds, const double teme_km[3])
{
    const double ut1 = unix_seconds / 86400.0;
    double rz[3][3], pef[3];
    eraIr(rz);
    eraRz(eraGmst82(2440587.5, ut1), rz);
    double r[3] = {teme_km[0] * 1000.0, teme_km[1] * 1000.0, teme_km[2] * 1000.0};
    eraRxp(rz, r, pef);
    double lon, lat, height;
    EXPECT_EQ(eraGc2gde(6378140.0, 0.0033523298, pef, &lon, &lat, &height), 0);
    return {lat * 180.0 / ERFA_DPI, lon * 180.0 / ERFA_DPI, height / 1000.0};
}

} // namespace

// Tolerances, as the frame-cycle ground-track test sets them from the
// plug-in's own simplifications (its degree factor, one-term nutation and
// single precision): longitude 0.002 degrees, latitude 0.001 degrees,
// altitude 0.002 km.  Between 1 Hz samples the plug-in keeps a two-body
// orbit while SGP4 carries J2: under 6 mm apart after a second.
TEST(RunnerTle, EarthAndHorizonFollowTheSgp4OrbitOnTheGround)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--tle " + ISS_2008 + " --epoch " + EPOCH +
                                      " --rate 10 --duration 300 --out f.csv"
                                      " --plugin-stderr p.txt --save-telemetry t.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("tavri-run: SGP4 orbit of ISS (ZARYA), catalog number 25544, from " +
                         ISS_2008 + ", 1 Hz telemetry, faults none, seed 1\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  set        epoch 2008-09-20T12:25:40.104Z, host time 0 is 0.003 days "
                         "after the set's epoch (element set 292, revolution 56353)\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\n  warning "), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;

    ElementSetChoice choice;
    std::string error;
    ASSERT_TRUE(read_chosen_element_set(ISS_2008, "", EPOCH_UNIX, choice, error)) << error;
    Sgp4Model model;
    ASSERT_EQ(sgp4_init(sgp4_mean_elements(choice.set), model), Sgp4Error::none);

    int checked = 0;
    double worst_lon = 0, worst_lat = 0, worst_alt = 0;
    for (const auto &row : read_frames(dir + "/f.csv")) {
        if (row[TIME] < 3.0)
            continue; /* the plug-in starts once the time tag has changed */
        const double unix_seconds = EPOCH_UNIX + row[TIME];
        double teme[3], v[3];
        ASSERT_EQ(sgp4_propagate(model, (unix_seconds - choice.set.epoch_unix) / 60.0, teme, v),
                  Sgp4Error::none);
        const auto ref = ground_of_teme(unix_seconds, teme);
        worst_lon = std::max(
            worst_lon, std::fabs(erfa_reference::longitude_difference(row[EARTH_Y], ref.lon_deg)));
        worst_lat = std::max(worst_lat, std::fabs(row[EARTH_P] - ref.lat_deg));
        worst_alt = std::max(worst_alt, std::fabs(row[HORIZON_Z] - 6371.0 - ref.alt_km));
        ++checked;
    }
    EXPECT_GT(checked, 2900);
    EXPECT_LT(worst_lon, 0.002);
    EXPECT_LT(worst_lat, 0.001);
    EXPECT_LT(worst_alt, 0.002);
    std::printf("worst: longitude %.2g deg, latitude %.2g deg, altitude %.2g km\n", worst_lon,
                worst_lat, worst_alt);

    /* The saved telemetry replays the run byte for byte. */
    const auto replay = run_tavri(dir, std::string("--telemetry t.csv --epoch ") + EPOCH +
                                           " --rate 10 --duration 300 --out g.csv --quiet"
                                           " --plugin-stderr q.txt");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(read_file(dir + "/g.csv"), read_file(dir + "/f.csv"));
}

TEST(RunnerTle, EpochFarFromTheSetsIsWarnedOnStderrAndInTheSummary)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--tle " + ISS_2008 +
                                      " --epoch 2008-10-05T12:25:40Z --frames 20 --out f.csv"
                                      " --plugin-stderr p.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string warning =
        "the run starts 15.000 days after the set's epoch (more than 14 days): SGP4's error grows "
        "with that distance; use a newer element set";
    EXPECT_NE(r.err.find("tavri-run: warning: " + warning + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\n  warning    " + warning + "\n"), std::string::npos) << r.out;
    const auto before = run_tavri(dir, "--tle " + ISS_2008 +
                                           " --epoch 2008-09-05T12:25:40Z --frames 20 --quiet"
                                           " --plugin-stderr p.txt");
    EXPECT_NE(before.err.find("15.000 days before the set's epoch"), std::string::npos)
        << before.err;
    const auto near = run_tavri(dir, "--tle " + ISS_2008 +
                                         " --epoch 2008-10-04T12:25:40Z --frames 20 --quiet"
                                         " --plugin-stderr p.txt");
    EXPECT_TRUE(near.err.empty()) << "14 days is not yet warned about: " << near.err;
}

TEST(RunnerTle, SampleRateFaultsAndSatelliteApply)
{
    const std::string dir = test_directory();
    runner_test::write_file(dir + "/two.txt", read_file(ISS_2008) +
                                                  "1 00005U 58002B   00179.78495062  .00000023  "
                                                  "00000-0  28098-4 0  4753\n"
                                                  "2 00005  34.2682 348.7242 1859667 331.7664  "
                                                  "19.3264 10.82419157413667\n");
    const auto r =
        run_tavri(dir, std::string("--tle two.txt --satellite 5 --epoch 2000-06-28T06:00:00Z") +
                           " --rate 10 --duration 600 --sample-rate 2 --faults late,drop"
                           " --seed 3 --out f.csv --plugin-stderr p.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SGP4 orbit of catalog number 5, from two.txt, 2 Hz telemetry, faults "
                         "drop,late, seed 3"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("samples    1201 became current"), std::string::npos)
        << "two samples a second for 600 s\n"
        << r.out;
    EXPECT_EQ(r.out.find(" 0 rejected"), std::string::npos) << "late samples rejected\n" << r.out;
}
