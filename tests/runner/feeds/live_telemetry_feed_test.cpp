/*
 * live_telemetry_feed_test.cpp - telemetry read live from a pipe or a
 * growing file: rows become current once read and due, never before they
 * were written; malformed rows are skipped and counted; the end of the
 * input ends a run with complete files.  The tests drive the run's clock
 * themselves (a frame pacer of their own) and wait for the reading thread
 * by condition, never for a fixed time.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "feed_test_support.h"
#include "feeds/live_telemetry_feed.h"
#include "run/plugin_run.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using feed_test::eventually;
using feed_test::followed_settings;
using feed_test::lines_read;
using feed_test::ScriptedClock;
using runner_test::read_file;
using runner_test::test_directory;
using runner_test::write_file;

const std::string HEADER = "time,CDT_PS_PDInertPosX,CDT_PS_PDInertPosY\n";

std::string row_line(double time, double x)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.17g,%.17g,1\n", time, x);
    return text;
}

/* A pipe whose read end goes to a feed. */
struct Pipe {
    int read_end = -1, write_end = -1;
    Pipe()
    {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        read_end = fds[0], write_end = fds[1];
    }
    ~Pipe() { close_writer(); }
    void write(const std::string &text) const
    {
        ASSERT_EQ(::write(write_end, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_writer()
    {
        if (write_end >= 0)
            close(write_end);
        write_end = -1;
    }
};

/* What the feed reports on standard error, read back. */
using Report = runner_test::CapturedStderr;

TEST(RunnerLiveFeed, RowsBecomeCurrentOnceReadAndDueMalformedOnesAreSkipped)
{
    Pipe pipe;
    pipe.write(HEADER);
    Report report; /* before the feed, which keeps its copy of standard error */
    LiveTelemetryFeed feed;
    std::string error;
    ASSERT_TRUE(feed.start(pipe.read_end, "standard input", {}, error)) << error;
    EXPECT_EQ(feed.advance(10.0), nullptr) << "nothing written yet";
    EXPECT_FALSE(feed.ended());

    pipe.write(row_line(0.5, 1.0));
    ASSERT_TRUE(lines_read(feed, 2));
    EXPECT_EQ(feed.advance(0.25), nullptr) << "read, but its time has not come";
    const TelemetryRow *row = feed.advance(0.5);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value[Channel::pos_x], 1.0);
    EXPECT_EQ(feed.advance(0.75), nullptr) << "current once, not again";

    pipe.write("0.75,oops,1\n");
    pipe.write("0.8,+-1,1\n");      /* two signs */
    pipe.write(row_line(0.4, 2.0)); /* time going back: malformed too */
    pipe.write(row_line(1.0, 3.0)); /* its time has passed: current at once */
    ASSERT_TRUE(lines_read(feed, 6));
    row = feed.advance(4.0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value[Channel::pos_x], 3.0);
    EXPECT_EQ(feed.skipped_lines(), 3);
    EXPECT_EQ(report.text(),
              "tavri-run: standard input: line 3, column 2 (CDT_PS_PDInertPosX): \"oops\" is not "
              "a number; the line is skipped\n"
              "tavri-run: standard input: line 4, column 2 (CDT_PS_PDInertPosX): \"+-1\" is not "
              "a number; the line is skipped\n"
              "tavri-run: standard input: line 5, column 1 (time): time 0.40000000000000002 does "
              "not increase (the row before has 0.5); the line is skipped\n");

    pipe.write(row_line(9.0, 4.0));
    pipe.close_writer();
    ASSERT_TRUE(lines_read(feed, 7));
    EXPECT_FALSE(feed.ended()) << "a row read is still to become current";
    ASSERT_NE(feed.advance(9.0), nullptr);
    EXPECT_TRUE(eventually([&] { return feed.ended(); })) << "the input closed, every row current";
    EXPECT_EQ(feed.lines_read(), 7);
}

/* The lead bound: a row further ahead of the host time of the last frame
 * (when it is read) than the bound is reported and skipped, and later
 * rows are taken as if it had never come. */
struct LeadCase {
    const char *name;
    double lead;      /* the bound, s */
    double host_time; /* of the frame before the row is written */
    double time;      /* the row's */
    bool taken;
};

void PrintTo(const LeadCase &c, std::ostream *os)
{
    *os << c.name;
}

const LeadCase LEADS[] = {
    {"far_future_refused", LIVE_LEAD_DEFAULT, 0.0, 1e9, false},
    {"at_the_default_bound_taken", LIVE_LEAD_DEFAULT, 0.0, 60.0, true},
    {"just_past_the_default_bound_refused", LIVE_LEAD_DEFAULT, 0.0, 60.001, false},
    {"bound_counts_from_the_host_time", 5.0, 100.0, 105.0, true},
    {"past_a_bound_from_the_host_time_refused", 5.0, 100.0, 105.5, false},
    {"a_wide_bound_takes_it", 2e9, 0.0, 1e9, true},
};

class RunnerLiveLead : public ::testing::TestWithParam<LeadCase>
{
};

TEST_P(RunnerLiveLead, RowTooFarAheadIsSkippedAndLaterRowsAreTaken)
{
    const LeadCase &c = GetParam();
    Pipe pipe;
    pipe.write(HEADER + row_line(0.0, 1.0));
    Report report; /* before the feed, which keeps its copy of standard error */
    LiveTelemetryFeed feed;
    LiveTelemetryFeed::Settings settings;
    settings.lead = c.lead;
    std::string error;
    ASSERT_TRUE(feed.start(pipe.read_end, "standard input", settings, error)) << error;
    pipe.read_end = -1;
    ASSERT_NE(feed.advance(c.host_time), nullptr);
    /* Written after the frame at host_time: read with that host time. */
    pipe.write(row_line(c.time, 2.0));
    pipe.write(row_line(c.host_time + 0.5, 3.0));
    pipe.close_writer();
    ASSERT_TRUE(lines_read(feed, 4));
    /* One row refused either way: the one ahead, or the one after it. */
    EXPECT_EQ(feed.skipped_lines(), 1);
    const TelemetryRow *row = feed.advance(c.host_time + 0.5);
    if (c.taken) {
        /* The row ahead was taken: the next one, earlier, does not increase. */
        EXPECT_EQ(row, nullptr);
        EXPECT_NE(report.text().find("does not increase"), std::string::npos) << report.text();
        row = feed.advance(c.time);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->value[Channel::pos_x], 2.0);
    } else {
        ASSERT_NE(row, nullptr) << report.text();
        EXPECT_EQ(row->value[Channel::pos_x], 3.0) << "the row after the one skipped is taken";
        char line[320];
        std::snprintf(line, sizeof line,
                      "tavri-run: standard input: line 3, column 1 (time): time %.17g is more "
                      "than %g s ahead of the run's host time (%.3f s); --live-lead sets how far; "
                      "the line is skipped\n",
                      c.time, c.lead, c.host_time);
        EXPECT_EQ(report.text(), line);
        EXPECT_TRUE(eventually([&] { return feed.ended(); }))
            << "the end of the input ends the run: nothing left to wait for";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerLiveLead, ::testing::ValuesIn(LEADS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RunnerLiveFeed, BoundedQueueHoldsBackTheReaderAndStopsWithTheInputOpen)
{
    Pipe pipe;
    pipe.write(HEADER);
    LiveTelemetryFeed::Settings settings;
    settings.queue_rows = 3;
    {
        LiveTelemetryFeed feed;
        std::string error;
        ASSERT_TRUE(feed.start(pipe.read_end, "pipe", settings, error)) << error;
        pipe.read_end = -1; /* the feed's now */
        for (int i = 0; i < 10; ++i)
            pipe.write(row_line(i, i));
        /* Three rows in the queue (lines 2 to 4); the fourth read and
         * waiting for room: taking every row due at 100 s takes those
         * three, the newest at 2 s (an unbounded queue would by now hold
         * rows up to 9 s). */
        ASSERT_TRUE(lines_read(feed, 4));
        const TelemetryRow *newest = feed.advance(100.0);
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest->value[Channel::pos_x], 2.0) << "the queue holds three rows";
        for (int i = 3; i < 10; ++i) {
            ASSERT_TRUE(lines_read(feed, i + 2));
            const TelemetryRow *row = feed.advance(i);
            ASSERT_NE(row, nullptr) << i;
            EXPECT_EQ(row->value[Channel::pos_x], i) << "in order, none lost";
        }
        pipe.write(row_line(20, 20));
        pipe.write(row_line(21, 21));
        ASSERT_TRUE(lines_read(feed, 13));
        /* Leaving the scope stops the reader waiting on an open pipe. */
    }
    SUCCEED();
}

/* Whether a descriptor of this process open for reading only on the file
 * at path has its offset at `offset` (/proc/self/fdinfo): the feed has read
 * the file that far. */
bool read_up_to(const std::string &path, long long offset)
{
    std::error_code error;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error) != path || error)
            continue;
        std::istringstream info(read_file("/proc/self/fdinfo/" + fd.path().filename().string()));
        long long pos = -1;
        std::string flags, word;
        while (info >> word)
            if (word == "pos:")
                info >> pos;
            else if (word == "flags:")
                info >> flags;
        /* Access mode 0: O_RDONLY (the flags are octal). */
        if (!flags.empty() && (std::stoi(flags, nullptr, 8) & 3) == 0 && pos == offset)
            return true;
    }
    return false;
}

TEST(RunnerLiveFeed, FollowedFileIsReadAsItGrows)
{
    const std::string dir = test_directory();
    const std::string path = dir + "/growing.csv";
    write_file(path, HEADER + row_line(0, 1));
    LiveTelemetryFeed feed;
    const LiveTelemetryFeed::Settings settings = followed_settings();
    std::string error;
    ASSERT_TRUE(start_live_telemetry(feed, path, settings, error)) << error;
    ASSERT_TRUE(lines_read(feed, 2));
    ASSERT_NE(feed.advance(0), nullptr);

    std::FILE *f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("1,2,", f); /* a row half written (it would read as y unreadable) */
    std::fflush(f);
    const long long half = static_cast<long long>(std::filesystem::file_size(path));
    const bool reached = feed_test::eventually([&] { return read_up_to(path, half); });
    if (!reached)
        std::fclose(f);
    ASSERT_TRUE(reached) << "the feed did not read the half-written row within "
                         << feed_test::PATIENCE.count() << " ms";
    std::fputs("1\n", f);
    std::fflush(f);
    ASSERT_TRUE(lines_read(feed, 3));
    const TelemetryRow *row = feed.advance(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value[Channel::pos_x], 2.0);
    /* The half-written row was not taken as a line of its own: the row has
     * its y, and no line "1" was found malformed. */
    EXPECT_NE(row->readable & channel_bit(Channel::pos_y), 0u);
    EXPECT_EQ(row->value[Channel::pos_y], 1.0);
    EXPECT_EQ(feed.skipped_lines(), 0);
    EXPECT_FALSE(feed.ended()) << "following: the end of the file is not the end of the input";
    std::fclose(f);
}

TEST(RunnerLiveFeed, HeaderMustBeRightBeforeAnyFrame)
{
    const struct {
        std::string text, message;
    } cases[] = {
        {"time,CDT_PS_PDInertPosQ\n0,1\n",
         "standard input: line 1, column 2: unknown telemetry name \"CDT_PS_PDInertPosQ\""},
        {"\n\n", "standard input: line 1: the file is empty; it must begin with the header "
                 "time,NAME,NAME,..."},
    };
    for (const auto &c : cases) {
        Pipe pipe;
        pipe.write(c.text);
        pipe.close_writer();
        LiveTelemetryFeed feed;
        std::string error;
        EXPECT_FALSE(feed.start(pipe.read_end, "standard input", {}, error));
        pipe.read_end = -1;
        EXPECT_EQ(error, c.message);
    }
}

/* The frame at which each row (by time) became current. */
class CurrentRows : public FrameObserver
{
  public:
    std::map<double, std::int64_t> frame_of;
    void on_frame(const FrameRecord &r, const FrameCounts &) override
    {
        if (r.sample != nullptr)
            frame_of[r.sample->time] = r.frame;
    }
};

TEST(RunnerLiveRun, EachRowCurrentAtTheFirstFrameAfterItWasWrittenAndDue)
{
    const std::string dir = test_directory();
    constexpr double RATE = 10.0;
    /* Rows (time, frame before which the test writes it). */
    const struct {
        double time;
        std::int64_t written;
    } rows[] = {
        {0.0, 3},  /* late: its time passed before it came */
        {0.5, 3},  /* early: waits for frame 5 */
        {0.55, 4}, /* between frames: frame 6 */
        {0.9, 12}, /* late again */
        {1.3, 12}, /* frame 13 */
    };
    const std::int64_t MALFORMED_BEFORE = 8, CLOSE_BEFORE = 15;

    Pipe pipe;
    pipe.write(HEADER);
    Report report; /* before the feed, which keeps its copy of standard error */
    LiveTelemetryFeed feed;
    std::string error;
    ASSERT_TRUE(feed.start(pipe.read_end, "standard input", {}, error)) << error;
    pipe.read_end = -1;

    std::int64_t lines = 1;
    ScriptedClock clock([&](std::int64_t k) {
        for (const auto &r : rows)
            if (r.written == k)
                pipe.write(row_line(r.time, r.written)), ++lines;
        if (k == MALFORMED_BEFORE)
            pipe.write("0.95,1,2,3\n"), ++lines;
        /* Let the input arrive before the frame; after the close, let its
         * end be seen (every row is current by then). */
        if (k == CLOSE_BEFORE) {
            pipe.close_writer();
            ASSERT_TRUE(eventually([&] { return feed.ended(); }));
        }
        ASSERT_TRUE(lines_read(feed, lines));
    });

    Options o;
    o.rate = RATE;
    o.epoch_ms = 1575914400000; /* 2019-12-09T18:00:00Z */
    o.out = dir + "/frames.csv";
    o.plugin_stderr = dir + "/plugin-stderr.txt";
    CurrentRows current;
    RunPlan plan = feed_test::scripted_run(o, feed, clock, INT64_MAX);
    plan.observers.push_back(&current);
    RunStatistics stats;
    ASSERT_EQ(run_plugin(plan, stats, error), 0) << error;

    std::map<double, std::int64_t> expected;
    for (const auto &r : rows) {
        std::int64_t k = r.written;
        while (static_cast<double>(k) / RATE < r.time)
            ++k;
        expected[r.time] = k;
    }
    EXPECT_EQ(current.frame_of, expected);
    EXPECT_EQ(expected[0.5], 5);
    EXPECT_EQ(expected[0.55], 6);
    EXPECT_EQ(stats.samples, 5);
    EXPECT_EQ(stats.skipped_lines, 1);
    EXPECT_EQ(stats.lines_read, 7) << "the header, five rows and the malformed line";
    EXPECT_NE(report.text().find("standard input: line 5, column 4: the row has 4 cells, the "
                                 "header 3; the line is skipped"),
              std::string::npos)
        << report.text();
    /* The input closed before frame 15, every row was current: the run
     * ended after that frame, its file complete. */
    EXPECT_EQ(stats.frames_run, CLOSE_BEFORE + 1);
    const std::string csv = read_file(o.out);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), stats.frames_run + 1);
    EXPECT_EQ(csv.back(), '\n');
}

/* tavri-run with standard input from the file input (in dir). */
runner_test::RunResult run_with_input(const std::string &dir, const std::string &arguments,
                                      const std::string &input)
{
    write_file(dir + "/input.csv", input);
    const std::string command = "cd '" + dir + "' && cat input.csv | '" + TAVRI_RUN_EXECUTABLE +
                                "' " + arguments + " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    runner_test::RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir + "/stdout.txt");
    r.err = read_file(dir + "/stderr.txt");
    return r;
}

TEST(RunnerLiveRun, StandardInputEndsTheRunWithCompleteFiles)
{
    const std::string dir = test_directory();
    const std::string input =
        HEADER + row_line(0, 6.7e6) + "0.1,1,\xff\n" + row_line(0.2, 6.7e6) + row_line(0.25, 6.7e6);
    const auto r = run_with_input(dir, "--telemetry - --rate 20 --out-dir out", input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("tavri-run: standard input: line 3, column 3 (CDT_PS_PDInertPosY): "
                         "\"\\xff\" is not a number; the line is skipped\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("live telemetry from standard input"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("input      5 lines read from standard input\n"
                         "  input      1 malformed lines skipped\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("samples    3 became current"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames     6, until the input ended"), std::string::npos)
        << "frames 0 to 5, t = 0.25 the last row's time";
    EXPECT_NE(r.out.find(", paced to the wall clock\n"), std::string::npos)
        << "a live source's frames follow the wall clock: " << r.out;
    const std::string csv = read_file(dir + "/out/frames.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);
    EXPECT_EQ(read_file(dir + "/out/ground-track.svg").find("</svg>") != std::string::npos, true);
}

TEST(RunnerLiveRun, FarFutureRowIsSkippedAndTheEndOfTheInputEndsTheRun)
{
    const std::string dir = test_directory();
    const std::string input = HEADER + row_line(0, 6.7e6) + row_line(1e9, 6.7e6) +
                              row_line(0.1, 6.7e6) + row_line(0.2, 6.7e6);
    const auto r = run_with_input(dir, "--telemetry - --rate 20 --out-dir out", input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("tavri-run: standard input: line 3, column 1 (time): time 1000000000 is "
                         "more than 60 s ahead of the run's host time"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("input      1 malformed lines skipped"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("samples    3 became current"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames     5, until the input ended"), std::string::npos)
        << "frames 0 to 4, t = 0.2 the last good row's time\n"
        << r.out;
}

TEST(RunnerLiveRun, FollowedRunStoppedByCtrlCSaysSoAndCountsTheEvents)
{
    const std::string dir = test_directory();
    const std::string path = dir + "/followed.csv";
    write_file(path, HEADER + row_line(0, 6.7e6) + row_line(0.05, 6.7e6));
    const pid_t pid =
        runner_test::start_tavri(dir, "--follow --telemetry followed.csv --rate 20 --out-dir out");
    ASSERT_GT(pid, 0);
    /* Once the file has been read (its header checked before the first
     * frame), it is cut short and its name taken by another. */
    ASSERT_TRUE(runner_test::wait_for(
        pid, [&] { return std::filesystem::exists(dir + "/out/host-log.jsonl"); }));
    write_file(path, HEADER);
    ASSERT_TRUE(runner_test::wait_for(pid, [&] {
        return read_file(dir + "/stderr.txt").find("was truncated") != std::string::npos;
    }));
    write_file(dir + "/fresh.csv", HEADER + row_line(0.1, 6.7e6));
    std::filesystem::rename(dir + "/fresh.csv", path);
    ASSERT_TRUE(runner_test::wait_for(pid, [&] {
        return read_file(dir + "/stderr.txt").find("was replaced") != std::string::npos;
    }));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const auto r = runner_test::finish_tavri(dir, pid);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.out.find(", until stopped by SIGINT (Ctrl-C) (host time 0 to "), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("until the input ended"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  followed   1 truncation, 1 replacement of followed.csv\n"),
              std::string::npos)
        << r.out;
}

/* Waits for the background run to end; after PATIENCE it is killed and
 * the status is -1. */
runner_test::RunResult finish_within(const std::string &dir, pid_t pid)
{
    siginfo_t info = {};
    const bool ended = eventually([&] {
        info = {};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    });
    if (!ended)
        kill(pid, SIGKILL);
    runner_test::RunResult r = runner_test::finish_tavri(dir, pid);
    if (!ended)
        r.status = -1;
    return r;
}

/* A FIFO put at the followed name is reported, not waited on: each
 * stopping signal then ends the run as it ends any other. */
struct StopCase {
    const char *name;
    int signal;
    int status;
    const char *said; /* in the summary */
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

const StopCase STOPS[] = {
    {"interrupt", SIGINT, 130, "until stopped by SIGINT (Ctrl-C)"},
    {"terminate", SIGTERM, 143, "until stopped by SIGTERM"},
    {"hang_up", SIGHUP, 129, "until stopped by SIGHUP"},
};

class RunnerLiveStop : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(RunnerLiveStop, FifoAtTheFollowedNameIsPassedOverAndTheSignalEndsTheRun)
{
    const StopCase &c = GetParam();
    const std::string dir = test_directory();
    const std::string path = dir + "/followed.csv";
    write_file(path, HEADER + row_line(0, 6.7e6));
    const pid_t pid =
        runner_test::start_tavri(dir, "--follow --telemetry followed.csv --rate 20 --out-dir out");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(runner_test::wait_for(
        pid, [&] { return std::filesystem::exists(dir + "/out/host-log.jsonl"); }));
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    std::filesystem::rename(dir + "/fifo", path);
    const std::string said = "tavri-run: followed.csv is a pipe (FIFO), not a telemetry file; "
                             "waiting for another file of that name\n";
    EXPECT_TRUE(eventually([&] {
        return read_file(dir + "/stderr.txt").find(said) != std::string::npos;
    })) << read_file(dir + "/stderr.txt");
    ASSERT_EQ(kill(pid, c.signal), 0);
    const auto r = finish_within(dir, pid);
    EXPECT_EQ(r.status, c.status) << "-1: the run did not end\n" << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  followed   1 replacement of followed.csv\n"), std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerLiveStop, ::testing::ValuesIn(STOPS),
                         [](const auto &info) { return std::string(info.param.name); });

/* What cannot be followed is refused before any file is written, and at
 * once: a FIFO is not waited on. */
TEST(RunnerLiveRun, WhatCannotBeFollowedIsRefusedAtOnce)
{
    const std::string dir = test_directory();
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/folder");
    const struct {
        const char *arguments, *message;
    } cases[] = {
        {"--follow --telemetry /dev/zero",
         "tavri-run: /dev/zero is a character device, not a telemetry file: --follow follows a "
         "file by its name; read a stream live with --telemetry - < /dev/zero\n"},
        {"--follow --telemetry fifo",
         "tavri-run: fifo is a pipe (FIFO), not a telemetry file: --follow follows a file by "
         "its name; read a stream live with --telemetry - < fifo\n"},
        {"--follow --telemetry folder", "tavri-run: folder is a directory, not a telemetry file\n"},
        {"--follow --telemetry -",
         "tavri-run: --follow follows a file by its name: standard input has none, and its end "
         "is the end of the run; read it without --follow (--telemetry -)\n"},
    };
    for (const auto &c : cases) {
        const pid_t pid =
            runner_test::start_tavri(dir, std::string(c.arguments) + " --out-dir out");
        ASSERT_GT(pid, 0);
        const auto r = finish_within(dir, pid);
        EXPECT_EQ(r.status, 2) << c.arguments << "\n" << r.err;
        EXPECT_TRUE(r.err.starts_with(c.message)) << c.arguments << "\n" << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << c.arguments;
    }
}

TEST(RunnerLiveRun, WrongHeaderOnStandardInputIsRefusedBeforeAnyFile)
{
    const std::string dir = test_directory();
    const auto r = run_with_input(dir, "--telemetry - --out-dir out", "time;x\n0;1\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("standard input: line 1, column 1: the first column must be \"time\", "
                         "not \"time;x\""),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/frames.csv"));
}

} // namespace
