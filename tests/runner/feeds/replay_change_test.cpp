/*
 * replay_change_test.cpp - a recording changed while it is replayed: the
 * change is seen (its size, its modification time, or a line that no
 * longer reads), the replay ends after the last row read before it, the
 * message names that line, and the run ends there with its own exit
 * status and the change in the summary.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/run_summary.h"
#include "feed_test_support.h"
#include "feeds/replay_feed.h"
#include "model/telemetry_feed.h"
#include "run/plugin_run.h"
#include "run/telemetry_source.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using feed_test::ScriptedClock;
using runner_test::read_file;
using runner_test::test_directory;

/* Rows i = 0 .. ROWS-1 at time i with the value i, on line i + 2: more
 * than the reader holds at once, so that most of the file is read after
 * the change. */
constexpr int ROWS = 100000;

std::string row_line(int i)
{
    return std::to_string(i) + "," + std::to_string(i) + "\n";
}

void write_recording(const std::string &path)
{
    std::string text = "time,CDT_PS_PDInertPosX\n";
    for (int i = 0; i < ROWS; ++i)
        text += row_line(i);
    runner_test::write_file(path, text);
}

/* What the feed reports on standard error, read back. */
using Report = runner_test::CapturedStderr;

/* The modification time of path, and setting it. */
timespec mtime_of(const std::string &path)
{
    struct stat info {
    };
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mtim;
}

void set_mtime(const std::string &path, timespec mtime)
{
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

/* Overwrites bytes at offset without changing the size. */
void overwrite(const std::string &path, long offset, const std::string &text)
{
    std::FILE *f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

/* Byte offset of row i's line. */
long offset_of_row(int i)
{
    long offset = 24; /* the header */
    for (int k = 0; k < i; ++k)
        offset += static_cast<long>(row_line(k).size());
    return offset;
}

constexpr int CORRUPTED_ROW = 90000; /* its line: 90002 */

/* The last row written again in place (the same bytes: only the file's
 * time tells), the modification time then one nanosecond from what it was,
 * in the same second (set: the clock of file times may not have moved). */
void rewrite_within_the_second(const std::string &p)
{
    const timespec before = mtime_of(p);
    overwrite(p, offset_of_row(ROWS - 1), row_line(ROWS - 1));
    const long nanoseconds = before.tv_nsec == 999999999 ? before.tv_nsec - 1 : before.tv_nsec + 1;
    set_mtime(p, {before.tv_sec, nanoseconds});
}

struct ChangeCase {
    const char *name;
    std::function<void(const std::string &)> change;
    const char *how;        /* in the message */
    std::int64_t last_line; /* the replay ends after it; 0: after the last row read */
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

const ChangeCase CHANGES[] = {
    {"appended",
     [](const std::string &p) {
         std::FILE *f = std::fopen(p.c_str(), "ab");
         std::fputs(row_line(ROWS).c_str(), f);
         std::fclose(f);
     },
     "its size or modification time is not the checked file's", 0},
    {"truncated", [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), 600000), 0); },
     "its size or modification time is not the checked file's", 0},
    /* The same size, another modification time (set: the clock of file
     * times may not have moved). */
    {"rewritten_in_place",
     [](const std::string &p) {
         const timespec before = mtime_of(p);
         overwrite(p, offset_of_row(ROWS - 1), row_line(ROWS - 1));
         set_mtime(p, {before.tv_sec + 1, before.tv_nsec});
     },
     "its size or modification time is not the checked file's", 0},
    /* The same size, written again within the same second: the time
     * differs in its nanoseconds only. */
    {"rewritten_within_the_same_second", [](const std::string &p) { rewrite_within_the_second(p); },
     "its size or modification time is not the checked file's", 0},
    /* Size and modification time as checked: the line that no longer
     * reads tells the change. */
    {"line_spoilt_unseen_by_stat",
     [](const std::string &p) {
         const timespec before = mtime_of(p);
         overwrite(p, offset_of_row(CORRUPTED_ROW), "xxxxx");
         set_mtime(p, before);
     },
     "line 90002 no longer reads: ", CORRUPTED_ROW + 1},
};

class RunnerReplayChange : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(RunnerReplayChange, SeenAndTheReplayEndsAtTheLastRowReadBeforeIt)
{
    const ChangeCase &c = GetParam();
    const std::string dir = test_directory();
    const std::string path = dir + "/rec.csv";
    write_recording(path);
    Report report; /* before the feed, which keeps its copy of standard error */
    ReplayFeed feed;
    std::string error;
    ASSERT_TRUE(feed.open(path, error)) << error;
    ASSERT_EQ(feed.rows(), ROWS);
    const TelemetryRow *row = feed.advance(0.0);
    ASSERT_NE(row, nullptr);
    c.change(path);
    double last = 0.0;
    for (int t = 1; t < ROWS && !feed.ended(); ++t)
        if ((row = feed.advance(t)) != nullptr)
            last = row->value[Channel::pos_x];
    ASSERT_TRUE(feed.ended()) << "the change was never seen";
    const std::int64_t after = feed.input_events().changed_after_line;
    EXPECT_EQ(after, static_cast<std::int64_t>(last) + 2) << "the line of the last row current";
    if (c.last_line != 0) {
        EXPECT_EQ(after, c.last_line);
    }
    EXPECT_LT(last, ROWS - 1);
    const std::string said = report.text();
    EXPECT_TRUE(said.starts_with("tavri-run: " + path + " changed during the replay (" + c.how))
        << said;
    EXPECT_TRUE(said.ends_with("); the replay ended after line " + std::to_string(after) + "\n"))
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerReplayChange, ::testing::ValuesIn(CHANGES),
                         [](const auto &info) { return std::string(info.param.name); });

/* A whole run: it ends at the change with complete files, exit status
 * EXIT_INPUT_CHANGED, and the summary says where the replay ended. */
struct RunChangeCase {
    const char *name;
    std::function<void(const std::string &)> change;
};

void PrintTo(const RunChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

const RunChangeCase RUN_CHANGES[] = {
    {"truncated", [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), 500000), 0); }},
    {"rewritten_within_the_same_second", rewrite_within_the_second},
};

class RunnerReplayChangeRun : public ::testing::TestWithParam<RunChangeCase>
{
};

TEST_P(RunnerReplayChangeRun, EndsTheRunWithItsStatusAndSaysSoInTheSummary)
{
    const std::string dir = test_directory();
    const std::string path = dir + "/rec.csv";
    write_recording(path);
    Report report; /* before the feed, which keeps its copy of standard error */
    ReplayFeed feed;
    std::string error;
    ASSERT_TRUE(feed.open(path, error)) << error;
    ScriptedClock clock([&](std::int64_t k) {
        if (k == 3)
            GetParam().change(path);
    });
    Options o;
    o.telemetry = path;
    o.rate = 1.0;
    o.epoch_ms = 1575914400000; /* 2019-12-09T18:00:00Z */
    o.out = dir + "/frames.csv";
    o.plugin_stderr = dir + "/plugin-stderr.txt";
    RunPlan plan = feed_test::scripted_run(o, feed, clock, ROWS);
    RunStatistics stats;
    ASSERT_EQ(run_plugin(plan, stats, error), EXIT_INPUT_CHANGED) << error;
    ASSERT_GT(stats.input.changed_after_line, 4);
    /* Row i is current from frame i: the last frame shows the last row read. */
    EXPECT_EQ(stats.frames_run, stats.input.changed_after_line - 1);
    const std::string csv = read_file(o.out);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), stats.frames_run + 1);
    const std::string summary = run_summary(o, "replay", stats);
    EXPECT_NE(summary.find("\n  input      " + path +
                           " changed during the replay: the replay ended after line " +
                           std::to_string(stats.input.changed_after_line) + "\n"),
              std::string::npos)
        << summary;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerReplayChangeRun, ::testing::ValuesIn(RUN_CHANGES),
                         [](const auto &info) { return std::string(info.param.name); });

/* A recording whose last row's time makes the run too long is blamed on
 * that row's own line, not on the file's last line. */
TEST(RunnerReplaySpan, TooLongARunIsBlamedOnTheLastRowsLine)
{
    const std::string dir = test_directory();
    const std::string path = dir + "/span.csv";
    const struct {
        const char *last_row;
        const char *message; /* after "PATH: " */
    } cases[] = {
        {"1e308,2", "line 4, column 1 (time): the recording's span (1e+308 s) at the default rate "
                    "of 60 frames per second asks for more than 10^15 frames"},
        {"1e13,2", "line 4, column 1 (time): the last row's time: the run would pass "
                   "2100-02-28T23:59:59.999Z"},
    };
    for (const auto &c : cases) {
        runner_test::write_file(path, "time,CDT_PS_PDInertPosX\n0,1\n\n" + std::string(c.last_row) +
                                          "\n\n\n");
        Options o;
        o.telemetry = path;
        o.epoch_ms = 1575914400000; /* 2019-12-09T18:00:00Z */
        TelemetrySource source;
        std::string error;
        ASSERT_TRUE(source.open(o, error)) << error;
        std::int64_t frames = 0;
        EXPECT_FALSE(source.frames(o, frames, error)) << c.last_row;
        EXPECT_TRUE(error.starts_with(path + ": " + c.message)) << error;
    }
}

} // namespace
