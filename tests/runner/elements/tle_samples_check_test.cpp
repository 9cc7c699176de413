/*
 * tle_samples_check_test.cpp - tavri-run --tle checks, before any frame,
 * that SGP4 gives a state at every sample time the run will use; the
 * cheaper command-line checks come before it; a stopping signal ends the
 * making of many samples between two frames at once.
 *
 * The set below flies an orbit whose perigee, half an orbit after its
 * epoch (two-body: 0.5 / 15.5 rev/day = 2787.1 s), lies a little below the
 * Earth's surface: SGP4 gives no state ("decayed") for a few tens of
 * seconds around the perigee and a state before and after, a gap that no
 * whole minute of the run meets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "feeds/tle_feed.h"
#include "io/run_signals.h"
#include "run/telemetry_source.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using runner_test::run_tavri;
using runner_test::test_directory;
using runner_test::write_file;

/* Epoch 2020-01-01T00:00:00Z, mean anomaly 180 degrees, eccentricity
 * 0.0603, 15.5 rev/day, no drag. */
const char *const DIPPING_SET =
    "1 99999U 20001A   20001.00000000  .00000000  00000-0  00000-0 0  9991\n"
    "2 99999  51.6000  10.0000 0603000  90.0000 180.0000 15.50000000    19\n";
constexpr double PERIGEE_SECONDS = 0.5 * 86400.0 / 15.5;

struct GapCase {
    const char *name;
    const char *arguments; /* after --tle set.txt --epoch (the set's) */
    bool refused;
    double sample_period; /* s between samples: a refused sample time is a multiple */
};

void PrintTo(const GapCase &c, std::ostream *os)
{
    *os << c.name;
}

const GapCase GAPS[] = {
    /* One orbit of 1 Hz samples: the gap is met at a whole second before
     * the perigee. */
    {"one_orbit_at_1_hz", "--rate 1", true, 1.0},
    {"one_orbit_at_10_hz", "--rate 1 --sample-rate 10", true, 0.1},
    /* Samples 100 s apart: the one at 2800 s, 13 s after the perigee. */
    {"samples_100_s_apart", "--rate 1 --sample-rate 0.01", true, 100.0},
    /* Samples on the whole minutes, as the run uses them, all have a
     * state: the run goes ahead. */
    {"samples_on_whole_minutes_pass", "--rate 0.01 --sample-rate 0.016666666666666666", false,
     60.0},
};

class RunnerTleSampleCheck : public ::testing::TestWithParam<GapCase>
{
};

TEST_P(RunnerTleSampleCheck, EverySampleTimeOfTheRunHasAState)
{
    const GapCase &c = GetParam();
    const std::string dir = test_directory();
    write_file(dir + "/set.txt", DIPPING_SET);
    const auto r = run_tavri(dir, std::string("--tle set.txt --epoch 2020-01-01T00:00:00Z "
                                              "--quiet --out-dir out ") +
                                      c.arguments);
    if (!c.refused) {
        EXPECT_EQ(r.status, 0) << r.err;
        return;
    }
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string said = "tavri-run: set.txt: line 1: catalog number 99999: SGP4 gives no "
                             "state at "
                             "2020-01-01T00:";
    ASSERT_EQ(r.err.find(said), 0u) << r.err;
    const std::size_t at = r.err.find("(the sample at host time ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const double t = std::strtod(r.err.c_str() + at + 25, nullptr);
    EXPECT_NE(r.err.find(" s): the satellite has decayed"), std::string::npos) << r.err;
    /* Within a minute of the perigee, on the sample grid, never on a whole
     * minute (the old check, a minute apart, passed this set). */
    EXPECT_LT(std::fabs(t - PERIGEE_SECONDS), 60.0) << t;
    const double steps = t / c.sample_period;
    EXPECT_NEAR(steps, std::round(steps), 1e-6) << t;
    EXPECT_NE(std::fmod(t, 60.0), 0.0) << t;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/frames.csv")) << "refused before any frame";
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerTleSampleCheck, ::testing::ValuesIn(GAPS),
                         [](const auto &info) { return std::string(info.param.name); });

/* The command line's own checks come before the costly one: a run that
 * the calendar or the frame count refuses is refused for that, not for the
 * set's gap that the sample check (first, it would take minutes) finds. */
TEST(RunnerTleSampleCheckOrder, CheaperRefusalsComeFirst)
{
    const struct {
        const char *arguments, *message;
    } cases[] = {
        {"--duration 3e9 --rate 0.001", "the run would pass 2100-02-28T23:59:59.999Z"},
        {"--duration 1e12 --rate 100000",
         "--duration (1e+12 s) at --rate 100000 frames per second asks for more than 10^15 "
         "frames"},
    };
    for (const auto &c : cases) {
        const std::string dir = test_directory();
        write_file(dir + "/set.txt", DIPPING_SET);
        const auto r = run_tavri(
            dir,
            std::string("--tle set.txt --epoch 2020-01-01T00:00:00Z --out-dir out ") + c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("SGP4"), std::string::npos) << r.err;
    }
}

/* A stopping signal that came while samples are being made between two
 * frames ends their making at once: no sample comes after it. */
TEST(RunnerTleSampleGeneration, StoppingSignalEndsItAtOnce)
{
    const std::string dir = test_directory();
    write_file(dir + "/set.txt", DIPPING_SET);
    TleSettings tle;
    tle.path = dir + "/set.txt";
    tle.sampling.epoch_ms = 1577836800000LL; /* the set's epoch */
    tle.sampling.sample_rate = 1000.0;
    tle.sampling.duration = 1000.0;
    TleSource source;
    std::string error;
    ASSERT_TRUE(open_tle_source(tle, source, error)) << error;
    TleFeed feed(source, tle.sampling);
    ASSERT_NE(feed.advance(0.0), nullptr);
    run_signals::install();
    std::raise(SIGINT);
    /* A million samples up to 1000 s, none of them made. */
    const TelemetryRow *row = feed.advance(1000.0);
    const bool stopped = run_signals::stop_requested();
    run_signals::restore();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(row, nullptr) << "a sample made after the signal, at " << row->time;
}

/* The set of DIPPING_SET, opened for a run at its epoch at 1 Hz. */
TleSource dipping_source(const std::string &dir, TleSettings &tle)
{
    write_file(dir + "/set.txt", DIPPING_SET);
    tle.path = dir + "/set.txt";
    tle.sampling.epoch_ms = 1577836800000LL; /* the set's epoch */
    tle.sampling.sample_rate = 1.0;
    TleSource source;
    std::string error;
    EXPECT_TRUE(open_tle_source(tle, source, error)) << error;
    return source;
}

/* The first whole second after the epoch at which SGP4 gives no state,
 * found here sample by sample. */
double first_second_without_a_state(const TleSource &source)
{
    for (int s = 0; s < 6000; ++s) {
        double r[3], v[3];
        if (sgp4_propagate(source.model, s / 60.0, r, v) != Sgp4Error::none)
            return s;
    }
    return -1.0;
}

/* The run's very last sample is checked: a run whose last frame is the
 * first second without a state is refused, and names it; one a second
 * shorter is not. */
TEST(RunnerTleSampleCheck, TheLastSampleOfTheRunIsChecked)
{
    TleSettings tle;
    const TleSource source = dipping_source(test_directory(), tle);
    const double gap = first_second_without_a_state(source);
    ASSERT_GT(gap, 2700.0) << "the perigee of the dipping set";
    std::string error;
    EXPECT_TRUE(check_tle_run(tle, source, gap - 1.0, error)) << error;
    for (const double end : {gap, gap + 0.5}) {
        EXPECT_FALSE(check_tle_run(tle, source, end, error)) << end;
        char said[64];
        std::snprintf(said, sizeof said, "(the sample at host time %.3f s)", gap);
        EXPECT_NE(error.find(said), std::string::npos) << error;
    }
}

/* A sample time without a state met during a run (the check makes it
 * rare) is kept for standard error and the summary, not written to the
 * standard error the plug-in's output is captured from. */
TEST(RunnerTleSampleGeneration, FailureIsKeptForTheSummary)
{
    TleSettings tle;
    const TleSource source = dipping_source(test_directory(), tle);
    const double gap = first_second_without_a_state(source);
    TleFeed feed(source, tle.sampling);
    /* No stop request left by an earlier test. */
    run_signals::install();
    run_signals::restore();
    testing::internal::CaptureStderr();
    for (double t = 0.0; t <= gap + 5.0; t += 1.0)
        feed.advance(t);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "");
    char said[96];
    std::snprintf(said, sizeof said,
                  "SGP4 gives no state from host time %.3f s on: the satellite has decayed", gap);
    EXPECT_EQ(feed.failure().find(said), 0u) << feed.failure();
}

/* The run's source hands that failure on for standard error and the
 * summary's warning line. */
TEST(RunnerTleSampleGeneration, FailureReachesTheSummary)
{
    const std::string dir = test_directory();
    write_file(dir + "/set.txt", DIPPING_SET);
    Options o;
    o.tle = dir + "/set.txt";
    o.epoch_ms = 1577836800000LL; /* the set's epoch */
    o.sample_rate = 1.0;
    o.quiet = true;
    TelemetrySource source;
    std::string error;
    ASSERT_TRUE(source.open(o, error)) << error;
    EXPECT_EQ(source.run_failure(), "");
    TelemetryFeed *feed = source.feed(o, 6000, error);
    ASSERT_NE(feed, nullptr) << error;
    run_signals::install();
    run_signals::restore();
    for (double t = 0.0; t <= 3000.0; t += 1.0)
        feed->advance(t);
    EXPECT_EQ(source.run_failure().find("SGP4 gives no state from host time "), 0u)
        << source.run_failure();
    EXPECT_NE(source.summary_text().find("\n  warning    SGP4 gives no state from host time "),
              std::string::npos)
        << source.summary_text();
}

} // namespace
