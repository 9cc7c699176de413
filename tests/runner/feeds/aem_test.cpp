/*
 * aem_test.cpp - the attitude ephemeris reader, its interpolation, and
 * --attitude end to end: an AEM written here from the simulation's own
 * attitude and replayed with the simulation's orbit gives the same
 * attitude inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/aem_attitude.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;

/* A rotation about a fixed axis at a steady rate: the exact attitude the
 * interpolation is compared with.  Scalar first. */
void steady_rotation(double t, double q[4])
{
    const double rate = 0.0011; /* rad/s, about the ISS's orbital rate */
    const double axis[3] = {0.6, 0.0, 0.8};
    const double half = 0.5 * (0.3 + rate * t);
    q[0] = std::cos(half);
    for (int k = 0; k < 3; ++k)
        q[k + 1] = std::sin(half) * axis[k];
}

std::string number(double v)
{
    char t[40];
    std::snprintf(t, sizeof t, "%.15f", v);
    return t;
}

/* A version-2 KVN message of the steady rotation every step seconds over
 * span seconds from 2027-01-02T00:00:00 UTC, with extra metadata lines;
 * flip negates every other quaternion (the same attitudes). */
std::string steady_message(int step, int span, const std::string &extra = "", bool flip = false,
                           const std::string &version = "2.0", bool scalar_first = false,
                           bool b2a = false)
{
    std::string t = "CCSDS_AEM_VERS = " + version +
                    "\nCREATION_DATE = 2027-01-01T00:00:00\nORIGINATOR = TAVRI TESTS\n"
                    "META_START\nOBJECT_NAME = ISS\nOBJECT_ID = 1998-067-A\nREF_FRAME_A = EME2000\n"
                    "REF_FRAME_B = SC_BODY_1\nATTITUDE_DIR = " +
                    std::string(b2a ? "B2A" : "A2B") +
                    "\nTIME_SYSTEM = UTC\nSTART_TIME = 2027-01-02T00:00:00\nSTOP_TIME = "
                    "2027-01-02T" +
                    std::string(span >= 3600 ? "01" : "00") + ":" +
                    (span % 3600 / 60 < 10 ? "0" : "") + std::to_string(span % 3600 / 60) +
                    ":00\nATTITUDE_TYPE = QUATERNION\n" + extra + "META_STOP\nDATA_START\n";
    for (int s = 0, k = 0; s <= span; s += step, ++k) {
        double q[4];
        steady_rotation(s, q);
        if (b2a)
            q[1] = -q[1], q[2] = -q[2], q[3] = -q[3];
        const double sign = flip && k % 2 ? -1.0 : 1.0;
        char epoch[40];
        std::snprintf(epoch, sizeof epoch, "2027-01-02T%02d:%02d:%02d", s / 3600, s % 3600 / 60,
                      s % 60);
        t += epoch;
        if (scalar_first)
            t += " " + number(sign * q[0]);
        for (int i = 1; i < 4; ++i)
            t += " " + number(sign * q[i]);
        if (!scalar_first)
            t += " " + number(sign * q[0]);
        t += "\n";
    }
    return t + "DATA_STOP\n";
}

double tt_at(int seconds)
{
    return tt_seconds_of_utc(1798848000000LL, seconds); /* 2027-01-02T00:00:00Z */
}

/* The angle (rad) between two attitudes, from the chord between the
 * nearer of b and -b and a (an arc cosine of the dot product would lose
 * everything below 4e-8 rad). */
double angle_between(const double a[4], const double b[4])
{
    double plus = 0.0, minus = 0.0;
    for (int k = 0; k < 4; ++k) {
        plus += (a[k] - b[k]) * (a[k] - b[k]);
        minus += (a[k] + b[k]) * (a[k] + b[k]);
    }
    return 4.0 * std::asin(std::fmin(1.0, 0.5 * std::sqrt(std::fmin(plus, minus))));
}

/* The largest angle from the steady rotation over the span at 1 s. */
double worst_angle(const AemAttitude &a, int span)
{
    double worst = 0.0;
    for (int s = 0; s <= span; ++s) {
        double q[4], exact[4];
        EXPECT_TRUE(a.attitude_at(tt_at(s), q)) << s;
        steady_rotation(s, exact);
        worst = std::fmax(worst, angle_between(q, exact));
    }
    return worst;
}

TEST(AemReader, EveryLayoutOfOneAttitudeReadsAlike)
{
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"version 2", steady_message(60, 1200)},
        {"signs flipped", steady_message(60, 1200, "", true)},
        {"B2A", steady_message(60, 1200, "", false, "2.0", false, true)},
        {"version 1 LAST", steady_message(60, 1200, "QUATERNION_TYPE = LAST\n", false, "1.0")},
        {"version 1 FIRST",
         steady_message(60, 1200, "QUATERNION_TYPE = FIRST\n", false, "1.0", true)},
    };
    for (const Case &c : cases) {
        AemAttitude a;
        std::string error;
        ASSERT_TRUE(read_aem_text(c.text, a, error)) << c.name << ": " << error;
        /* A steady rotation is a great circle: the spherical linear
         * interpolation is exact to rounding at any spacing; the flipped
         * signs would give a half-turn were the longer arc taken. */
        EXPECT_LE(worst_angle(a, 1200), 1e-9) << c.name;
    }
}

TEST(AemReader, LagrangeWhereTheFileAsksForIt)
{
    /* Lagrange on the components of a steady rotation sampled every
     * 600 s (0.66 rad apart): measured 2.9e-4 rad for degree 3; the
     * spherical linear interpolation of the same lines is exact (1e-15),
     * so the lower bound shows Lagrange ran. */
    AemAttitude a;
    std::string error;
    ASSERT_TRUE(read_aem_text(
        steady_message(600, 3600, "INTERPOLATION_METHOD = LAGRANGE\nINTERPOLATION_DEGREE = 3\n"), a,
        error))
        << error;
    ASSERT_TRUE(a.segments[0].lagrange);
    const double worst = worst_angle(a, 3600);
    EXPECT_GT(worst, 1e-8);
    EXPECT_LE(worst, 3.6e-4);
}

TEST(AemReader, RefusesWithLineAndColumn)
{
    const std::string good = steady_message(60, 600);
    struct Case {
        std::string from, to, expected;
    } cases[] = {
        {"REF_FRAME_A = EME2000", "REF_FRAME_A = ICRF",
         "line 7, column 15: REF_FRAME_A ICRF is not read"},
        {"ATTITUDE_TYPE = QUATERNION", "ATTITUDE_TYPE = EULER_ANGLE",
         "line 13, column 17: ATTITUDE_TYPE EULER_ANGLE is not read"},
        {"ATTITUDE_DIR = A2B", "ATTITUDE_DIR = B2C", "line 9, column 16: ATTITUDE_DIR B2C"},
        {"TIME_SYSTEM = UTC", "TIME_SYSTEM = MET", "line 10, column 15: TIME_SYSTEM MET"},
        {"CCSDS_AEM_VERS = 2.0", "CCSDS_AEM_VERS = 3.0", "line 1, column 18: CCSDS_AEM_VERS 3.0"},
        {"2027-01-02T00:01:00 ", "2027-01-02T00:01:00 0.5 ",
         "line 17, column 1: a data line has an epoch and 4 numbers, found 5"},
        {"2027-01-02T00:02:00 0", "2027-01-02T00:02:00 7",
         "line 18, column 21: the quaternion's length is not 1"},
        {"2027-01-02T00:02:00 ", "2027-01-02T00:00:30 ",
         "line 18, column 1: the epoch 2027-01-02T00:00:30 is not after"},
        {"REF_FRAME_A = EME2000", std::string("REF_FRAME_A = EME") + '\0' + "2000",
         "line 7, column 18: a NUL character"},
        {"META_STOP\n", "QUATERNION_TYPE = FIRST\nMETA_STOP\n", ""},
    };
    for (const Case &c : cases) {
        std::string text = good;
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        AemAttitude a;
        std::string error;
        if (c.expected.empty()) {
            /* QUATERNION_TYPE in version 2: read as given, with a warning. */
            EXPECT_TRUE(read_aem_text(text, a, error)) << error;
            EXPECT_EQ(a.warnings.size(), 1u);
            continue;
        }
        EXPECT_FALSE(read_aem_text(text, a, error)) << c.to;
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.to << ": " << error;
    }
}

/* The saved telemetry's rows, cell by cell. */
std::vector<std::vector<double>> rows_of(const std::string &path)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        rows.push_back(runner_test::csv_numbers(line));
    return rows;
}

TEST(RunnerAttitude, TheSimulationsOwnAttitudeReplayedGivesItBack)
{
    const std::string dir = test_directory();
    const std::string common = " --epoch 2027-01-02T00:00:00Z --duration 1200 --rate 1";
    const auto sim = run_tavri(dir, common + " --save-telemetry sim.csv");
    ASSERT_EQ(sim.status, 0) << sim.err;
    const auto own = rows_of(dir + "/sim.csv");
    ASSERT_EQ(own.size(), 1201u);
    /* The J2000-to-body quaternion every 10 s, scalar last, A2B. */
    const int step = 10;
    std::string aem = "CCSDS_AEM_VERS = 2.0\nCREATION_DATE = 2027-01-01T00:00:00\n"
                      "ORIGINATOR = TAVRI TESTS\nMETA_START\nOBJECT_NAME = ISS\n"
                      "OBJECT_ID = 1998-067-A\nREF_FRAME_A = EME2000\nREF_FRAME_B = SC_BODY_1\n"
                      "ATTITUDE_DIR = A2B\nTIME_SYSTEM = UTC\nSTART_TIME = 2027-01-02T00:00:00\n"
                      "STOP_TIME = 2027-01-02T00:20:00\nATTITUDE_TYPE = QUATERNION\n"
                      "META_STOP\nDATA_START\n";
    const std::size_t q0 = 13; /* CDT_CA_J2000toBody_0's column */
    for (int s = 0; s <= 1200; s += step) {
        const auto &r = own[static_cast<std::size_t>(s)];
        char line[160];
        std::snprintf(line, sizeof line, "2027-01-02T00:%02d:%02d %.17g %.17g %.17g %.17g\n",
                      s / 60, s % 60, r[q0 + 1], r[q0 + 2], r[q0 + 3], r[q0]);
        aem += line;
    }
    aem += "DATA_STOP\n";
    runner_test::write_file(dir + "/own.aem", aem);
    const auto replay = run_tavri(dir, common + " --attitude own.aem --save-telemetry att.csv");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.out.find("attitude   AEM 2.0 from own.aem: 121 quaternions of EME2000 to "
                              "SC_BODY_1, useable 2027-01-02T00:00:00.000 to "
                              "2027-01-02T00:20:00.000 UTC"),
              std::string::npos)
        << replay.out;
    const auto given = rows_of(dir + "/att.csv");
    ASSERT_EQ(given.size(), own.size());
    double node_worst = 0.0, between_worst = 0.0, lvlh_worst = 0.0, sun_worst = 0.0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const double a[4] = {own[i][q0], own[i][q0 + 1], own[i][q0 + 2], own[i][q0 + 3]};
        const double b[4] = {given[i][q0], given[i][q0 + 1], given[i][q0 + 2], given[i][q0 + 3]};
        const double la[4] = {own[i][9], own[i][10], own[i][11], own[i][12]};
        const double lb[4] = {given[i][9], given[i][10], given[i][11], given[i][12]};
        (i % step == 0 ? node_worst : between_worst) =
            std::fmax(i % step == 0 ? node_worst : between_worst, angle_between(a, b));
        lvlh_worst = std::fmax(lvlh_worst, angle_between(la, lb));
        double dot = 0.0;
        for (int k = 0; k < 3; ++k)
            dot += own[i][17 + k] * given[i][17 + k];
        sun_worst = std::fmax(sun_worst, std::acos(std::fmin(1.0, dot)));
        /* The orbit is the simulation's own. */
        for (std::size_t k = 3; k < 9; ++k)
            ASSERT_EQ(own[i][k], given[i][k]) << "row " << i;
    }
    std::printf("attitude round trip: nodes %.3g rad, between %.3g rad, LVLH %.3g rad, Sun "
                "%.3g rad\n",
                node_worst, between_worst, lvlh_worst, sun_worst);
    /* At the nodes the quaternion is the one written (17 digits), to
     * rounding: measured 3.5e-16 rad.  Between them the simulation turns
     * nearly steadily (LVLH at the orbital rate, which varies a little
     * along the eccentric, J2-perturbed orbit): measured 3.7e-8 rad, and
     * the LVLH quaternion, derived through the orbit's LVLH frame, the
     * same.  The Sun is ERFA's where the simulation has the Almanac's
     * low-precision Sun: measured 7.6e-5 rad apart (its stated accuracy
     * is 0.01 degree, 1.7e-4 rad). */
    EXPECT_LE(node_worst, 1e-12);
    EXPECT_LE(between_worst, 5e-8);
    EXPECT_LE(lvlh_worst, 5e-8);
    EXPECT_LE(sun_worst, 3e-4);
}

TEST(RunnerAttitude, ARunBeyondItsSpanIsRefused)
{
    const std::string dir = test_directory();
    runner_test::write_file(dir + "/a.aem", steady_message(60, 600));
    const auto run =
        run_tavri(dir, "--epoch 2027-01-02T00:00:00Z --duration 700 --rate 1 --attitude a.aem");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--attitude a.aem: the run from 2027-01-02T00:00:00.000Z to "
                           "2027-01-02T00:11:40.000 UTC is not within its useable span "
                           "(2027-01-02T00:00:00.000 to 2027-01-02T00:10:00.000 UTC)"),
              std::string::npos)
        << run.err;
    const auto replay = run_tavri(dir, "--telemetry x.csv --attitude a.aem");
    EXPECT_EQ(replay.status, 2);
}

} // namespace
