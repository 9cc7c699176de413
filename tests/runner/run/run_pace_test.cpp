/*
 * run_pace_test.cpp - the frame loop follows each answer of its pacer: go
 * runs the frame, stop ends the run there, restart begins it again from
 * frame 0 with the plug-in module loaded anew.  A scripted pacer answers
 * the waits (and the hold at the end) in a given order; the frames and the
 * starts are counted from what the run gives out, its observer's calls and
 * its frames file, and every start's frames are those of a run that never
 * went back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/simulation_feed.h"
#include "run/plugin_run.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using runner_test::read_file;
using runner_test::test_directory;

/* The runs' length: 10 s at 60 frames a second. */
constexpr std::int64_t FRAMES = 600;

/* One entry of a pacer's script: an answer, given so many times. */
struct Answer {
    Pace pace;
    int times;
};

/* Answers every wait and the hold at the end from its script, in order;
 * asked beyond it, it answers stop and counts the ask. */
class ScriptedPacer : public FramePacer
{
  public:
    explicit ScriptedPacer(std::vector<Answer> script) : script_(std::move(script)) {}
    Pace wait_until(double) override { return next(); }
    Pace at_end(std::int64_t) override { return next(); }
    int asked_beyond() const { return beyond_; }
    bool script_done() const { return entry_ == script_.size(); }

  private:
    Pace next()
    {
        while (entry_ < script_.size() && used_ == script_[entry_].times)
            ++entry_, used_ = 0;
        if (entry_ == script_.size()) {
            ++beyond_;
            return Pace::stop;
        }
        ++used_;
        const Pace pace = script_[entry_].pace;
        if (used_ == script_[entry_].times)
            ++entry_, used_ = 0;
        return pace;
    }

    std::vector<Answer> script_;
    std::size_t entry_ = 0;
    int used_ = 0;
    int beyond_ = 0;
};

/* What the run gave its observer: per start, the frames. */
class Passes : public FrameObserver
{
  public:
    struct Pass {
        std::vector<FrameRecord> frames;
    };
    std::vector<Pass> passes;
    void on_start(const RunInfo &) override { passes.emplace_back(); }
    void on_frame(const FrameRecord &record, const FrameCounts &) override
    {
        FrameRecord kept = record;
        kept.sample = nullptr;
        passes.back().frames.push_back(kept);
    }
};

/* A run of the simulated orbit with faults, so that the plug-in takes up
 * samples, propagates and smooths its heading: state kept from before a
 * restart would change the frames after it.  pacer null: unpaced. */
struct PacedRun {
    int status = -1;
    std::string error;
    RunStatistics stats;
    Passes seen;
    std::string frames_csv;
};

PacedRun run_paced(const std::string &name, FramePacer *pacer, bool can_begin_again)
{
    const std::string dir = test_directory();
    Options o;
    o.epoch_ms = 1575914400000; /* 2019-12-09T18:00:00Z */
    o.faults = Fault::drop | Fault::stale | Fault::late | Fault::outage;
    o.seed = 7;
    o.out = dir + "/" + name + ".csv";
    SimulationSettings sim;
    sim.epoch_ms = o.epoch_ms;
    sim.sample_rate = o.sample_rate;
    sim.faults = o.faults;
    sim.seed = o.seed;
    sim.duration = static_cast<double>(FRAMES - 1) / o.rate;
    auto feed = std::make_unique<SimulationFeed>(sim);
    RunPlan plan;
    plan.options = &o;
    plan.plugin_path = TAVRI_VENDRA_MODULE;
    plan.frames = FRAMES;
    plan.feed = feed.get();
    plan.pacer = pacer;
    if (can_begin_again)
        plan.restart_feed = [&](std::string &) {
            feed = std::make_unique<SimulationFeed>(sim);
            return feed.get();
        };
    PacedRun run;
    /* The module of an earlier run of this process closed: this one loads
     * it afresh. */
    if (!tavri_host::unload_plugins()) {
        run.error = "the plug-in module stays loaded after it was closed";
        return run;
    }
    plan.observers.push_back(&run.seen);
    run.status = run_plugin(plan, run.stats, run.error);
    run.frames_csv = read_file(o.out);
    return run;
}

/* The lines of a text, each with its line end. */
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    return lines;
}

/* The same frame, bit for bit. */
bool same_frame(const FrameRecord &a, const FrameRecord &b)
{
    return a.frame == b.frame && a.kind == b.kind && a.utc_ms == b.utc_ms &&
           a.readable == b.readable && std::memcmp(&a.time, &b.time, sizeof a.time) == 0 &&
           std::memcmp(a.values.data(), b.values.data(), sizeof a.values) == 0;
}

struct PaceCase {
    const char *name;
    std::vector<Answer> script;
    bool can_begin_again; /* false: as live telemetry, which cannot be had twice */
    /* The frames each start runs, as the script's answers give them. */
    std::vector<std::size_t> passes;
};

void PrintTo(const PaceCase &c, std::ostream *os)
{
    *os << c.name;
}

constexpr Pace GO = Pace::go, STOP = Pace::stop, RESTART = Pace::restart;

/* A wait before each frame, and once the last frame (599) has run, the
 * hold at the end; each answer is one entry of the script. */
const PaceCase CASES[] = {
    {"go_go_restart_go_stop", {{GO, 2}, {RESTART, 1}, {GO, 3}, {STOP, 1}}, true, {2, 3}},
    {"restart_late_then_stop", {{GO, 250}, {RESTART, 1}, {GO, 400}, {STOP, 1}}, true, {250, 400}},
    {"restart_before_frame_0", {{RESTART, 1}, {GO, 10}, {STOP, 1}}, true, {0, 10}},
    {"two_restarts_then_to_the_end",
     {{GO, 100}, {RESTART, 1}, {GO, 50}, {RESTART, 1}, {GO, 600}, {GO, 1}},
     true,
     {100, 50, 600}},
    {"restart_at_the_end", {{GO, 600}, {RESTART, 1}, {GO, 30}, {STOP, 1}}, true, {600, 30}},
    {"stop_at_the_end", {{GO, 600}, {STOP, 1}}, true, {600}},
    {"stop_before_frame_0", {{STOP, 1}}, true, {0}},
    {"stop_midway", {{GO, 321}, {STOP, 1}}, true, {321}},
    {"restart_where_the_run_cannot_begin_again", {{GO, 250}, {RESTART, 1}}, false, {250}},
};

class RunPace : public ::testing::TestWithParam<PaceCase>
{
  protected:
    /* The run that never went back, once for all cases. */
    static const PacedRun &plain()
    {
        static const PacedRun run = run_paced("plain", nullptr, true);
        return run;
    }
};

TEST_P(RunPace, EachAnswerIsFollowed)
{
    const PaceCase &c = GetParam();
    const PacedRun &unpaced = plain();
    ASSERT_EQ(unpaced.status, 0) << unpaced.error;
    ASSERT_EQ(unpaced.seen.passes.size(), 1u);
    const std::vector<FrameRecord> &reference = unpaced.seen.passes[0].frames;
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(FRAMES));
    ASSERT_GT(unpaced.stats.fresh, 0);
    ASSERT_GT(unpaced.stats.stale, 0);

    ScriptedPacer pacer(c.script);
    const PacedRun run = run_paced(c.name, &pacer, c.can_begin_again);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_TRUE(pacer.script_done()) << "the run ended before its pacer's last answer";
    EXPECT_EQ(pacer.asked_beyond(), 0) << "the run went on after its pacer's last answer";

    /* The starts and the frames of each, as the observer saw them. */
    ASSERT_EQ(run.seen.passes.size(), c.passes.size()) << "starts";
    for (std::size_t p = 0; p < c.passes.size(); ++p) {
        const Passes::Pass &pass = run.seen.passes[p];
        ASSERT_EQ(pass.frames.size(), c.passes[p]) << "frames of start " << p + 1;
        /* A fresh module: every frame is that frame of the run that never
         * went back. */
        for (std::size_t k = 0; k < pass.frames.size(); ++k)
            ASSERT_TRUE(same_frame(pass.frames[k], reference[k]))
                << "start " << p + 1 << ", frame " << k << " (frame " << pass.frames[k].frame
                << " seen)";
    }

    /* The frames file holds the last start alone: its header and the first
     * lines of the run that never went back. */
    const std::vector<std::string> lines = lines_of(run.frames_csv);
    const std::vector<std::string> reference_lines = lines_of(unpaced.frames_csv);
    ASSERT_EQ(reference_lines.size(), static_cast<std::size_t>(FRAMES) + 1);
    ASSERT_EQ(lines.size(), c.passes.back() + 1) << "lines of the frames file";
    for (std::size_t n = 0; n < lines.size(); ++n)
        ASSERT_EQ(lines[n], reference_lines[n]) << "line " << n + 1 << " of the frames file";
    EXPECT_EQ(run.stats.frames_run, static_cast<std::int64_t>(c.passes.back()));
}

INSTANTIATE_TEST_SUITE_P(Scripts, RunPace, ::testing::ValuesIn(CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
