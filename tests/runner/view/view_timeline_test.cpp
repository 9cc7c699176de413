/*
 * view_timeline_test.cpp - the viewer's timeline on the run side: steps
 * and jumps of the pacer land on the exact frame asked for, a jump back
 * begins the frames again from 0 (only where the run can), the control
 * texts are read strictly, and a run begun again loads the plug-in module
 * afresh: its frames equal those of a run that never went back.  The frame
 * loops here are the tests' own threads; every wait is for a condition.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "feeds/simulation_feed.h"
#include "run/plugin_run.h"
#include "runner_test_util.h"
#include "view/view_pacer.h"
#include "view/view_timeline.h"

using namespace tavri_run;

namespace
{

using runner_test::read_file;
using runner_test::test_directory;

/* Long enough never to pass on a working pacer, short enough to fail a
 * broken one within the test's time limit. */
constexpr auto PATIENCE = std::chrono::seconds(20);
constexpr double RATE = 60.0;

/* A frame loop like the run's: frame k at host time k / RATE, from 0 again
 * when the pacer answers restart, ended when it answers stop.  It notes
 * every frame let run, per start. */
class TestLoop
{
  public:
    explicit TestLoop(ViewPacer &pacer) : pacer_(pacer)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~TestLoop()
    {
        pacer_.release();
        thread_.join();
    }
    /* Waits until the pacer is paused with frame as the last frame let
     * run and the loop waits before the next; false on a timeout. */
    bool paused_at(std::int64_t frame)
    {
        const auto until = std::chrono::steady_clock::now() + PATIENCE;
        while (std::chrono::steady_clock::now() < until) {
            const ViewPacerState s = pacer_.state();
            if (s.paused && s.frame == frame && waiting_before_.load() == frame + 1)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    /* The frames let run since the last start, and the number of starts. */
    std::vector<std::int64_t> frames() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    int starts() const { return starts_.load(); }

  private:
    void run()
    {
        std::int64_t k = 0;
        for (;;) {
            waiting_before_.store(k);
            const Pace pace = pacer_.wait_for_frame(k, static_cast<double>(k) / RATE);
            if (pace == Pace::stop)
                return;
            const std::lock_guard<std::mutex> lock(mutex_);
            if (pace == Pace::restart) {
                frames_.clear();
                ++starts_;
                k = 0;
                continue;
            }
            frames_.push_back(k);
            ++k;
        }
    }

    ViewPacer &pacer_;
    mutable std::mutex mutex_;
    std::vector<std::int64_t> frames_;
    std::atomic<int> starts_{1};
    std::atomic<std::int64_t> waiting_before_{-1};
    std::thread thread_;
};

/* 0, 1, ..., last. */
std::vector<std::int64_t> up_to(std::int64_t last)
{
    std::vector<std::int64_t> v;
    for (std::int64_t k = 0; k <= last; ++k)
        v.push_back(k);
    return v;
}

TEST(ViewTimeline, StepsAndJumpsLandOnTheFrameAskedFor)
{
    ViewPacer pacer(1.0); /* real time: only steps and jumps get far */
    pacer.set_frame_rate(RATE);
    pacer.allow_going_back(true);
    pacer.pause_at(10.0); /* before frame 600, at full speed: a jump */
    pacer.go_to(599);
    TestLoop loop(pacer);
    ASSERT_TRUE(loop.paused_at(599));
    /* (what is asked, where it lands, how many starts by then) */
    const struct {
        const char *what;
        std::function<bool()> ask;
        std::int64_t lands;
        int starts;
    } cases[] = {
        {"one frame",
         [&] {
             pacer.step(1);
             return true;
         },
         600, 1},
        {"one second",
         [&] {
             pacer.step(60);
             return true;
         },
         660, 1},
        {"ahead to 5000", [&] { return pacer.go_to(5000); }, 5000, 1},
        {"the same frame", [&] { return pacer.go_to(5000); }, 5000, 1},
        {"back to 1234", [&] { return pacer.go_to(1234); }, 1234, 2},
        {"back to 0", [&] { return pacer.go_to(0); }, 0, 3},
        {"one frame from 0",
         [&] {
             pacer.step(1);
             return true;
         },
         1, 3},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.ask()) << c.what;
        ASSERT_TRUE(loop.paused_at(c.lands)) << c.what << ": at " << pacer.state().frame;
        EXPECT_EQ(loop.starts(), c.starts) << c.what;
        /* Every frame of this start, in order, none skipped, none beyond. */
        EXPECT_EQ(loop.frames(), up_to(c.lands)) << c.what;
        EXPECT_EQ(pacer.state().target, -1) << c.what;
    }
    /* Resumed, it runs on at its speed; pausing ends a jump. */
    pacer.go_to(1000000);
    pacer.set_paused(true);
    EXPECT_EQ(pacer.state().target, -1);
}

TEST(ViewTimeline, AJumpBackIsRefusedWhereTheRunCannotBeginAgain)
{
    ViewPacer pacer(0.0);
    pacer.pause_at(0.5); /* before frame 30 */
    TestLoop loop(pacer);
    ASSERT_TRUE(loop.paused_at(29));
    EXPECT_FALSE(pacer.go_to(10));
    EXPECT_FALSE(pacer.go_to(0));
    const ViewPacerState s = pacer.state();
    EXPECT_TRUE(s.paused);
    EXPECT_EQ(s.frame, 29);
    EXPECT_EQ(s.target, -1);
    EXPECT_FALSE(s.can_go_back);
    /* Ahead still works. */
    EXPECT_TRUE(pacer.go_to(40));
    ASSERT_TRUE(loop.paused_at(40));
    EXPECT_EQ(loop.starts(), 1);
}

TEST(ViewTimeline, AJumpToAFrameTheLoopRanPastLandsOnItAll)
{
    /* Unpaced, the loop may be beyond the frame before it sees the jump;
     * it goes back to it then, so the landing is exact all the same.  A
     * jump a few frames ahead of the last one seen is passed often. */
    ViewPacer pacer(0.0);
    pacer.allow_going_back(true);
    TestLoop loop(pacer);
    for (int i = 0; i < 50; ++i) {
        const std::int64_t target = pacer.state().frame + 3;
        ASSERT_TRUE(pacer.go_to(target));
        ASSERT_TRUE(loop.paused_at(target)) << target << ": at " << pacer.state().frame;
        ASSERT_EQ(loop.frames(), up_to(target));
        pacer.set_paused(false);
    }
}

TEST(ViewTimeline, ControlTextsAreReadStrictly)
{
    ViewPacer pacer(0.0);
    pacer.set_frame_rate(RATE);
    pacer.pause_at(0.0);
    TestLoop loop(pacer);
    ASSERT_TRUE(loop.paused_at(-1));
    const struct {
        const char *action;
        const char *query;
        int status;
        std::int64_t target; /* after a 200: the frame the step or jump lands on */
    } cases[] = {
        {"step", "frames=1", 200, 0},
        {"step", "frames=25", 200, 25},
        {"step", "seconds=1", 200, 85},      /* 60 frames at 60 per second */
        {"step", "seconds=0.5", 200, 115},   /* 30 frames */
        {"step", "seconds=0.001", 200, 116}, /* at least one frame */
        {"go", "frame=4000", 200, 4000},
        {"step", "frames=0", 400, -1},
        {"step", "frames=-3", 400, -1},
        {"step", "frames=1.5", 400, -1},
        {"step", "frames=1000000001", 400, -1},
        {"step", "frames=abc", 400, -1},
        {"step", "frames=", 400, -1},
        {"step", "frames=1&seconds=1", 400, -1},
        {"step", "frames=1&frames=2", 400, -1},
        {"step", "seconds=0", 400, -1},
        {"step", "seconds=-1", 400, -1},
        {"step", "seconds=nan", 400, -1},
        {"step", "seconds=1e8", 400, -1},
        {"step", "", 400, -1},
        {"go", "", 400, -1},
        {"go", "frame=-1", 400, -1},
        {"go", "frame=+5", 400, -1},
        {"go", "frame=0x10", 400, -1},
        {"go", "frame=99999999999999999999", 400, -1},
        {"go", "frame=3", 409, -1}, /* back, and this run cannot */
        {"jump", "frame=3", 404, -1},
    };
    for (const auto &c : cases) {
        ViewRequest request;
        request.method = "POST";
        request.query = c.query;
        const ViewResponse reply = timeline_control(c.action, request, pacer);
        const std::string what = std::string(c.action) + "?" + c.query;
        EXPECT_EQ(reply.status, c.status) << what << ": " << reply.body;
        if (c.status == 200) {
            EXPECT_EQ(reply.body.rfind("{\"speed\":", 0), 0u) << what << ": " << reply.body;
            ASSERT_TRUE(loop.paused_at(c.target)) << what;
        } else {
            EXPECT_EQ(pacer.state().target, -1) << what;
            EXPECT_EQ(reply.headers.at(0).second.rfind("text/plain", 0), 0u) << what;
        }
    }
}

/* A pacer that lets a first pass run to frame back_at, then answers
 * restart once. */
class GoBackOnce : public FramePacer
{
  public:
    explicit GoBackOnce(std::int64_t back_at) : back_at_(back_at) {}
    Pace wait_until(double) override { return Pace::go; }
    Pace wait_for_frame(std::int64_t frame, double) override
    {
        if (!gone_back_ && frame == back_at_) {
            gone_back_ = true;
            return Pace::restart;
        }
        return Pace::go;
    }
    bool gone_back() const { return gone_back_; }

  private:
    std::int64_t back_at_;
    bool gone_back_ = false;
};

/* A viewed frame observer: the starts and the frames of the last start. */
class Starts : public FrameObserver
{
  public:
    int starts = 0;
    std::int64_t frames = 0;
    void on_start(const RunInfo &) override { ++starts, frames = 0; }
    void on_frame(const FrameRecord &, const FrameCounts &) override { ++frames; }
};

TEST(ViewTimelineRun, ARunBegunAgainRunsTheFramesOfAFreshRun)
{
    const std::string dir = test_directory();
    /* The simulated orbit for 5 minutes with faults: the plug-in takes up
     * samples, propagates, smooths its heading over 100 ground positions
     * and logs warnings, so state kept from before the restart would
     * change the frames after it. */
    const auto run = [&](const std::string &name, FramePacer *pacer, Starts &starts,
                         RunStatistics &stats) {
        Options o;
        o.epoch_ms = 1575914400000; /* 2019-12-09T18:00:00Z */
        o.faults = Fault::drop | Fault::stale | Fault::late | Fault::outage;
        o.seed = 11;
        o.out = dir + "/" + name + ".csv";
        o.log = dir + "/" + name + ".log";
        o.plugin_stderr = dir + "/" + name + "-stderr.txt";
        SimulationSettings sim;
        sim.epoch_ms = o.epoch_ms;
        sim.sample_rate = o.sample_rate;
        sim.faults = o.faults;
        sim.seed = o.seed;
        const std::int64_t frames = frames_for_duration(300.0, o.rate);
        sim.duration = static_cast<double>(frames - 1) / o.rate;
        std::unique_ptr<SimulationFeed> feed = std::make_unique<SimulationFeed>(sim);
        RunPlan plan;
        plan.options = &o;
        plan.plugin_path = TAVRI_VENDRA_MODULE;
        plan.frames = frames;
        plan.feed = feed.get();
        plan.pacer = pacer;
        plan.restart_feed = [&](std::string &) {
            feed = std::make_unique<SimulationFeed>(sim);
            return feed.get();
        };
        plan.observers.push_back(&starts);
        std::string error;
        EXPECT_EQ(run_plugin(plan, stats, error), 0) << error;
        return std::make_pair(read_file(o.out), read_file(o.log));
    };
    Starts plain_starts, again_starts;
    RunStatistics plain_stats, again_stats;
    const auto plain = run("plain", nullptr, plain_starts, plain_stats);
    GoBackOnce back(12345);
    const auto again = run("again", &back, again_starts, again_stats);
    ASSERT_TRUE(back.gone_back());
    EXPECT_EQ(again_starts.starts, 2);
    EXPECT_EQ(plain_starts.starts, 1);
    EXPECT_EQ(again_starts.frames, plain_starts.frames);
    ASSERT_GT(plain.first.size(), 1000u);
    /* Byte for byte: every frame and every log line of the fresh start. */
    EXPECT_TRUE(plain.first == again.first) << "the frames differ after the restart";
    EXPECT_TRUE(plain.second == again.second) << "the host logs differ after the restart";
    EXPECT_EQ(again_stats.frames_run, plain_stats.frames_run);
    EXPECT_EQ(again_stats.fresh, plain_stats.fresh);
    EXPECT_EQ(again_stats.warnings, plain_stats.warnings);
    EXPECT_GT(plain_stats.warnings, 0);
}

} // namespace
