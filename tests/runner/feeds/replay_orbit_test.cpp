/*
 * replay_orbit_test.cpp - a recording's own orbit read on from the places
 * its earlier orbits marked: the same states, bit for bit, as an orbit
 * read from the recording's start through the replay's reader, for
 * refreshes at times in order and out of order, over a recording with a
 * byte-order mark, CR LF and LF lines, blank, malformed and overlong
 * lines, rows without a whole state, a gap and a last line without '\n';
 * a refresh late in the run reads about the rows it needs, not the
 * recording up to them; a rewritten recording is read anew.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "feeds/replay_orbit.h"
#include "replay_orbit_reference.h"
#include "runner_test_util.h"

using namespace tavri_run;
using replay_orbit_reference::FromTheStart;
using replay_orbit_reference::state_cells;
using replay_orbit_reference::state_header;

namespace
{

constexpr int ROWS = 30000;
/* Rows from this one on are 700 s later: a gap the orbit does not bridge. */
constexpr int GAP_AFTER = 5000;
constexpr double GAP_S = 700.0;

/* The recording and the byte offset of each row's line by its time. */
struct Recording {
    std::string path;
    std::map<double, std::uint64_t> offset;
    double last_time = 0.0;
};

double row_time(int k)
{
    return k + (k % 3 == 0 ? 0.25 : 0.0) + (k >= GAP_AFTER ? GAP_S : 0.0);
}

/* shift: metres added to x of every position, and three blank lines
 * more before the rows (another recording). */
Recording write_recording(const std::string &path, double shift = 0.0)
{
    Recording r;
    r.path = path;
    const std::string extra = std::string(",") + channel_name(Channel::pos_x + 6);
    std::string text = "\xEF\xBB\xBF" + state_header() + extra + "\r\n\n";
    if (shift != 0.0) /* every line further on */
        text += "\n\n\n";
    for (int k = 0; k < ROWS; ++k) {
        const double t = row_time(k);
        if (k == 1500) /* time not after the last row's: malformed */
            text += "1495," + state_cells(1495.0) + ",1\n";
        if (k == 2000) /* a row, but longer than a line may be */
            text += std::string(TELEMETRY_MAX_LINE, '0') + "1999.5," + state_cells(1999.5) + ",1\n";
        if (k == 2500) /* not a number */
            text +=
                "2500.5,1.2.3" + state_cells(2500.5).substr(state_cells(2500.5).find(',')) + ",1\n";
        if (k == 7000) /* blank */
            text += "\n \r\n";
        char time[40];
        std::snprintf(time, sizeof time, "%.17g", t);
        std::string cells = state_cells(t);
        if (shift != 0.0) {
            double x = std::stod(cells.substr(0, cells.find(','))) + shift;
            char shifted[40];
            std::snprintf(shifted, sizeof shifted, "%.17g", x);
            cells = shifted + cells.substr(cells.find(','));
        }
        if (k % 97 == 0) /* x unreadable: no whole state */
            cells = cells.substr(cells.find(','));
        r.offset[t] = text.size();
        text += std::string(time) + "," + cells + "," + std::to_string(k % 7);
        if (k + 1 < ROWS)
            text += k % 5 == 0 ? "\r\n" : "\n";
    }
    r.last_time = row_time(ROWS - 1);
    runner_test::write_file(path, text);
    return r;
}

/* The times a refresh at t0 asks, in growing order: every 1.7 s, and
 * the whole seconds and a quarter past them (the rows' own times), for
 * span seconds. */
std::vector<double> asked_times(double t0, double span)
{
    std::vector<double> times;
    for (double t = t0; t <= t0 + span; t += 1.7)
        times.push_back(t);
    for (double t = std::ceil(t0); t <= t0 + span; t += 1.0) {
        times.push_back(t);
        times.push_back(t + 0.25);
    }
    std::sort(times.begin(), times.end());
    return times;
}

/* One refresh at t0 over span: the orbit made with index against the one
 * read from the start; the states known counted into known.  Returns the
 * bytes the orbit read. */
std::uint64_t compare_refresh(const Recording &r, const std::shared_ptr<ReplayOrbitIndex> &index,
                              double t0, double span, int &known)
{
    ReplayOrbitFeed orbit;
    std::string error;
    EXPECT_TRUE(orbit.open(r.path, error, index)) << error;
    FromTheStart reference(r.path);
    EXPECT_TRUE(reference.opened());
    for (double t : asked_times(t0, span)) {
        orbit.advance(t);
        reference.advance(t);
        TrueState got = {}, expected = {};
        const bool got_known = orbit.truth()->truth_at(t, got);
        const bool expected_known = reference.truth_at(t, expected);
        EXPECT_EQ(got_known, expected_known) << "refresh at " << t0 << ", asked " << t;
        if (!got_known || !expected_known)
            continue;
        ++known;
        /* Bit for bit: the same rows, the same polynomial. */
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << "refresh at " << t0 << ", asked " << t << ": x " << got.position[0] << " against "
            << expected.position[0];
    }
    return orbit.bytes_read();
}

/* The times of the states of index's marks of the recording at path,
 * latest first. */
std::vector<double> mark_times(const std::string &path, ReplayOrbitIndex &index)
{
    struct stat st = {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    const ReplayOrbitFile file{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    std::vector<double> times;
    ReplayOrbitMark mark;
    for (double t = HUGE_VAL; index.find(file, t, mark) && mark.state.time < t; t = mark.state.time)
        times.push_back(mark.state.time);
    return times;
}

TEST(RunnerReplayOrbit, ReadOnFromAMarkAsFromTheStart)
{
    const std::string dir = runner_test::test_directory();
    const Recording r = write_recording(dir + "/orbit.csv");
    const struct {
        const char *name;
        std::vector<double> refreshes; /* host times, in the order made */
    } cases[] = {
        {"in order",
         {-30.0, 10.5, 600.0, 1499.3, 2000.0, 2500.5, 4999.0, 5300.0, 5700.0, 8000.25, 12000.0,
          20000.0, 28000.0, r.last_time - 20.0, r.last_time + 5.0}},
        {"out of order",
         {9000.0, 20.0, 27000.0, 4321.25, 1500.0, 9000.0, -5.0, 5699.0, 2999.999, r.last_time - 1.0,
          7000.0, 0.25}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto index = std::make_shared<ReplayOrbitIndex>();
        int known = 0;
        for (double t0 : c.refreshes)
            compare_refresh(r, index, t0, 900.0, known);
        /* The recording is some 4 MB: marks were made. */
        EXPECT_GE(index->size(), 10u);
        /* Refreshes at each mark's own time and about it. */
        const std::vector<double> marked = mark_times(r.path, *index);
        EXPECT_EQ(marked.size(), index->size());
        for (double at : marked)
            for (double t0 : {at, std::nextafter(at, HUGE_VAL), std::nextafter(at, -HUGE_VAL)})
                compare_refresh(r, index, t0, 10.0, known);
        EXPECT_GT(known, 4000);
    }
}

TEST(RunnerReplayOrbit, ARefreshLateInTheRunReadsWhatItNeeds)
{
    const std::string dir = runner_test::test_directory();
    const Recording r = write_recording(dir + "/orbit.csv");
    auto index = std::make_shared<ReplayOrbitIndex>();
    int known = 0;
    /* The run's earlier refreshes read the recording to its end. */
    const std::uint64_t whole = compare_refresh(r, index, 0.0, r.last_time + 1.0, known);
    const double t0 = 25001.0, span = 1800.0;
    const std::uint64_t needed =
        r.offset.lower_bound(t0 + span)->second - r.offset.lower_bound(t0)->second;
    const std::uint64_t late = compare_refresh(r, index, t0, span, known);
    /* Read on from the last mark before t0 (at most a spacing before it)
     * to the row after t0 + span, in reads of up to a buffer's worth (a
     * line's longest and 256 kB). */
    const std::uint64_t bound =
        needed + REPLAY_ORBIT_MARK_SPACING + 1000 + (TELEMETRY_MAX_LINE + 256 * 1024);
    EXPECT_LE(late, bound) << "needed " << needed << " of the " << whole << " bytes";
    std::printf("late refresh read %llu bytes (needed %llu, bound %llu) of %llu\n",
                static_cast<unsigned long long>(late), static_cast<unsigned long long>(needed),
                static_cast<unsigned long long>(bound), static_cast<unsigned long long>(whole));
    /* Without the marks the same refresh reads everything before t0. */
    const std::uint64_t cold = compare_refresh(r, nullptr, t0, span, known);
    EXPECT_GE(cold, r.offset.lower_bound(t0)->second);
    EXPECT_GT(cold, bound);
}

TEST(RunnerReplayOrbit, ARewrittenRecordingIsReadAnew)
{
    const std::string dir = runner_test::test_directory();
    const std::string path = dir + "/orbit.csv";
    write_recording(path);
    auto index = std::make_shared<ReplayOrbitIndex>();
    int known = 0;
    compare_refresh(write_recording(path), index, 0.0, 20000.0, known);
    const std::vector<double> marked = mark_times(path, *index);
    ASSERT_GE(marked.size(), 5u);
    /* Other bytes at the marked offsets: the positions 1 km off, every
     * line 3 bytes further on. */
    Recording other = write_recording(path, 1000.0);
    for (double t0 : {9000.0, 14000.0, 0.25})
        compare_refresh(other, index, t0, 300.0, known);
    /* Where the old marks' states would still be held. */
    for (double at : marked)
        compare_refresh(other, index, std::nextafter(at, HUGE_VAL), 10.0, known);
}

} // namespace
