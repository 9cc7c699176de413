/*
 * followed_file_test.cpp - a telemetry file followed by its name, as
 * `tail -F` follows one: a truncated file, a file replaced at the name (log
 * rotation), a deleted one and one created again are each reported,
 * counted, and read from their start with the header checked again, and
 * no row written after the event is lost.  The tests wait for the reading
 * thread by condition, never for a fixed time.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "feed_test_support.h"
#include "feeds/followed_file.h"
#include "feeds/live_telemetry_feed.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using feed_test::eventually;
using feed_test::followed_settings;
using feed_test::lines_read;
using feed_test::PermissionBitsApply;
using runner_test::test_directory;
using runner_test::write_file;

const std::string HEADER = "time,CDT_PS_PDInertPosX\n";

std::string row_line(double time, double x)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.17g,%.17g\n", time, x);
    return text;
}

void append_file(const std::string &path, const std::string &text)
{
    std::FILE *f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

/* What the feed reports on standard error, read back. */
using Report = runner_test::CapturedStderr;

/* What a step does to the followed file at `path` (old: a name beside it). */
enum class Change { append, truncate_and_write, replace, remove, create };

struct Step {
    Change change;
    std::string text; /* written (appended, or the new file's whole text) */
    double time;      /* the row (by its time) that must become current after it */
    double x;         /* and its value */
    int events;       /* events told so far, after it */
};

struct FollowCase {
    const char *name;
    std::vector<Step> steps;
    InputEvents events;            /* counted at the end */
    std::vector<std::string> said; /* on the report stream, in order */
};

void PrintTo(const FollowCase &c, std::ostream *os)
{
    *os << c.name;
}

InputEvents counts(std::int64_t truncated, std::int64_t replaced, std::int64_t deleted,
                   std::int64_t recreated)
{
    InputEvents e;
    e.truncated = truncated, e.replaced = replaced, e.deleted = deleted, e.recreated = recreated;
    return e;
}

const char *const TRUNCATED = " was truncated (now ";
const char *const REPLACED = " was replaced by a new file; reading the new file from its start, "
                             "header first";
const char *const DELETED = " was deleted; waiting for a file of that name";
const char *const RECREATED = " is there again; reading the new file from its start, header first";

const FollowCase CASES[] = {
    {"truncated_to_nothing_then_written_anew",
     {{Change::truncate_and_write, HEADER + row_line(2, 20), 2, 20, 1},
      {Change::append, row_line(3, 30), 3, 30, 1}},
     counts(1, 0, 0, 0),
     {TRUNCATED}},
    {"rotated_old_file_read_to_its_end_first",
     {{Change::append, row_line(2, 20), 2, 20, 0},
      {Change::replace, HEADER + row_line(3, 30), 3, 30, 1},
      {Change::append, row_line(4, 40), 4, 40, 1}},
     counts(0, 1, 0, 0),
     {REPLACED}},
    {"deleted_then_created_again",
     {{Change::remove, "", 1, 10, 1},
      {Change::create, HEADER + row_line(5, 50), 5, 50, 2},
      {Change::append, row_line(6, 60), 6, 60, 2}},
     counts(0, 0, 1, 1),
     {DELETED, RECREATED}},
    {"every_event_in_turn",
     {{Change::truncate_and_write, HEADER + row_line(2, 20), 2, 20, 1},
      {Change::replace, HEADER + row_line(3, 30), 3, 30, 2},
      {Change::remove, "", 3, 30, 3},
      {Change::create, HEADER + row_line(4, 40), 4, 40, 4}},
     counts(1, 1, 1, 1),
     {TRUNCATED, REPLACED, DELETED, RECREATED}},
    /* The new file's header is read again: a wrong one is reported as the
     * file's line 1 and its rows are not taken. */
    {"new_file_with_a_wrong_header",
     {{Change::replace, "time,CDT_PS_PDInertPosQ\n", 1, 10, 1},
      {Change::replace, HEADER + row_line(7, 70), 7, 70, 2}},
     counts(0, 2, 0, 0),
     {REPLACED, "line 1, column 2: unknown telemetry name \"CDT_PS_PDInertPosQ\"", REPLACED}},
};

/* A feed following the file dir/followed.csv, what it reports on
 * standard error caught from before it starts. */
class FollowedFeedTest : public ::testing::Test
{
  protected:
    /* Writes text to the file, then starts the feed following it. */
    void start(const std::string &text,
               const LiveTelemetryFeed::Settings &settings = followed_settings())
    {
        write_file(path, text);
        std::string error;
        ASSERT_TRUE(start_live_telemetry(feed, path, settings, error)) << error;
    }

    const std::string dir = test_directory();
    const std::string path = dir + "/followed.csv";
    Report report; /* before the feed, which keeps its copy of standard error */
    LiveTelemetryFeed feed;
};

class RunnerFollowedFile : public FollowedFeedTest, public ::testing::WithParamInterface<FollowCase>
{
};

/* Before: the file holds the header and rows 0 and 1 (longer than any
 * text a truncation writes, so that the cut is seen by its size). */
TEST_P(RunnerFollowedFile, EventsAreReportedCountedAndNoLaterRowIsLost)
{
    const FollowCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(HEADER + row_line(0, 100000) + row_line(1, 10)));
    double current_time = -1.0, current_x = 0.0;
    auto take = [&] {
        if (const TelemetryRow *row = feed.advance(1000.0)) {
            current_time = row->time;
            current_x = row->value[Channel::pos_x];
        }
    };
    ASSERT_TRUE(eventually([&] {
        take();
        return current_time == 1.0;
    }));
    int n = 0;
    for (const Step &step : c.steps) {
        ++n;
        switch (step.change) {
        case Change::append:
            append_file(path, step.text);
            break;
        case Change::truncate_and_write:
            write_file(path, step.text);
            break;
        case Change::replace: {
            const std::string fresh = dir + "/fresh.csv";
            write_file(fresh, step.text);
            std::filesystem::rename(fresh, path);
            break;
        }
        case Change::remove:
            std::filesystem::remove(path);
            break;
        case Change::create:
            write_file(path, step.text);
            break;
        }
        EXPECT_TRUE(eventually([&] {
            const InputEvents e = feed.input_events();
            return e.truncated + e.replaced + e.deleted + e.recreated >= step.events;
        })) << "step "
            << n << "\n"
            << report.text();
        EXPECT_TRUE(eventually([&] {
            take();
            return current_time == step.time;
        })) << "step "
            << n << ": the row at " << step.time << " never became current\n"
            << report.text();
        EXPECT_EQ(current_x, step.x) << "step " << n;
    }
    const InputEvents e = feed.input_events();
    EXPECT_EQ(e.truncated, c.events.truncated);
    EXPECT_EQ(e.replaced, c.events.replaced);
    EXPECT_EQ(e.deleted, c.events.deleted);
    EXPECT_EQ(e.recreated, c.events.recreated);
    EXPECT_FALSE(feed.ended()) << "following: no event ends the input";
    const std::string said = report.text();
    std::size_t at = 0;
    for (const std::string &line : c.said) {
        const std::size_t found = said.find(line, at);
        EXPECT_NE(found, std::string::npos) << "'" << line << "' in order in\n" << said;
        if (found != std::string::npos)
            at = found + line.size();
    }
    EXPECT_EQ(said.find("tavri-run: " + path), 0u) << "each report names the file\n" << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerFollowedFile, ::testing::ValuesIn(CASES),
                         [](const auto &info) { return std::string(info.param.name); });

/* How the next text comes to the followed name: the file cut short and
 * written anew, or a new file put at the name. */
enum class Anew { truncated, replaced };

struct AnewCase {
    const char *name;
    Anew how;
};

void PrintTo(const AnewCase &c, std::ostream *os)
{
    *os << c.name;
}

const AnewCase ANEW[] = {{"truncated", Anew::truncated}, {"replaced", Anew::replaced}};

class RunnerFollowedAnew : public FollowedFeedTest, public ::testing::WithParamInterface<AnewCase>
{
  protected:
    /* The followed file's text becomes text (shorter than what was read,
     * so that a truncation is seen by its size). */
    void write_anew(const std::string &text)
    {
        if (GetParam().how == Anew::truncated) {
            write_file(path, text);
            return;
        }
        const std::string fresh = dir + "/fresh.csv";
        write_file(fresh, text);
        std::filesystem::rename(fresh, path);
    }
    InputEvents expected_events() const
    {
        return GetParam().how == Anew::truncated ? counts(1, 0, 0, 0) : counts(0, 1, 0, 0);
    }
};

/* A line a little longer than the rows written anew. */
std::string long_row_line(double time)
{
    return row_line(time, 1.2345678901234567e-300);
}

/* Rows after a truncation or replacement go on increasing in time: a row
 * of the file written anew at or before the last row read is reported and
 * skipped. */
TEST_P(RunnerFollowedAnew, RowsGoOnFromTheLastRowsTime)
{
    ASSERT_NO_FATAL_FAILURE(start(HEADER + long_row_line(0) + row_line(5, 2)));
    ASSERT_TRUE(lines_read(feed, 3));
    write_anew(HEADER + row_line(4, 3) + row_line(5, 3.5) + row_line(6, 4));
    ASSERT_TRUE(lines_read(feed, 7)) << report.text();
    const TelemetryRow *row = feed.advance(100.0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->time, 6.0);
    EXPECT_EQ(row->value[Channel::pos_x], 4.0);
    EXPECT_EQ(feed.skipped_lines(), 2);
    const InputEvents e = feed.input_events();
    const InputEvents expected = expected_events();
    EXPECT_EQ(e.truncated, expected.truncated);
    EXPECT_EQ(e.replaced, expected.replaced);
    const std::string said = report.text();
    EXPECT_NE(said.find(path + ": line 2, column 1 (time): time 4 does not increase "
                               "(the row before has 5); the line is skipped\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(path + ": line 3, column 1 (time): time 5 does not increase "
                               "(the row before has 5); the line is skipped\n"),
              std::string::npos)
        << said;
}

/* The lines read go on counting across the files a name holds, and across
 * a file read again after a truncation: with a queue of one row, each row
 * written anew is counted as it enters the queue, after the three lines
 * read before. */
TEST_P(RunnerFollowedAnew, LinesReadCountOn)
{
    LiveTelemetryFeed::Settings settings = followed_settings();
    settings.queue_rows = 1;
    ASSERT_NO_FATAL_FAILURE(start(HEADER + long_row_line(0) + row_line(1, 2), settings));
    ASSERT_TRUE(lines_read(feed, 2));
    ASSERT_NE(feed.advance(0), nullptr);
    ASSERT_TRUE(lines_read(feed, 3)) << "the second row in the queue";
    write_anew(HEADER + row_line(5, 3) + row_line(6, 4) + row_line(7, 5));
    ASSERT_TRUE(eventually([&] {
        const InputEvents e = feed.input_events();
        return e.truncated + e.replaced == 1;
    })) << report.text();
    /* Each row taken makes room for the next; the one after it waits. */
    for (int taken = 0; taken < 4; ++taken) {
        const TelemetryRow *row = feed.advance(1.0 + taken + (taken > 0 ? 3 : 0));
        ASSERT_NE(row, nullptr) << taken;
        EXPECT_EQ(row->value[Channel::pos_x], 2.0 + taken);
        const std::int64_t queued = taken < 3 ? 5 + taken : 7;
        ASSERT_TRUE(lines_read(feed, queued)) << "row " << taken << ": " << feed.lines_read();
        EXPECT_EQ(feed.lines_read(), queued) << "row " << taken;
    }
    EXPECT_EQ(feed.skipped_lines(), 0) << report.text();
    const InputEvents e = feed.input_events();
    EXPECT_EQ(e.truncated, expected_events().truncated);
    EXPECT_EQ(e.replaced, expected_events().replaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerFollowedAnew, ::testing::ValuesIn(ANEW),
                         [](const auto &info) { return std::string(info.param.name); });

/* What stands at the followed name instead of a telemetry file. */
enum class Stand { fifo, device, directory, unreadable };

struct StandCase {
    const char *name;
    Stand stand;
    const char *said;    /* after "tavri-run: PATH" */
    int events;          /* events told once it stands there */
    const char *resumed; /* after "tavri-run: PATH" once a telemetry file is there */
};

void PrintTo(const StandCase &c, std::ostream *os)
{
    *os << c.name;
}

const StandCase STANDS[] = {
    {"fifo", Stand::fifo,
     " is a pipe (FIFO), not a telemetry file; waiting for another file of that name", 1, REPLACED},
    {"link_to_dev_zero", Stand::device,
     " is a character device, not a telemetry file; waiting for another file of that name", 1,
     REPLACED},
    {"directory", Stand::directory,
     " is a directory, not a telemetry file; waiting for another file of that name", 2, RECREATED},
    {"unreadable_file", Stand::unreadable,
     ": cannot open: Permission denied; waiting for another file of that name, or for this one "
     "to open",
     1, " has become accessible; reading it from its start, header first"},
};

class RunnerFollowedNotAFile : public FollowedFeedTest,
                               public ::testing::WithParamInterface<StandCase>
{
};

/* Whatever stands at the name meanwhile, it is reported once and never
 * read (a FIFO is not waited on, a device not read), and the telemetry file
 * that comes to the name afterwards is read from its start. */
TEST_P(RunnerFollowedNotAFile, ReportedNotReadAndTheNextFileIsRead)
{
    const StandCase &c = GetParam();
    {
        PermissionBitsApply bits; /* for the feed's thread, started here */
        if (c.stand == Stand::unreadable && !bits.apply())
            GTEST_SKIP() << "permission bits cannot be made to apply to this process";
        ASSERT_NO_FATAL_FAILURE(start(HEADER + row_line(0, 0) + row_line(1, 10)));
    }
    ASSERT_TRUE(eventually([&] {
        const TelemetryRow *row = feed.advance(1000.0);
        return row != nullptr && row->time == 1.0;
    }));
    const std::string fresh = dir + "/fresh";
    switch (c.stand) {
    case Stand::fifo:
        ASSERT_EQ(mkfifo(fresh.c_str(), 0600), 0);
        std::filesystem::rename(fresh, path);
        break;
    case Stand::device:
        std::filesystem::create_symlink("/dev/zero", fresh);
        std::filesystem::rename(fresh, path);
        break;
    case Stand::directory:
        std::filesystem::remove(path);
        ASSERT_TRUE(eventually([&] { return feed.input_events().deleted == 1; }));
        std::filesystem::create_directory(path);
        break;
    case Stand::unreadable:
        write_file(fresh, HEADER + row_line(2, 20));
        ASSERT_EQ(chmod(fresh.c_str(), 0), 0);
        std::filesystem::rename(fresh, path);
        break;
    }
    const std::string said = "tavri-run: " + path + c.said + "\n";
    ASSERT_TRUE(eventually([&] { return report.text().find(said) != std::string::npos; }))
        << report.text();
    const InputEvents seen = feed.input_events();
    EXPECT_EQ(seen.truncated + seen.replaced + seen.deleted + seen.recreated, c.events);
    /* A telemetry file at the name. */
    switch (c.stand) {
    case Stand::fifo:
    case Stand::device:
        write_file(fresh, HEADER + row_line(2, 20));
        std::filesystem::rename(fresh, path);
        break;
    case Stand::directory:
        std::filesystem::remove(path);
        write_file(path, HEADER + row_line(2, 20));
        break;
    case Stand::unreadable:
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        break;
    }
    const TelemetryRow *row = nullptr;
    EXPECT_TRUE(eventually([&] {
        row = feed.advance(1000.0);
        return row != nullptr;
    })) << "the file at the name afterwards was never read\n"
        << report.text();
    if (row != nullptr) {
        EXPECT_EQ(row->time, 2.0);
        EXPECT_EQ(row->value[Channel::pos_x], 20.0);
    }
    const std::string text = report.text();
    EXPECT_EQ(text.find(said), text.rfind(said)) << "told once\n" << text;
    EXPECT_NE(text.find("tavri-run: " + path + c.resumed, text.find(said)), std::string::npos)
        << text;
    EXPECT_EQ(feed.skipped_lines(), 0) << "nothing of what stood at the name was read\n" << text;
    /* Three lines of the first file, two of the one read now. */
    EXPECT_EQ(feed.lines_read(), 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerFollowedNotAFile, ::testing::ValuesIn(STANDS),
                         [](const auto &info) { return std::string(info.param.name); });

class RunnerFollowedGivenBack : public FollowedFeedTest
{
};

/* The file read, renamed away and given its name back over a file that
 * could not be opened: it is the file read all along, not a new file to
 * read again from its start. */
TEST_F(RunnerFollowedGivenBack, OverAFileThatCouldNotBeOpened)
{
    {
        PermissionBitsApply bits; /* for the feed's thread, started here */
        if (!bits.apply())
            GTEST_SKIP() << "permission bits cannot be made to apply to this process";
        ASSERT_NO_FATAL_FAILURE(start(HEADER + row_line(0, 0) + row_line(1, 10)));
    }
    ASSERT_TRUE(lines_read(feed, 3));
    const std::string aside = dir + "/aside.csv", fresh = dir + "/fresh.csv";
    std::filesystem::rename(path, aside);
    write_file(fresh, HEADER + row_line(5, 50));
    ASSERT_EQ(chmod(fresh.c_str(), 0), 0);
    std::filesystem::rename(fresh, path);
    ASSERT_TRUE(eventually([&] {
        return report.text().find("cannot open: Permission denied") != std::string::npos;
    })) << report.text();
    std::filesystem::rename(aside, path);
    const std::int64_t looked = feed.name_looks();
    ASSERT_TRUE(eventually([&] { return feed.name_looks() >= looked + 2; }));
    append_file(path, row_line(2, 20));
    ASSERT_TRUE(lines_read(feed, 4)) << report.text();
    const TelemetryRow *row = feed.advance(1000.0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->time, 2.0);
    EXPECT_EQ(feed.skipped_lines(), 0) << "the file read was read again\n" << report.text();
    EXPECT_EQ(feed.lines_read(), 4) << report.text();
}

/* The look itself: the events by the name's identity, the size and, for a
 * file written again to the length read, the modification time. */
TEST(RunnerFollowedFileLook, EachChangeOfTheNameIsToldOnce)
{
    const std::string dir = test_directory();
    const std::string path = dir + "/watched.csv";
    write_file(path, "0123456789");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FollowedFile followed(path);
    followed.watch(fd);
    std::int64_t size = -1;
    EXPECT_EQ(followed.look(fd, 10, size), FollowedFile::Event::none);
    EXPECT_EQ(followed.look(fd, 10, size), FollowedFile::Event::none) << "nothing changed";
    /* Written again to the same length, with another modification time
     * (set here: the clock of file times may not have moved). */
    write_file(path, "abcdefghij");
    const timespec later[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(futimens(fd, later), 0);
    EXPECT_EQ(followed.look(fd, 10, size), FollowedFile::Event::none)
        << "a new time at the old size waits for the next look";
    EXPECT_EQ(followed.look(fd, 10, size), FollowedFile::Event::truncated);
    EXPECT_EQ(size, 10);
    /* An append seen between its two steps: a write sets the file's time
     * before its size, so one look finds a new time at the old size and
     * the next finds the file grown.  That is no rewrite. */
    const int fd3 = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd3, 0);
    FollowedFile appended(path);
    appended.watch(fd3);
    EXPECT_EQ(appended.look(fd3, 10, size), FollowedFile::Event::none);
    const timespec append_time[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(futimens(fd3, append_time), 0);
    EXPECT_EQ(appended.look(fd3, 10, size), FollowedFile::Event::none);
    append_file(path, "klm");
    EXPECT_EQ(appended.look(fd3, 10, size), FollowedFile::Event::none)
        << "grown since: an append, not a rewrite";
    EXPECT_EQ(appended.look(fd3, 13, size), FollowedFile::Event::none);
    close(fd3);
    write_file(path, "abcdefghij");
    /* Read again from the start: 4 bytes so far, the file longer. */
    EXPECT_EQ(followed.look(fd, 4, size), FollowedFile::Event::none);
    EXPECT_EQ(followed.look(fd, 10, size), FollowedFile::Event::none)
        << "grown to the length read since the last look: not a truncation";
    write_file(path, "abc");
    EXPECT_EQ(followed.look(fd, 10, size), FollowedFile::Event::truncated);
    EXPECT_EQ(size, 3);
    std::filesystem::remove(path);
    EXPECT_EQ(followed.look(fd, 3, size), FollowedFile::Event::deleted);
    EXPECT_EQ(followed.look(fd, 3, size), FollowedFile::Event::none) << "told once";
    write_file(path, "x");
    EXPECT_EQ(followed.look(fd, 3, size), FollowedFile::Event::recreated);
    const std::string other = dir + "/other.csv";
    write_file(other, "y");
    const int fd2 = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd2, 0);
    followed.watch(fd2);
    EXPECT_EQ(followed.look(fd2, 0, size), FollowedFile::Event::none);
    std::filesystem::rename(other, path);
    EXPECT_EQ(followed.look(fd2, 1, size), FollowedFile::Event::replaced);
    /* A file at the name that cannot be followed is told once. */
    followed.pass_over();
    EXPECT_EQ(followed.look(fd2, 1, size), FollowedFile::Event::none);
    EXPECT_TRUE(followed.passed_at_name());
    write_file(dir + "/third.csv", "z");
    std::filesystem::rename(dir + "/third.csv", path);
    EXPECT_EQ(followed.look(fd2, 1, size), FollowedFile::Event::replaced);
    EXPECT_FALSE(followed.passed_at_name());
    close(fd);
    close(fd2);
}

/* A file opened by the name is told from the one followed by its identity,
 * whatever name it is opened by: a name given back to the file followed
 * between a look and an opening must not make it a new file to read
 * again. */
TEST(RunnerFollowedFileLook, TheFileOpenedIsToldFromTheOneFollowed)
{
    const std::string dir = test_directory();
    const std::string path = dir + "/watched.csv", aside = dir + "/aside.csv";
    write_file(path, "0123456789");
    write_file(aside, "0123456789");
    const int followed_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(followed_fd, 0);
    FollowedFile followed(path);
    followed.watch(followed_fd);
    struct Opened {
        const char *what;
        std::string name;
        bool followed;
    };
    const Opened cases[] = {
        {"the same file, opened again", path, true},
        {"another file of the same text", aside, false},
    };
    for (const Opened &c : cases) {
        const int fd = open(c.name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.what;
        EXPECT_EQ(followed.is_followed(fd), c.followed) << c.what;
        close(fd);
    }
    /* Renamed away and another file put at the name: the followed one is
     * known by its new name, the one at its old name is not it. */
    std::filesystem::rename(path, dir + "/moved.csv");
    std::filesystem::rename(aside, path);
    for (const auto &[name, is_it] :
         {std::pair{dir + "/moved.csv", true}, std::pair{path, false}}) {
        const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(followed.is_followed(fd), is_it) << name;
        close(fd);
    }
    close(followed_fd);
}

} // namespace
