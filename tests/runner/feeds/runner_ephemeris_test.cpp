/*
 * runner_ephemeris_test.cpp - tavri-run with --ephemeris and --truth, end
 * to end.  The sample ephemeris of data/ is the simulation's own orbit
 * (make_sample_oem: the same start elements, the same J2 integration at
 * 1 s steps) from 2027-01-02T00:00:00 UTC, so a run of it from that epoch
 * shows the station where the simulation does, and it is the truth of the
 * simulation's own telemetry replayed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner_test_util.h"

namespace
{

using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;

const std::string DATA = TAVRI_DATA_DIR;
const std::string SAMPLE_KVN = DATA + "/iss-sample-oem.txt";
const std::string SAMPLE_XML = DATA + "/iss-sample-oem.xml";

/* The summary's lines that begin with the label (e.g. "  accuracy   "),
 * with the line after each. */
std::string summary_lines(const std::string &out, const std::string &label)
{
    std::string lines;
    std::size_t at = 0;
    while ((at = out.find("\n" + label, at)) != std::string::npos) {
        const std::size_t end = out.find('\n', out.find('\n', at + 1) + 1);
        lines += out.substr(at + 1, end - at - 1) + "\n";
        at = end;
    }
    return lines;
}

/* The accuracy CSV's rows from the second line on. */
std::vector<std::vector<double>> csv_rows(const std::string &path)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        rows.push_back(runner_test::csv_numbers(line));
    return rows;
}

/* Two accuracy reports of one orbit: the truth's columns (latitude,
 * longitude in degrees, altitude in km) within 2e-7 deg and 2e-5 km (about
 * 2 cm: the ephemeris is the orbit within 8 mm), the errors of the
 * displayed position within 3e-5 deg and 4e-3 km (the plug-in's
 * displayed longitude moves in steps of single precision, 1.5e-5 deg or
 * 1.7 m beyond 128 degrees, and an input a few millimetres off may take
 * the next step or two). */
void expect_same_report(const std::string &a_path, const std::string &b_path)
{
    const auto a = csv_rows(a_path), b = csv_rows(b_path);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 2900u);
    const double tolerance[] = {0,    0,    0,    2e-7, 2e-7, 2e-5, 3e-5,
                                3e-5, 4e-3, 4e-3, 4e-3, 4e-3, 4e-3};
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), std::size(tolerance));
        for (std::size_t k = 0; k < a[i].size(); ++k)
            ASSERT_NEAR(a[i][k], b[i][k], tolerance[k]) << "row " << i << ", column " << k;
    }
}

TEST(RunnerEphemeris, ShowsTheStationWhereTheSimulationDoes)
{
    const std::string dir = test_directory();
    const std::string common = " --epoch 2027-01-02T00:00:00Z --duration 3000 --rate 1";
    const auto sim = run_tavri(dir, common + " --accuracy sim.csv");
    ASSERT_EQ(sim.status, 0) << sim.err;
    for (const std::string &file : {SAMPLE_KVN, SAMPLE_XML}) {
        const auto run =
            run_tavri(dir, "--ephemeris '" + file + "'" + common + " --accuracy e.csv");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("ephemeris  " + std::string(file == SAMPLE_XML ? "XML" : "KVN") +
                               " OEM 2.0 of TAVRI_VENDRA SAMPLE"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("method     Hermite degree 7 over 4 states (the file names none), "
                               "split at 1 listed event(s)"),
                  std::string::npos)
            << run.out;
        /* The same figures to the metre of the summary: the ephemeris is
         * the simulated orbit within 8 mm. */
        EXPECT_EQ(summary_lines(run.out, "  accuracy   ground"),
                  summary_lines(sim.out, "  accuracy   ground"));
        expect_same_report(dir + "/sim.csv", dir + "/e.csv");
    }
}

TEST(RunnerEphemeris, StartsAtTheUseableStartWithoutAnEpoch)
{
    const std::string dir = test_directory();
    const auto run = run_tavri(dir, "--ephemeris '" + SAMPLE_KVN + "' --frames 10 --rate 1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("epoch      2027-01-02T00:00:00.000Z (host time 0)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("start      the useable start"), std::string::npos) << run.out;
}

TEST(RunnerEphemeris, ARunOutsideTheUseableSpanIsRefusedWithTheSpan)
{
    const std::string dir = test_directory();
    const std::string span = "(useable: 2027-01-02T00:00:00.000 to 2027-01-03T00:00:00.000 UTC)";
    const auto late = run_tavri(dir, "--ephemeris '" + SAMPLE_KVN +
                                         "' --epoch 2027-01-02T23:30:00Z --duration 3600");
    EXPECT_EQ(late.status, 2);
    EXPECT_NE(
        late.err.find("leaves the ephemeris's useable span at 2027-01-03T00:00:00.000 UTC " + span),
        std::string::npos)
        << late.err;
    const auto before =
        run_tavri(dir, "--ephemeris '" + SAMPLE_KVN + "' --epoch 2027-01-01T00:00:00Z");
    EXPECT_EQ(before.status, 2);
    EXPECT_NE(before.err.find("the run's start 2027-01-01T00:00:00.000Z is outside the ephemeris's "
                              "useable span"),
              std::string::npos)
        << before.err;
}

TEST(RunnerEphemeris, AMalformedFileIsRefusedWithItsLineAndColumn)
{
    const std::string dir = test_directory();
    std::string text = read_file(SAMPLE_KVN);
    text.replace(text.find("REF_FRAME = EME2000"), 19, "REF_FRAME = ITRF93");
    runner_test::write_file(dir + "/bad.oem", text);
    const auto run = run_tavri(dir, "--ephemeris bad.oem");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("tavri-run: bad.oem: line 16, column 13: REF_FRAME ITRF93 is not read "
                           "(EME2000, GCRF, ICRF or TEME)"),
              std::string::npos)
        << run.err;
}

TEST(RunnerTruth, AReplayWithThePublishedOrbitMeasuresWhatTheSimulationMeasured)
{
    const std::string dir = test_directory();
    const std::string common = " --epoch 2027-01-02T00:00:00Z --rate 1";
    const auto sim =
        run_tavri(dir, common + " --duration 3000 --accuracy sim.csv --save-telemetry rec.csv");
    ASSERT_EQ(sim.status, 0) << sim.err;
    /* The recording alone has no truth. */
    const auto alone = run_tavri(dir, "--telemetry rec.csv" + common);
    EXPECT_NE(alone.out.find("accuracy   not known"), std::string::npos) << alone.out;
    for (const std::string &file : {SAMPLE_KVN, SAMPLE_XML}) {
        const auto replay = run_tavri(dir, "--telemetry rec.csv --truth '" + file + "'" + common +
                                               " --accuracy replay.csv");
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_NE(
            replay.out.find("truth      ephemeris of SIMULATED ISS (1998-067-A) from " + file +
                            ", useable 2027-01-02T00:00:00.000 to 2027-01-03T00:00:00.000 UTC"),
            std::string::npos)
            << replay.out;
        EXPECT_EQ(summary_lines(replay.out, "  accuracy   ground"),
                  summary_lines(sim.out, "  accuracy   ground"));
        expect_same_report(dir + "/sim.csv", dir + "/replay.csv");
    }
}

TEST(RunnerTruth, LiveTelemetryIsMeasuredToo)
{
    const std::string dir = test_directory();
    const std::string epoch = " --epoch 2027-01-02T00:00:00Z";
    const auto sim = run_tavri(dir, epoch + " --duration 2 --rate 1 --save-telemetry rec.csv");
    ASSERT_EQ(sim.status, 0) << sim.err;
    /* The recording as a live stream: paced to the wall clock, 2 s. */
    const auto live = run_tavri(
        dir, "--telemetry -" + epoch + " --rate 5 --truth '" + SAMPLE_KVN + "' --accuracy live.csv",
        "<rec.csv");
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_NE(live.out.find("live telemetry from standard input"), std::string::npos) << live.out;
    EXPECT_NE(live.out.find("truth      ephemeris of SIMULATED ISS"), std::string::npos)
        << live.out;
    EXPECT_NE(live.out.find("accuracy   ground error max 0.1"), std::string::npos) << live.out;
    EXPECT_GT(csv_rows(dir + "/live.csv").size(), 3u);
}

TEST(RunnerTruth, PartialCoverageIsReported)
{
    const std::string dir = test_directory();
    /* The sample's useable span ends 30 minutes into the run. */
    const auto run =
        run_tavri(dir, "--epoch 2027-01-02T23:30:00Z --duration 3600 --rate 1 --truth '" +
                           SAMPLE_XML + "' --accuracy a.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("the truth covers 1799 of the 3599 frames that showed the station; the "
                           "figures are of those"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(csv_rows(dir + "/a.csv").size(), 1799u);
}

TEST(RunnerTruth, AnElementSetIsATruthToo)
{
    const std::string dir = test_directory();
    const auto run =
        run_tavri(dir, "--epoch 2026-12-23T06:00:00Z --duration 60 --rate 1 --truth '" + DATA +
                           "/iss.txt' --accuracy a.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("truth      SGP4 orbit of "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("accuracy   ground error max"), std::string::npos) << run.out;
    EXPECT_EQ(csv_rows(dir + "/a.csv").size(), 59u);
}

} // namespace
