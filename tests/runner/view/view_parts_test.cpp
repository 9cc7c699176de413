/*
 * view_parts_test.cpp - the viewer's parts without a browser: the frame
 * hand-over, the speed rule, the pacer's pause and release, the stream's
 * events against the frames CSV's number text, and the asset table.
 */
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "io/number_format.h"
#include "view/view_assets.h"
#include "view/view_broadcast.h"
#include "view/view_events.h"
#include "view/view_handover.h"
#include "view/view_marks.h"
#include "view/view_pacer.h"
#include "view/view_speed.h"

using namespace tavri_run;

namespace
{

ViewFrame frame_numbered(std::int64_t k)
{
    ViewFrame f;
    f.frame = k;
    for (int i = 0; i < NODE_VALUE_COUNT; ++i)
        f.values[i] = static_cast<double>(k) + i;
    return f;
}

TEST(FrameHandover, NewestReplacesUnsentAndEachFrameIsTakenOnce)
{
    FrameHandover h;
    EXPECT_EQ(h.take(), nullptr);
    for (std::int64_t k = 0; k < 5; ++k)
        h.put(frame_numbered(k));
    const ViewFrame *f = h.take();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frame, 4);
    EXPECT_EQ(h.take(), nullptr);
    h.put(frame_numbered(5));
    ASSERT_NE(f = h.take(), nullptr);
    EXPECT_EQ(f->frame, 5);
}

TEST(FrameHandover, ReaderSeesWholeFramesInOrderWhileWriterRuns)
{
    /* A torn frame would mix values of two frames; frames taken never go back. */
    FrameHandover h;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int64_t k = 0; k < 200000; ++k)
            h.put(frame_numbered(k));
        done = true;
    });
    std::int64_t last = -1, taken = 0;
    while (!done || last < 199999) {
        if (const ViewFrame *f = h.take()) {
            ASSERT_GT(f->frame, last);
            for (int i = 0; i < NODE_VALUE_COUNT; ++i)
                ASSERT_EQ(f->values[i], static_cast<double>(f->frame) + i);
            last = f->frame;
            ++taken;
        }
    }
    writer.join();
    EXPECT_EQ(last, 199999);
    EXPECT_GT(taken, 0);
}

TEST(ViewSpeed, AcceptsDecimalSpeedsFromZeroToTheLimitOnly)
{
    struct Case {
        const char *text;
        bool ok;
        double speed;
    };
    const Case cases[] = {
        {"0", true, 0.0},   {"1", true, 1.0},  {"60", true, 60.0},  {"0.5", true, 0.5},
        {"1e6", true, 1e6}, {"+2", true, 2.0}, {"1e7", false, 0},   {"-1", false, 0},
        {"nan", false, 0},  {"inf", false, 0}, {"0x10", false, 0},  {"", false, 0},
        {"1,5", false, 0},  {" 1", false, 0},  {"1e400", false, 0}, {"--1", false, 0}};
    for (const Case &c : cases) {
        double speed = -7.0;
        EXPECT_EQ(parse_view_speed(c.text, speed), c.ok) << c.text;
        EXPECT_EQ(speed, c.ok ? c.speed : -7.0) << c.text;
    }
}

/* A thread of this process as /proc shows it: whether it sleeps in a
 * futex wait (a condition variable), and how often it has given up the
 * processor to wait. */
struct ThreadState {
    bool in_futex = false;
    long long voluntary_switches = -1;
};
ThreadState thread_state(pid_t tid)
{
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    ThreadState state;
    std::ifstream call(task + "/syscall");
    long number = -1;
    state.in_futex = static_cast<bool>(call >> number) && number == SYS_futex;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            state.voluntary_switches = std::stoll(line.substr(24));
    return state;
}

/* The longest a wait for another thread's step is given: a liveness bound
 * that turns a hang into a failure, far beyond the microseconds the step
 * takes even under the sanitizers on a loaded machine. */
constexpr std::chrono::seconds PATIENCE{20};

/* Waits until the thread tid sleeps in a futex wait having switched more
 * often than `after` times, or until done() holds: true then, false when
 * PATIENCE has passed first. */
bool wait_for_sleep(pid_t tid, long long after, const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < deadline) {
        const ThreadState s = thread_state(tid);
        if (done() || (s.in_futex && s.voluntary_switches > after))
            return true;
        std::this_thread::yield();
    }
    return false;
}

// A paused wait goes on through a change of speed and ends on resume; a
// release ends it too.  The waiting thread is seen asleep in the pacer
// before the change, and asleep again after it has woken for it (its
// count of voluntary switches grew), before its result is read.
TEST(ViewPacer, PauseHoldsTheFrameUntilResumedAndReleaseEndsTheWait)
{
    ViewPacer pacer(0.0);
    EXPECT_EQ(pacer.wait_until(0.0), Pace::go); /* unpaced: at once */
    pacer.set_paused(true);
    std::atomic<int> result{-1};
    std::atomic<pid_t> tid{0};
    std::thread loop([&] {
        tid = gettid();
        result = static_cast<int>(pacer.wait_until(1.0));
    });
    const auto returned = [&] { return result.load() != -1; };
    /* EXPECT, not ASSERT: the test goes on to resume and join the thread. */
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (tid.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_NE(tid.load(), 0) << "the waiting thread did not start within " << PATIENCE.count()
                             << " s";
    EXPECT_TRUE(wait_for_sleep(tid, -1, returned))
        << "the waiting thread was not seen asleep in the paused pacer";
    const long long before = thread_state(tid).voluntary_switches;
    pacer.set_speed(5.0);
    EXPECT_TRUE(wait_for_sleep(tid, before, returned))
        << "the waiting thread was not seen asleep again after the change of speed";
    EXPECT_EQ(result.load(), -1) << "a change of speed does not end a paused wait";
    pacer.set_paused(false);
    loop.join();
    EXPECT_EQ(result.load(), static_cast<int>(Pace::go));
    pacer.set_paused(true);
    std::thread stopped([&] { result = static_cast<int>(pacer.wait_until(2.0)); });
    pacer.release();
    stopped.join();
    EXPECT_EQ(result.load(), static_cast<int>(Pace::stop));
}

TEST(ViewEvents, FrameValuesAreTheFramesCsvText)
{
    ViewFrame f = frame_numbered(12);
    f.values[NodeValue::earth_p] = 51.599998474121094;
    f.values[NodeValue::earth_y] = -0.0;
    f.values[NodeValue::horizon_z] = std::nan("");
    f.values[NodeValue::iss_inertial_pos_x] = 1.0 / 3.0;
    const std::string e = frame_event(f);
    for (const double v :
         {f.values[NodeValue::earth_p], f.values[NodeValue::earth_y],
          f.values[NodeValue::horizon_z], f.values[NodeValue::iss_inertial_pos_x]}) {
        char text[G17_MAX_CHARS];
        const std::string csv(text, format_g17(text, v));
        EXPECT_NE(e.find("\"" + csv + "\""), std::string::npos) << csv << "\n" << e;
    }
    EXPECT_EQ(e.rfind("event: frame\ndata: {", 0), 0u);
    EXPECT_EQ(e.find('\n', 20), e.size() - 2); /* one data line, then the blank line */
    EXPECT_EQ(node_value_names().size(), static_cast<std::size_t>(NODE_VALUE_COUNT));
}

TEST(ViewBroadcast, LateBrowsersGetHelloLatestFrameAndEnd)
{
    ViewBroadcast b;
    RunInfo info;
    info.source = "test";
    b.set_run(info);
    b.publish_frame(frame_event(frame_numbered(1)), true, 10.0, 20.0);
    b.publish_frame(frame_event(frame_numbered(2)), true, 11.0, 21.0, 1575914400000, 6790.5);
    ViewCursor c;
    std::string out;
    EXPECT_TRUE(b.next(c, out, std::chrono::milliseconds(0)));
    EXPECT_EQ(out.rfind("event: hello", 0), 0u);
    /* Each place with its UTC and distance, null where not known. */
    EXPECT_NE(out.find("[[10.0,20.0,null,null],[11.0,21.0,1575914400000,6790.5]]"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("\"frame\":1,"), std::string::npos); /* replaced by frame 2 */
    EXPECT_NE(out.find("\"frame\":2,"), std::string::npos);
    b.close(end_event(2));
    out.clear();
    EXPECT_FALSE(b.next(c, out, std::chrono::milliseconds(0)));
    EXPECT_EQ(out, end_event(2));
}

/* A frame record of the given kind at a ground place, its ISS_STATE
 * flags attrib. */
FrameRecord record_at(FrameKind kind, double lat, double lon, double attrib = 0.0)
{
    FrameRecord r;
    r.kind = kind;
    r.values[NodeValue::earth_p] = lat;
    r.values[NodeValue::earth_y] = lon;
    r.values[NodeValue::iss_state_attrib] = attrib;
    return r;
}

TEST(ViewMarks, EachAtTheLastPlaceShownNotMadeTwiceNearbyNewestKept)
{
    ViewMarks marks;
    marks.begin(1);
    /* No place shown yet: nothing to mark. */
    marks.note(record_at(FrameKind::rejected, 1.0, 2.0));
    marks.note(record_at(FrameKind::fresh, 10.0, 20.0));
    /* Rejected: where the station was last shown, not the frame's values. */
    marks.note(record_at(FrameKind::rejected, 99.0, 99.0));
    marks.note(record_at(FrameKind::fresh, 10.4, 20.4));
    marks.note(record_at(FrameKind::rejected, 0.0, 0.0)); /* within 0.5 deg: not again */
    marks.note(record_at(FrameKind::stale, 10.6, 20.0));
    marks.note(record_at(FrameKind::rejected, 0.0, 0.0)); /* 0.6 deg in latitude: a mark */
    /* A fault (flag 4 among others), then a rejection beside it. */
    marks.note(record_at(FrameKind::stale, 11.0, 20.0, 4.0 + 1.0));
    marks.note(record_at(FrameKind::stale, 11.0, 20.0, 2.0)); /* flag 4 clear */
    marks.note(record_at(FrameKind::rejected, 0.0, 0.0));
    std::vector<ViewMark> got;
    EXPECT_EQ(marks.since(1, 0, got), 4u);
    ASSERT_EQ(got.size(), 4u);
    const double want[4][3] = {{10.0, 20.0, 0}, {10.6, 20.0, 0}, {11.0, 20.0, 1}, {11.0, 20.0, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(got[k].lat, want[k][0]) << k;
        EXPECT_EQ(got[k].lon, want[k][1]) << k;
        EXPECT_EQ(got[k].fault, want[k][2] == 1) << k;
    }
    /* Another start of the run has its own marks only. */
    got.clear();
    EXPECT_EQ(marks.since(2, 0, got), 0u);
    EXPECT_TRUE(got.empty());
    marks.begin(2);
    EXPECT_EQ(marks.since(1, 3, got), 3u);
    EXPECT_EQ(marks.since(2, 0, got), 0u);
    EXPECT_TRUE(got.empty());
    /* Beyond the most kept, the newest. */
    marks.note(record_at(FrameKind::fresh, 0.0, 0.0));
    const std::size_t made = ViewMarks::MARKS_KEPT + 10;
    for (std::size_t k = 0; k < made; ++k)
        marks.note(record_at(FrameKind::rejected, 0.0, 0.0, k % 2 == 0 ? 4.0 : 0.0));
    /* Frame 0 marks its rejection and its fault; from then on the kind
     * alternates, so each frame adds one: a fault on the even frames
     * (their rejection repeats the one before), a rejection on the odd. */
    const std::uint64_t count = marks.since(2, 0, got);
    EXPECT_EQ(count, made + 1);
    EXPECT_EQ(got.size(), ViewMarks::MARKS_KEPT);
}

TEST(ViewBroadcast, MarksComeInTheHelloOfALateBrowserAndAsTheyAreMade)
{
    ViewBroadcast b;
    RunInfo info;
    b.set_run(info);
    b.publish_marks({{1.5, 2.5, false}, {3.5, 4.5, true}});
    ViewCursor watching;
    std::string out;
    b.next(watching, out, std::chrono::milliseconds(0));
    EXPECT_NE(out.find("\"marks\":[[1.5,2.5,\"rejected\"],[3.5,4.5,\"fault\"]]"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("event: marks"), std::string::npos) << "a hello brings the marks once";
    /* Two rounds of marks while this browser does not ask. */
    b.publish_marks({{5.5, 6.5, false}});
    b.publish_marks({{7.5, 8.5, true}});
    out.clear();
    b.next(watching, out, std::chrono::milliseconds(0));
    EXPECT_EQ(out,
              "event: marks\ndata: {\"marks\":[[5.5,6.5,\"rejected\"],[7.5,8.5,\"fault\"]]}\n\n");
    /* A browser that connects now has all four in its hello. */
    ViewCursor late;
    out.clear();
    b.next(late, out, std::chrono::milliseconds(0));
    EXPECT_NE(out.find("[[1.5,2.5,\"rejected\"],[3.5,4.5,\"fault\"],[5.5,6.5,\"rejected\"],[7.5,"
                       "8.5,\"fault\"]]"),
              std::string::npos)
        << out;
    /* The run begun again: greeted with no marks. */
    b.set_run(info);
    out.clear();
    b.next(watching, out, std::chrono::milliseconds(0));
    EXPECT_NE(out.find("\"marks\":[]"), std::string::npos) << out;
    EXPECT_EQ(out.find("event: marks"), std::string::npos) << out;
}

TEST(ViewAssets, OnlyTheTableIsServed)
{
    ViewAssets assets;
    std::string error;
    ASSERT_TRUE(
        assets.load(default_web_dir(), default_vendor_dir(), default_scene_description(), error))
        << error;
    for (const char *path : {"/", "/index.html", "/app/main.js", "/app/viewer.css", "/scene.json",
                             "/vendor/three.module.js", "/vendor/OrbitControls.js",
                             "/vendor/topojson-client.js", "/vendor/land-110m.json"})
        EXPECT_NE(assets.find(path), nullptr) << path;
    for (const char *path : {"", "/app/../main.js", "/../web/main.js", "/app", "/app/", "/main.js",
                             "/app/%2e%2e/main.js", "/vendor/", "/etc/passwd", "//app/main.js",
                             "/APP/main.js", "/scene.json/"})
        EXPECT_EQ(assets.find(path), nullptr) << path;
    EXPECT_EQ(assets.find("/app/main.js")->content_type, "text/javascript; charset=utf-8");
    EXPECT_FALSE(
        assets.load("/nonexistent-web", default_vendor_dir(), default_scene_description(), error));
    EXPECT_NE(error.find("/nonexistent-web"), std::string::npos);
}

} // namespace
