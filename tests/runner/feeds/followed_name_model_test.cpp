/*
 * followed_name_model_test.cpp - sequences of what happens to a followed
 * name (rows appended, the file written anew, rotated, deleted, created
 * again, a directory, FIFO or device put there, its permissions taken away
 * and given back), each step applied to the file system and to a model of
 * it.  The model knows only what is at the name and which rows were written
 * to a regular file there that can be read; the property is the one a user
 * relies on: every such row is read exactly once, in the order written, no
 * other line is read as a row or skipped, and every line of every file read
 * is counted once.
 *
 * Each step waits for the feed to have taken what the model says is due
 * and to have looked at the name twice since (a change made before a look
 * began is seen by it), so that the feed meets the states one at a time;
 * the waits are by condition, never for a fixed time.  A file written anew
 * is always shorter than what was read of it (the case `tail -F` cannot
 * tell from growth is documented, not modelled).
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "feed_test_support.h"
#include "feeds/live_telemetry_feed.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using feed_test::eventually;
using feed_test::followed_settings;
using feed_test::PermissionBitsApply;
using runner_test::test_directory;
using runner_test::write_file;

const std::string HEADER = "time,CDT_PS_PDInertPosX\n";

/* Row n: time n, value 10 n; every row line of the same length. */
std::string row_line(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%06d,%06d\n", n, 10 * n);
    return text;
}

enum class Op {
    append,     /* two rows appended to the regular file at the name */
    rewrite,    /* the file at the name cut short and written anew: the header, one row */
    rotate,     /* a new file (the header, two rows) renamed to the name */
    remove,     /* whatever is at the name removed */
    create,     /* a new file (the header, two rows) written at the empty name */
    directory,  /* a directory made at the empty name */
    fifo,       /* a FIFO renamed to the name */
    device,     /* a link to /dev/zero renamed to the name */
    unreadable, /* a new file (the header, two rows) that cannot be read renamed to the name */
    readable,   /* the file at the name made readable */
    lock        /* the file at the name, being read, made unreadable (its reader keeps it) */
};

const char *op_name(Op op)
{
    static const char *const NAMES[] = {"append",     "rewrite",   "rotate", "remove",
                                        "create",     "directory", "fifo",   "device",
                                        "unreadable", "readable",  "lock"};
    return NAMES[static_cast<int>(op)];
}

struct ModelCase {
    const char *name;
    std::vector<Op> ops;
};

void PrintTo(const ModelCase &c, std::ostream *os)
{
    *os << c.name;
}

const ModelCase MODEL_CASES[] = {
    {"appends_and_rewrites", {Op::append, Op::rewrite, Op::append, Op::append, Op::rewrite}},
    {"rotations", {Op::append, Op::rotate, Op::append, Op::rotate, Op::rotate, Op::append}},
    {"deleted_and_created_again", {Op::remove, Op::create, Op::append, Op::remove, Op::create}},
    {"a_directory_in_between", {Op::remove, Op::directory, Op::remove, Op::create, Op::append}},
    {"a_fifo_in_between", {Op::fifo, Op::rotate, Op::append, Op::fifo, Op::remove, Op::create}},
    {"a_device_in_between",
     {Op::device, Op::rotate, Op::append, Op::device, Op::remove, Op::directory, Op::remove,
      Op::create}},
    {"permissions",
     {Op::unreadable, Op::append, Op::readable, Op::append, Op::lock, Op::append, Op::rewrite,
      Op::append}},
    {"unreadable_file_rotated_away_unread", {Op::unreadable, Op::append, Op::rotate, Op::append}},
    {"rewritten_after_a_rotation", {Op::rotate, Op::append, Op::rewrite, Op::append}},
    {"every_kind_in_turn",
     {Op::append, Op::rewrite, Op::fifo, Op::device, Op::rotate, Op::remove, Op::directory,
      Op::remove, Op::unreadable, Op::readable, Op::append, Op::rewrite, Op::lock, Op::remove,
      Op::create}},
};

/* What the model knows of the name. */
/* What the model knows of the name: a regular file, nothing, a directory,
 * or a FIFO or device. */
enum class At { file, nothing, directory, special };

class RunnerFollowedNameModel : public ::testing::TestWithParam<ModelCase>
{
  protected:
    const std::string dir = test_directory();
    const std::string path = dir + "/followed.csv";
    const std::string fresh = dir + "/fresh";
    runner_test::CapturedStderr report; /* before the feed, which keeps its copy */
    LiveTelemetryFeed feed;

    /* The model. */
    At at = At::file;
    bool readable = true;    /* the file at the name */
    int rows_in_file = 0;    /* rows of the file at the name */
    int next_row = 0;        /* the next row's number */
    std::vector<int> due;    /* rows the feed must read, in order */
    std::vector<int> unread; /* rows of the unreadable file at the name */
    std::int64_t lines = 0;  /* lines of the files the feed must read */
    std::size_t taken = 0;   /* rows of due the feed gave */

    /* Header and n rows, as a new file's text; counted as due when read. */
    std::string new_text(int n, std::vector<int> &rows)
    {
        std::string text = HEADER;
        for (int k = 0; k < n; ++k) {
            text += row_line(next_row);
            rows.push_back(next_row++);
        }
        return text;
    }

    void file_read(const std::vector<int> &rows)
    {
        due.insert(due.end(), rows.begin(), rows.end());
        lines += 1 + static_cast<std::int64_t>(rows.size());
    }

    void apply(Op op);
    void catch_up(const std::string &step);
};

void RunnerFollowedNameModel::apply(Op op)
{
    std::vector<int> rows;
    switch (op) {
    case Op::append: {
        ASSERT_EQ(at, At::file) << "the case appends to no file";
        std::FILE *f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::string text;
        for (int k = 0; k < 2; ++k) {
            text += row_line(next_row);
            rows.push_back(next_row++);
        }
        std::fputs(text.c_str(), f);
        std::fclose(f);
        rows_in_file += 2;
        if (readable) {
            due.insert(due.end(), rows.begin(), rows.end());
            lines += 2;
        } else {
            unread.insert(unread.end(), rows.begin(), rows.end());
        }
        break;
    }
    case Op::rewrite:
        ASSERT_EQ(at, At::file);
        ASSERT_TRUE(readable) << "the case rewrites a file not read";
        ASSERT_GE(rows_in_file, 2) << "the text written anew must be shorter than what was read";
        write_file(path, new_text(1, rows));
        rows_in_file = 1;
        file_read(rows);
        break;
    case Op::rotate:
    case Op::unreadable: {
        ASSERT_NE(at, At::directory) << "a file is not renamed over a directory";
        write_file(fresh, new_text(2, rows));
        if (op == Op::unreadable) {
            ASSERT_EQ(chmod(fresh.c_str(), 0), 0);
        }
        std::filesystem::rename(fresh, path);
        at = At::file;
        rows_in_file = 2;
        readable = op == Op::rotate;
        unread.clear();
        if (readable)
            file_read(rows);
        else
            unread = rows;
        break;
    }
    case Op::remove:
        ASSERT_NE(at, At::nothing);
        std::filesystem::remove(path);
        at = At::nothing;
        break;
    case Op::create:
        ASSERT_EQ(at, At::nothing);
        write_file(path, new_text(2, rows));
        at = At::file;
        rows_in_file = 2;
        readable = true;
        file_read(rows);
        break;
    case Op::directory:
        ASSERT_EQ(at, At::nothing);
        std::filesystem::create_directory(path);
        at = At::directory;
        break;
    case Op::fifo:
    case Op::device:
        ASSERT_NE(at, At::directory) << "a name holding a directory is removed first";
        if (op == Op::fifo)
            ASSERT_EQ(mkfifo(fresh.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", fresh);
        std::filesystem::rename(fresh, path);
        at = At::special;
        break;
    case Op::readable:
        ASSERT_EQ(at, At::file);
        ASSERT_FALSE(readable);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        readable = true;
        file_read(unread);
        unread.clear();
        break;
    case Op::lock:
        ASSERT_EQ(at, At::file);
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        /* Still the file read: its reader keeps it open. */
        break;
    }
}

/* Takes every row due, each by its own time, and waits for two more looks
 * at the name. */
void RunnerFollowedNameModel::catch_up(const std::string &step)
{
    for (; taken < due.size(); ++taken) {
        const int n = due[taken];
        const TelemetryRow *row = nullptr;
        ASSERT_TRUE(eventually([&] { return (row = feed.advance(n)) != nullptr; }))
            << step << ": row " << n << " was never read\n"
            << report.text();
        EXPECT_EQ(row->time, n) << step << ": another row where row " << n << " was due";
        EXPECT_EQ(row->value[Channel::pos_x], 10.0 * n) << step;
    }
    const std::int64_t looked = feed.name_looks();
    ASSERT_TRUE(eventually([&] { return feed.name_looks() >= looked + 2; })) << step;
}

TEST_P(RunnerFollowedNameModel, EveryRowAtTheNameReadOnceInOrder)
{
    std::vector<int> first;
    write_file(path, new_text(2, first));
    rows_in_file = 2;
    file_read(first);
    {
        PermissionBitsApply bits; /* for the feed's thread, started here */
        if (!bits.apply())
            GTEST_SKIP() << "permission bits cannot be made to apply to this process";
        std::string error;
        ASSERT_TRUE(start_live_telemetry(feed, path, followed_settings(), error)) << error;
    }
    ASSERT_NO_FATAL_FAILURE(catch_up("start"));
    int k = 0;
    for (const Op op : GetParam().ops) {
        const std::string step = "step " + std::to_string(++k) + " (" + op_name(op) + ")";
        ASSERT_NO_FATAL_FAILURE(apply(op)) << step;
        ASSERT_NO_FATAL_FAILURE(catch_up(step));
    }
    EXPECT_EQ(feed.advance(1e6), nullptr) << "a row no step wrote at the name";
    EXPECT_EQ(feed.skipped_lines(), 0) << "a line read as a row that is none, or twice\n"
                                       << report.text();
    EXPECT_EQ(feed.lines_read(), lines) << report.text();
    EXPECT_FALSE(feed.ended());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerFollowedNameModel, ::testing::ValuesIn(MODEL_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
