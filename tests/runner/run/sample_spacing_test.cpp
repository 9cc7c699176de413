/*
 * sample_spacing_test.cpp - what a run says of its source's timing: a
 * sample spacing beyond what the plug-in's plausibility test follows is
 * noted at start-up, and a live run's host time 0 is the arrival of its
 * header, not the start of the run.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "astro/utc_epoch.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using runner_test::run_tavri;
using runner_test::test_directory;

const char *const NOTE = "beyond about 360 s the plug-in's plausibility test cannot follow";

TEST(RunnerSampleSpacing, AStartUpNoteBeyondSixMinutes)
{
    const std::string dir = test_directory();
    struct Case {
        const char *arguments;
        bool noted;
    } cases[] = {
        {"--sample-rate 0.0025 --duration 10", true},              /* 400 s */
        {"--sample-rate 0.0027777777777778 --duration 10", false}, /* 360 s */
        {"--sample-rate 1 --duration 10", false},
        {"--ephemeris '" TAVRI_DATA_DIR "/iss-sample-oem.txt' --sample-rate 0.002 --duration 10",
         true},
    };
    for (const Case &c : cases) {
        const auto run = run_tavri(dir, std::string(c.arguments) + " --quiet");
        ASSERT_EQ(run.status, 0) << c.arguments << ": " << run.err;
        EXPECT_EQ(run.err.find(NOTE) != std::string::npos, c.noted)
            << c.arguments << ": " << run.err;
    }
    /* A recording of rows 400 s apart. */
    const auto saved = run_tavri(dir, "--sample-rate 0.0025 --duration 1200 --save-telemetry "
                                      "rec.csv --quiet");
    ASSERT_EQ(saved.status, 0) << saved.err;
    const auto replay = run_tavri(dir, "--telemetry rec.csv --quiet");
    EXPECT_NE(
        replay.err.find("the recording's rows are on average 400 s apart; " + std::string(NOTE)),
        std::string::npos)
        << replay.err;
}

TEST(RunnerLiveStart, HostTimeZeroIsTheHeadersArrival)
{
    const std::string dir = test_directory();
    /* The rows sent: a second of the simulation's telemetry. */
    const auto saved = run_tavri(dir, "--duration 1 --save-telemetry one.csv --quiet");
    ASSERT_EQ(saved.status, 0) << saved.err;
    const std::string text = runner_test::read_file(dir + "/one.csv");
    const std::string fifo = dir + "/live";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string command =
        runner_test::tavri_command(dir, "--telemetry - --frames 3 --rate 10", "<'" + fifo + "'");
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    /* The shell opens the FIFO before it becomes tavri-run. */
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    ASSERT_TRUE(runner_test::wait_for(pid, [&] {
        std::error_code ec;
        return std::filesystem::read_symlink(exe, ec) ==
                   std::filesystem::path(TAVRI_RUN_EXECUTABLE) ||
               std::chrono::steady_clock::now() > deadline;
    }));
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "tavri-run did not start";
    /* The header comes a quarter of a second after tavri-run started: the
     * wall clock is waited on, as the late header is the case tested. */
    const auto started = std::chrono::system_clock::now();
    ASSERT_TRUE(runner_test::wait_for(pid, [&] {
        return std::chrono::system_clock::now() > started + std::chrono::milliseconds(250);
    }));
    const auto header_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    const auto run = runner_test::finish_tavri(dir, pid);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t at = run.out.find("epoch      ");
    ASSERT_NE(at, std::string::npos) << run.out;
    std::int64_t epoch_ms = 0;
    std::string why;
    ASSERT_TRUE(parse_utc_epoch(run.out.substr(at + 11, 24), epoch_ms, why)) << why << run.out;
    /* At or after the header was sent (the clock face is truncated to the
     * millisecond), within a second of it. */
    EXPECT_GE(epoch_ms, header_ms - 1) << run.out;
    EXPECT_LE(epoch_ms, header_ms + 1000) << run.out;
}

} // namespace
