// The frame function allocates nothing: thousands of runs in each state of
// the cycle (looking for the channel, disabled, tag unreadable, waiting,
// initializing, fresh, stale, rejected, throttled, attitude unreadable with
// the inertial-position node on) with every heap allocation in the process
// counted while the frame function runs.
#include "frame_cycle_fixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "allocation_counter.h"
#include "test_utc_clock.h"

namespace
{

constexpr std::int64_t EPOCH_UNIX = 1710936000; // 2024-03-20T12:00:00Z
constexpr int RUNS_PER_STATE = 2000;
constexpr double FRAME_STEP = 1.0 / 60.0;

/* One state of the cycle: how to enter it, and one run in it that tells
 * whether the run really was in that state. */
struct CycleState {
    const char *name;
    std::function<void()> enter;
    std::function<bool()> run;
};

class FrameAllocationTest : public FrameCycleTest
{
  protected:
    void SetUp() override
    {
        FrameCycleTest::SetUp();
        // The stand-in host's own recording of notices and log entries
        // allocates (it appends to vectors and builds strings); it is turned
        // off so that only the plug-in's allocations would be counted.
        // Counting of notices and brackets goes on.
        tavri_host::record_notices(false);
        tavri_host::record_log(false);
        tavri_host::set_log_sink({});
        test_utc_clock::follow_host_clock(EPOCH_UNIX);
    }

    /* Runs the frame function at host time t with allocations counted. */
    void counted_frame(double t)
    {
        tavri_host::set_seconds(t);
        allocation_counter::start();
        tavri_host::run_frame();
        allocation_counter::stop();
    }

    /* Next host time of the 60 Hz frame clock. */
    double tick() { return now += FRAME_STEP; }

    static std::int64_t reads() { return ks::read_count(); }
    static std::int64_t modified() { return tavri_host::counters().modified_calls; }
    static double indicator() { return node("ISS_STATE")->x; }

    /* One counted run at the next tick; returns the telemetry reads and the
     * modified notices it made. */
    struct RunEffect {
        std::int64_t reads, notices;
    };
    RunEffect run_at_next_tick()
    {
        const std::int64_t r = reads(), m = modified();
        counted_frame(tick());
        return {reads() - r, modified() - m};
    }

    double now = 0.0;
    double tag = 100.0;
};

} // namespace

TEST_F(FrameAllocationTest, NoRunOfTheFrameFunctionAllocatesInAnyState)
{
    load();
    const std::int64_t clock_reads_before = test_utc_clock::readings();

    const std::vector<CycleState> states = {
        {"looking for the channel", [] {},
         [this] {
             const auto lookups = tavri_host::data_lookups();
             counted_frame(tick());
             return tavri_host::data_lookups() == lookups + 1 &&
                    (node("ISS_STATE")->attrib & 4) != 0;
         }},
        {"disabled (EARTH flag clear)",
         [this] {
             ks::publish();
             counted_frame(tick()); // finds the channel
             node("EARTH")->attrib = 0;
         },
         [this] { return run_at_next_tick().reads == 0; }},
        {"time tag unreadable",
         [this] {
             node("EARTH")->attrib = 2;
             sample_at(now, tag);
             ks::set_unreadable(ks::COARSE_TIME_TAG);
         },
         [this] { return run_at_next_tick().reads == 1; }},
        {"waiting for a changed time tag", [this] { sample_at(now, tag); },
         [this] {
             const RunEffect e = run_at_next_tick();
             return e.reads == 2 && e.notices == 0;
         }},
        {"initializing (EARTH flag off, tag stored, tag changed)", [] {},
         [this] {
             // Every third run starts the orbital state afresh.
             const int phase = static_cast<int>(tag) % 3;
             tag += 1.0;
             if (phase == 0) {
                 node("EARTH")->attrib = 0;
                 counted_frame(tick());
                 node("EARTH")->attrib = 2;
                 return true;
             }
             sample_at(now + FRAME_STEP, tag);
             const std::int64_t clock = test_utc_clock::readings();
             const RunEffect e = run_at_next_tick();
             return phase == 1 ? e.reads == 2 : test_utc_clock::readings() == clock + 1;
         }},
        {"fresh sample every run", [] {},
         [this] {
             sample_at(now + FRAME_STEP, tag += 1.0);
             const RunEffect e = run_at_next_tick();
             return e.notices > 0 && indicator() == 0.0;
         }},
        {"stale, propagating", [] {},
         [this] {
             const RunEffect e = run_at_next_tick();
             return e.notices == 3 && indicator() == 1.0;
         }},
        {"fresh sample rejected after a stale run", [] {},
         [this] {
             counted_frame(tick()); // stale
             // Each sample lies at least 5 km off the last one taken up, so
             // every one disagrees; the 51st in a row is forced in.
             auto s = vendra_test::iss_sample(rate() * (now + FRAME_STEP), tag += 1.0);
             s.pos[0] += 5000.0 * (1 + static_cast<int>(tag) % 100);
             ks::set_sample(s);
             const RunEffect e = run_at_next_tick();
             return e.reads == 8 && e.notices == 0 && indicator() == 0.0;
         }},
        {"throttled (closer than the minimum interval)", [] {},
         [this] {
             const std::int64_t r = reads();
             counted_frame(now += 1e-6);
             return reads() == r;
         }},
        {"attitude unreadable, inertial-position node on",
         [this] {
             // Fresh samples of the true orbit, until the last offset one is
             // no longer the reference of the plausibility test.
             for (int k = 0; k < 60; ++k) {
                 sample_at(now + FRAME_STEP, tag += 1.0);
                 counted_frame(tick());
             }
             TVV_double_on = 1;
         },
         [this] {
             sample_at(now + FRAME_STEP, tag += 1.0);
             ks::set_unreadable(ks::LVLH_QUAT[0]);
             ks::set_unreadable(ks::J2000_QUAT[2]);
             ks::set_unreadable(ks::SOLAR_LOS[1]);
             const RunEffect e = run_at_next_tick();
             return e.notices == 4 && (node("ISS_STATE")->attrib & 4) != 0;
         }},
    };

    for (const CycleState &state : states) {
        state.enter();
        const std::int64_t before = allocation_counter::count();
        int in_state = 0;
        for (int k = 0; k < RUNS_PER_STATE; ++k)
            in_state += state.run() ? 1 : 0;
        EXPECT_EQ(allocation_counter::count() - before, 0) << state.name;
        // The rejected state is left once in every 51 samples (the forced
        // one); every other state holds on every run.
        EXPECT_GE(in_state, RUNS_PER_STATE * 50 / 51) << state.name;
    }
    EXPECT_GE(test_utc_clock::readings() - clock_reads_before, RUNS_PER_STATE / 3)
        << "every initialization reads the UTC clock";
}

// The counter sees a block that the C library allocates for itself, as the
// module's calls into it would.
TEST_F(FrameAllocationTest, CounterSeesAllocationsInsideTheCLibrary)
{
    const std::int64_t before = allocation_counter::count();
    allocation_counter::start();
    char *copy = strdup("EARTH_DIR");
    allocation_counter::stop();
    std::free(copy);
    EXPECT_EQ(allocation_counter::count() - before, 1);
}
