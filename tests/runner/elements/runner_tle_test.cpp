/*
 * runner_tle_test.cpp - tavri-run --tle with the real plug-in: the Earth
 * and horizon nodes follow the SGP4 orbit as ERFA places it on the ground,
 * the summary names the set and its age, far epochs are warned about, the
 * sampling options apply, and the saved telemetry carries GPS time tags with
 * the leap seconds of its date and replays the run exactly.
 */
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <sstream>
#include <vector>

#include <ctime>

#include "erfa_ground_position.h"
#include "runner_test_util.h"
#include "sgp4_verification_data.h"

namespace
{

using runner_test::csv_numbers;
using runner_test::expect_gps_time_tags;
using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;
using runner_test::write_file;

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

/* Unix seconds of an element set's epoch field (columns 19-32 of line 1:
 * two-digit year, 57-99 in the 1900s, and the day of the year with its
 * fraction), by ERFA's calendar. */
double set_epoch_unix(const std::string &line1)
{
    const int yy = std::stoi(line1.substr(18, 2));
    const double day = std::stod(line1.substr(20, 12));
    double d1, d2;
    EXPECT_EQ(eraCal2jd(yy < 57 ? 2000 + yy : 1900 + yy, 1, 1, &d1, &d2), 0);
    return ((d1 - 2440587.5) + d2 + (day - 1.0)) * 86400.0;
}

/* "YYYY-MM-DDTHH:MM:SS.mmmZ" of whole Unix milliseconds, by gmtime. */
std::string iso_of_unix_ms(long long ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm face{};
    gmtime_r(&seconds, &face);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", face.tm_year + 1900,
                  face.tm_mon + 1, face.tm_mday, face.tm_hour, face.tm_min, face.tm_sec, ms % 1000);
    return text;
}

} // namespace

// A run on a set of the published verification set shows, at every
// published time, the ground position of the published TEME state (the run
// starts at the set's epoch rounded to the millisecond; the state is moved
// by that fraction of a millisecond along its velocity).  Tolerances, as the
// frame-cycle ground-track test sets them from the plug-in's own
// simplifications (its degree factor, one-term nutation and single
// precision): longitude 0.002 degrees, latitude 0.001 degrees, altitude
// 0.002 km.  Between 1 Hz samples the plug-in keeps a two-body orbit while
// SGP4 carries J2: under 6 mm apart after a second.
TEST(RunnerTle, EarthAndHorizonShowThePublishedVerificationStates)
{
    const std::vector<sgp4_verification::Case> cases = sgp4_verification::read_cases();
    ASSERT_FALSE(cases.empty());
    /* A low orbit under strong drag (perigee 377 km) and a sun-synchronous
     * one of eccentricity under 1e-4 (the dropped drag terms). */
    for (const int catalog : {6251, 28057}) {
        const sgp4_verification::Case *c = sgp4_verification::find_case(cases, catalog);
        ASSERT_NE(c, nullptr) << catalog;
        const std::string dir = test_directory();
        write_file(dir + "/set.txt", c->line1 + "\n" + c->line2 + "\n");
        const double set_epoch = set_epoch_unix(c->line1);
        const long long run_ms = std::llround(set_epoch * 1000.0);
        const double late = static_cast<double>(run_ms) / 1000.0 - set_epoch; /* s */
        const auto r = run_tavri(dir, "--tle set.txt --epoch " + iso_of_unix_ms(run_ms) +
                                          " --rate 1 --duration 43200 --out f.csv --quiet"
                                          " --plugin-stderr p.txt");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::vector<double>> frames = read_frames(dir + "/f.csv");
        int checked = 0;
        for (const sgp4_verification::State &s : c->states) {
            const double t = s.t * 60.0; /* host seconds */
            if (t < 60.0 || t > 43200.0)
                continue; /* the plug-in starts once the time tag has changed */
            const auto k = static_cast<std::size_t>(std::llround(t));
            ASSERT_LT(k, frames.size());
            ASSERT_EQ(frames[k][TIME], t);
            double teme[3];
            for (int i = 0; i < 3; ++i)
                teme[i] = s.r[i] + s.v[i] * late;
            const auto ref = ground_of_teme(static_cast<double>(run_ms) / 1000.0 + t, teme);
            EXPECT_LT(
                std::fabs(erfa_reference::longitude_difference(frames[k][EARTH_Y], ref.lon_deg)),
                0.002)
                << catalog << " at " << s.t << " min";
            EXPECT_LT(std::fabs(frames[k][EARTH_P] - ref.lat_deg), 0.001)
                << catalog << " at " << s.t << " min";
            EXPECT_LT(std::fabs(frames[k][HORIZON_Z] - 6371.0 - ref.alt_km), 0.002)
                << catalog << " at " << s.t << " min";
            ++checked;
        }
        EXPECT_EQ(checked, 6) << catalog << ": 120, 240, ... 720 min";
    }
}

TEST(RunnerTle, SummaryTagsAndReplayOfAnIssRun)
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

    /* The saved telemetry's time tags are GPS seconds with the leap
     * seconds of 2008 (ERFA's table: TAI - UTC 33 s, GPS - UTC 14 s). */
    double tai_minus_utc;
    ASSERT_EQ(eraDat(2008, 9, 20, 0.5, &tai_minus_utc), 0);
    int rows = 0;
    ASSERT_NO_FATAL_FAILURE(
        expect_gps_time_tags(read_file(dir + "/t.csv"), EPOCH_UNIX, tai_minus_utc, "", rows));
    EXPECT_EQ(rows, 301);

    /* The saved telemetry replays the run byte for byte. */
    const auto replay = run_tavri(dir, std::string("--telemetry t.csv --epoch ") + EPOCH +
                                           " --rate 10 --duration 300 --out g.csv --quiet"
                                           " --plugin-stderr q.txt");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(read_file(dir + "/g.csv"), read_file(dir + "/f.csv"));
}

// A run more than 14 days from the set's epoch, after or before it, is
// warned about on standard error and in the summary; 14 days is not.  The
// set's epoch is 2008-09-20T12:25:40.104Z.
TEST(RunnerTle, EpochFarFromTheSetsIsWarnedOnStderrAndInTheSummary)
{
    struct Case {
        const char *epoch;
        const char *warning; /* "": none */
    };
    const Case cases[] = {
        {"2008-10-05T12:25:40Z", "the run starts 15.000 days after the set's epoch (more than 14 "
                                 "days): SGP4's error grows with that distance; use a newer "
                                 "element set"},
        {"2008-09-05T12:25:40Z", "the run starts 15.000 days before the set's epoch (more than 14 "
                                 "days): SGP4's error grows with that distance; use a newer "
                                 "element set"},
        {"2008-10-04T12:25:40Z", ""},
    };
    const std::string dir = test_directory();
    for (const Case &c : cases) {
        const auto r = run_tavri(dir, "--tle " + ISS_2008 + " --epoch " + c.epoch +
                                          " --frames 20 --out f.csv --plugin-stderr p.txt");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string warning = c.warning;
        if (warning.empty()) {
            EXPECT_EQ(r.err, "") << c.epoch << ": 14 days is not yet warned about";
            EXPECT_EQ(r.out.find("\n  warning "), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.err, "tavri-run: warning: " + warning + "\n") << c.epoch;
            EXPECT_NE(r.out.find("\n  warning    " + warning + "\n"), std::string::npos) << r.out;
        }
    }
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
