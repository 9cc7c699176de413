/*
 * view_run_test.cpp - tavri-run --view driven over its controls, for every
 * kind of source: a run that jumped back and then ran to its end writes
 * byte for byte the files of a run that never went back; a stopping
 * signal while paused after a jump back ends the run with complete files;
 * live telemetry refuses the jump back (409) and its run goes on unharmed;
 * a jump past the end is refused with the end, one to the last frame holds
 * the run there until a replay from the start or a resume.
 * Every wait is for a condition, with a deadline.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner_test_util.h"
#include "view_run_client.h"

namespace
{

using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;
using view_run_client::control;
using view_run_client::find_viewer;
using view_run_client::finish_within;
using view_run_client::go_and_wait;
using view_run_client::start_viewed;
using view_run_client::Viewer;

const char *const SIM_EPOCH = "2019-12-09T18:00:00Z";
const char *const TLE_EPOCH = "2008-09-20T12:30:00Z";

/* The names of the files a run wrote into dir. */
std::vector<std::string> files_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/* The first lines of text. */
std::string first_lines(const std::string &text, std::size_t lines)
{
    std::size_t end = 0;
    for (std::size_t k = 0; k < lines && end != std::string::npos; ++k) {
        end = text.find('\n', end);
        if (end != std::string::npos)
            ++end;
    }
    return end == std::string::npos ? text : text.substr(0, end);
}

/* The host log's entries of the load and of frames up to last. */
std::string log_up_to(const std::string &log, long long last)
{
    std::istringstream in(log);
    std::string line, kept;
    while (std::getline(in, line)) {
        const std::size_t at = line.find("\"frame\":");
        if (at != std::string::npos && std::atoll(line.c_str() + at + 8) <= last)
            kept += line + "\n";
    }
    return kept;
}

/* The recording without the columns whose name contains part. */
std::string without_columns(const std::string &csv, const std::string &part)
{
    std::istringstream in(csv);
    std::string line, out;
    std::vector<bool> keep;
    bool header = true;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        std::string cell;
        while (std::getline(row, cell, ','))
            cells.push_back(cell);
        if (header) {
            for (const std::string &name : cells)
                keep.push_back(name.find(part) == std::string::npos);
            header = false;
        }
        std::string kept;
        for (std::size_t i = 0; i < cells.size() && i < keep.size(); ++i)
            if (keep[i])
                kept += (kept.empty() ? "" : ",") + cells[i];
        out += kept + "\n";
    }
    return out;
}

/* A simulated recording with faults (rejected samples, stale time tags,
 * an outage), saved by a run of its own; without_sun drops the Sun line of
 * sight, so that the viewer takes the Sun from the ephemeris. */
void write_recording(const std::string &dir, bool without_sun)
{
    const auto r = run_tavri(dir, std::string("--epoch ") + SIM_EPOCH +
                                      " --faults all --seed 4 --duration 130 --quiet "
                                      "--save-telemetry rec.csv --out-dir made");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string csv = read_file(dir + "/rec.csv");
    ASSERT_NE(csv.find("SolarLOS"), std::string::npos) << "the recording has its Sun columns";
    if (without_sun) {
        runner_test::write_file(dir + "/rec.csv", without_columns(csv, "SolarLOS"));
        ASSERT_EQ(read_file(dir + "/rec.csv").find("SolarLOS"), std::string::npos);
    }
}

struct SourceCase {
    const char *name;
    std::string arguments; /* the source and the run's length */
    bool recording;        /* rec.csv is written first */
    bool without_sun;
};

std::vector<SourceCase> source_cases()
{
    return {
        {"Simulation",
         std::string("--epoch ") + SIM_EPOCH + " --faults all --seed 9 --duration 120", false,
         false},
        {"ElementSet",
         std::string("--tle ") + TAVRI_DATA_DIR + "/iss-2008.txt --epoch " + TLE_EPOCH +
             " --faults drop,stale --duration 120",
         false, false},
        {"ReplayWithSun",
         std::string("--telemetry rec.csv --epoch ") + SIM_EPOCH + " --duration 120", true, false},
        {"ReplayWithoutSun",
         std::string("--telemetry rec.csv --epoch ") + SIM_EPOCH + " --duration 120", true, true},
    };
}

class ViewRunSource : public ::testing::TestWithParam<SourceCase>
{
  protected:
    void SetUp() override
    {
        dir_ = test_directory();
        if (GetParam().recording)
            write_recording(dir_, GetParam().without_sun);
    }
    /* Every file of out/ against those of a reference run's folder. */
    void expect_same_files(const std::string &run, const std::string &reference) const
    {
        const std::vector<std::string> names = files_in(dir_ + "/" + reference);
        ASSERT_GE(names.size(), 4u);
        EXPECT_EQ(files_in(dir_ + "/" + run), names);
        for (const std::string &file : names) {
            const std::string got = read_file(dir_ + "/" + run + "/" + file);
            const std::string want = read_file(dir_ + "/" + reference + "/" + file);
            EXPECT_GT(want.size(), 0u) << file;
            EXPECT_TRUE(got == want) << file << " differs from the run that never went back ("
                                     << got.size() << " against " << want.size() << " bytes)";
        }
    }
    /* The run under --view, paused before frame 0, jumped ahead to frame
     * 3000 and back to frame 100; it stands paused there on return. */
    pid_t start_and_go_back(Viewer &viewer)
    {
        const pid_t pid = start_viewed(
            dir_, GetParam().arguments + " --view --port 0 --speed 0 --pause-at 0 --out-dir out");
        EXPECT_TRUE(find_viewer(dir_, pid, viewer)) << read_file(dir_ + "/stderr.txt");
        EXPECT_TRUE(go_and_wait(pid, viewer, 3000)) << "the jump ahead did not land";
        EXPECT_TRUE(go_and_wait(pid, viewer, 100)) << "the jump back did not land";
        return pid;
    }

    std::string dir_;
};

TEST_P(ViewRunSource, AJumpBackThenTheEndWritesTheFilesOfARunThatNeverWentBack)
{
    const auto plain = run_tavri(dir_, GetParam().arguments + " --quiet --out-dir plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    Viewer viewer;
    const pid_t pid = start_and_go_back(viewer);
    const auto resumed = control(viewer, "resume");
    EXPECT_EQ(resumed.status, 200) << resumed.body;
    bool hung = false;
    const auto r = finish_within(dir_, pid, hung);
    ASSERT_FALSE(hung) << "the run did not end after its last frame";
    ASSERT_EQ(r.status, 0) << r.err;
    expect_same_files("out", "plain");
    /* The summary counts the viewer's connections: at least the two jumps
     * and the resume, each a connection of its own. */
    const std::size_t at = r.out.find("\n  viewer     ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_GE(std::atol(r.out.c_str() + at + 14), 3) << r.out.substr(at);
    EXPECT_NE(r.out.find(" shut to make room", at), std::string::npos) << r.out;
}

TEST_P(ViewRunSource, ASignalWhilePausedAfterAJumpBackEndsWithCompleteFiles)
{
    const auto plain = run_tavri(dir_, GetParam().arguments + " --quiet --out-dir plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    Viewer viewer;
    const pid_t pid = start_and_go_back(viewer);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    bool hung = false;
    const auto r = finish_within(dir_, pid, hung);
    ASSERT_FALSE(hung) << "the run did not end on SIGINT";
    EXPECT_EQ(r.status, 130) << r.err;
    /* Frames 0 to 100 as the whole run has them: the header and 101 rows,
     * the log up to frame 100, the plug-in's lines a beginning of the
     * whole run's. */
    const std::string frames = read_file(dir_ + "/out/frames.csv");
    EXPECT_TRUE(frames == first_lines(read_file(dir_ + "/plain/frames.csv"), 102))
        << "frames.csv holds " << frames.size() << " bytes";
    const std::string log = read_file(dir_ + "/out/host-log.jsonl");
    EXPECT_GT(log.size(), 0u);
    EXPECT_TRUE(log == log_up_to(read_file(dir_ + "/plain/host-log.jsonl"), 100));
    const std::string lines = read_file(dir_ + "/out/plugin-stderr.txt");
    EXPECT_GT(lines.size(), 0u);
    EXPECT_EQ(read_file(dir_ + "/plain/plugin-stderr.txt").rfind(lines, 0), 0u) << lines;
    /* The picture of the frames run is whole. */
    EXPECT_EQ(std::system(("xmllint --noout '" + dir_ + "/out/ground-track.svg'").c_str()), 0);
}

void PrintTo(const SourceCase &c, std::ostream *out)
{
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sources, ViewRunSource, ::testing::ValuesIn(source_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

/* A jump past the end is refused, saying where the run ends; one to the
 * last frame holds the run there (it does not end), a step from there is
 * refused too, and a replay from the start then runs to the end with the
 * files of a run that never went back. */
TEST(ViewRunEnd, PastTheEndIsRefusedTheLastFrameHoldsAndAReplayFromTheStartEndsWhole)
{
    const std::string dir = test_directory();
    const std::string source =
        std::string("--epoch ") + SIM_EPOCH + " --faults all --seed 9 --duration 60";
    const auto plain = run_tavri(dir, source + " --quiet --out-dir plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const pid_t pid =
        start_viewed(dir, source + " --view --port 0 --speed 0 --pause-at 0 --out-dir out");
    Viewer viewer;
    ASSERT_TRUE(find_viewer(dir, pid, viewer)) << read_file(dir + "/stderr.txt");
    /* 60 s at 60 frames a second: frames 0 to 3600. */
    const auto past = control(viewer, "go?frame=5999940");
    EXPECT_EQ(past.status, 400) << past.body;
    EXPECT_EQ(past.body,
              "go: frame 5999940 is past the end: the run ends at frame 3600 (host time 60 s)\n");
    EXPECT_EQ(control(viewer, "go?frame=3601").status, 400);
    EXPECT_TRUE(go_and_wait(pid, viewer, 3600)) << "the jump to the last frame did not hold there";
    /* Held: the run is still there, paused on its last frame, and says so. */
    const auto held = control(viewer, "pause");
    EXPECT_EQ(held.status, 200) << "the run ended on its last frame";
    const auto step = control(viewer, "step?frames=1");
    EXPECT_EQ(step.status, 400) << step.body;
    EXPECT_NE(step.body.find("past the end: the run ends at frame 3600"), std::string::npos)
        << step.body;
    EXPECT_TRUE(go_and_wait(pid, viewer, 3600)) << "a refused step moved the run";
    /* Replay from the start, then to the end. */
    EXPECT_TRUE(go_and_wait(pid, viewer, 0)) << "the replay from the start did not land";
    EXPECT_EQ(control(viewer, "resume").status, 200);
    bool hung = false;
    const auto r = finish_within(dir, pid, hung);
    ASSERT_FALSE(hung) << "a run played to its end did not end";
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = files_in(dir + "/plain");
    EXPECT_EQ(files_in(dir + "/out"), names);
    for (const std::string &file : names)
        EXPECT_TRUE(read_file(dir + "/out/" + file) == read_file(dir + "/plain/" + file)) << file;
}

/* Live telemetry comes only once: the jump back is refused and the run
 * goes on to its end with the files of a run never asked to go back. */
TEST(ViewRunLive, AJumpBackIsRefusedAndTheRunEndsWithTheFilesOfOneNeverAsked)
{
    const std::string dir = test_directory();
    write_recording(dir, false);
    /* Live rows more than a minute ahead of the run are skipped: 30 s of
     * rows, read before the first frame runs (the run waits paused). */
    std::istringstream csv(read_file(dir + "/rec.csv"));
    std::string line, head;
    int rows = 0;
    while (std::getline(csv, line) && rows++ <= 30)
        head += line + "\n";
    runner_test::write_file(dir + "/live.csv", head);
    const std::string arguments = std::string("--telemetry live.csv --epoch ") + SIM_EPOCH +
                                  " --follow --rate 10 --frames 250 --view --port 0 --speed 0 "
                                  "--pause-at 0";
    const auto run = [&](const std::string &out, bool ask_back) {
        const pid_t pid = start_viewed(dir, arguments + " --out-dir " + out + "");
        Viewer viewer;
        EXPECT_TRUE(find_viewer(dir, pid, viewer));
        EXPECT_TRUE(go_and_wait(pid, viewer, 120));
        if (ask_back) {
            const auto back = control(viewer, "go?frame=20");
            EXPECT_EQ(back.status, 409) << back.body;
            EXPECT_NE(back.body.find("cannot go back"), std::string::npos) << back.body;
            /* Nothing changed: still paused on frame 120. */
            EXPECT_TRUE(go_and_wait(pid, viewer, 120));
        }
        EXPECT_EQ(control(viewer, "resume").status, 200);
        bool hung = false;
        const auto r = finish_within(dir, pid, hung);
        EXPECT_FALSE(hung) << "the run did not end after its last frame";
        return r;
    };
    const auto plain = run("plain", false);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto asked = run("out", true);
    ASSERT_EQ(asked.status, 0) << asked.err;
    const std::vector<std::string> names = files_in(dir + "/plain");
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(files_in(dir + "/out"), names);
    for (const std::string &file : names) {
        const std::string got = read_file(dir + "/out/" + file);
        EXPECT_GT(got.size(), 0u) << file;
        EXPECT_TRUE(got == read_file(dir + "/plain/" + file)) << file;
    }
}

} // namespace
