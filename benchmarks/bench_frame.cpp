/*
 * bench_frame.cpp - the frame function of the real plug-in module, loaded
 * into the stand-in host with the stand-in telemetry, in each of its
 * running states.  The host clock is set by the benchmark, one frame step
 * (0.02 s) per frame; the host's notice and log recording is off, so that
 * its bookkeeping does not count.
 *
 * Every benchmark checks afterwards, from the host's counters, that its
 * frames took the road they are named after (a full stale or fresh frame, a
 * throttled frame, a rejected sample); otherwise it reports an error.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "bench_orbit.h"
#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

namespace ks = keshisp_standin;

/* Node notices of one completed frame: EARTH, EARTH_DIR and HORIZON; a fresh
 * frame adds the three attitude nodes. */
constexpr std::int64_t STALE_NOTICES = 3;
constexpr std::int64_t FRESH_NOTICES = 6;

/* A rejected sample lies 5 km off the propagated position on x, well beyond
 * the 1000 m per-axis limit. */
constexpr double REJECTED_OFFSET = 5000.0;
/* At most 50 samples in a row are rejected; the 51st is taken up. */
constexpr int MAX_REJECTED_IN_A_ROW = 50;

/* orb_car_to_elem takes the inverse cosine of (r.e)/(|e| r) as computed; at
 * a state within about 1e-6 rad of an apsis that quotient can round beyond
 * 1 and the elements become not-a-number.  The benchmark's orbit steps over
 * such states by moving them 10 m along the track (far inside the 1000 m of
 * the plausibility test), so that every run propagates real numbers. */
void step_over_unconvertible(bench::StateVector &sv)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        ORBITAL_ELEMENTS oe{};
        orb_car_to_elem(sv.pos, sv.vel, bench::MU, &oe);
        if (std::isfinite(oe.mean_anom))
            return;
        const double speed =
            std::sqrt(sv.vel[0] * sv.vel[0] + sv.vel[1] * sv.vel[1] + sv.vel[2] * sv.vel[2]);
        for (int i = 0; i < 3; ++i)
            sv.pos[i] += 10.0 * sv.vel[i] / speed;
    }
}

/* The plug-in in the host, connected, initialized, with a clock that only
 * runs forward: the plug-in's own state lasts for the whole process. */
class FrameRig
{
  public:
    static FrameRig &get()
    {
        static FrameRig rig;
        return rig;
    }

    bool ready() const { return error_.empty(); }
    const std::string &error() const { return error_; }

    /* Makes the orbit's next block of states when it is used up; the time
     * this takes is kept out of the benchmark's timing. */
    void top_up(benchmark::State &state)
    {
        if (!feed_.empty())
            return;
        state.PauseTiming();
        feed_.refill();
        state.ResumeTiming();
    }

    /* One frame at the next step of host time, the telemetry unchanged. */
    void stale_frame()
    {
        advance();
        run();
    }

    /* One frame at the next step of host time with a new time tag and the
     * station where its orbit puts it then (or offset on x, metres). */
    void fresh_frame(double x_offset = 0.0)
    {
        published_ = advance();
        published_.pos[0] += x_offset;
        tag_ += 1.0;
        publish();
        run();
    }

    /* Publishes the last sample again, unchanged: the telemetry side of a
     * fresh frame. */
    void publish()
    {
        ks::set_value(names_.coarse, tag_);
        for (int i = 0; i < 3; ++i) {
            ks::set_value(names_.pos[i], published_.pos[i]);
            ks::set_value(names_.vel[i], published_.vel[i]);
        }
    }

    double clock() const { return clock_; }
    static std::int64_t notices() { return tavri_host::counters().modified_calls; }
    static std::int64_t log_lines() { return log_lines_; }
    static std::int64_t core_calls() { return tavri_host::counters().execute_core_calls; }

  private:
    const bench::StateVector &advance()
    {
        if (feed_.empty())
            feed_.refill();
        clock_ += bench::FRAME_STEP;
        return feed_.take();
    }
    void run()
    {
        tavri_host::set_seconds(clock_);
        tavri_host::run_frame();
    }

    /* Telemetry names as strings made once: the stand-in's set_value takes
     * std::string, and building one per call would cost more than the
     * frame's own reads. */
    struct Names {
        std::string coarse = ks::COARSE_TIME_TAG;
        std::string pos[3] = {ks::POSITION[0], ks::POSITION[1], ks::POSITION[2]};
        std::string vel[3] = {ks::VELOCITY[0], ks::VELOCITY[1], ks::VELOCITY[2]};
    };

    FrameRig() : feed_(step_over_unconvertible)
    {
        vendra_test::make_kivo_scene();
        tavri_host::node("EARTH")->attrib = 2;            /* enable flag VRD_FLASH_NODE */
        tavri_host::node("ISS_INERTIAL_ATT")->attrib = 4; /* LVLH attitude update on */
        tavri_host::record_notices(false);
        tavri_host::record_log(false);
        /* Lines are only counted (no frame of an ordinary run logs any). */
        tavri_host::set_log_sink([](const tavri_host::LogEntry &) { ++log_lines_; });

        auto loaded = tavri_host::load_plugin(vendra_test::module_path(), {});
        if (!loaded.loaded || loaded.status != 1) {
            error_ = "plug-in module not loaded: " + loaded.error;
            return;
        }
        ks::publish();
        /* Values created in the order a fresh frame reads them, as the
         * runner registers its channels (the stand-in's read guess learns
         * the read order whatever this order is). */
        ks::set_value(ks::COARSE_TIME_TAG, 0.0);
        ks::set_value(ks::FINE_TIME_TAG, 0.0);
        for (const char *const *names : {ks::POSITION, ks::VELOCITY})
            for (int i = 0; i < 3; ++i)
                ks::set_value(names[i], 0.0);
        for (int i = 0; i < 4; ++i)
            ks::set_value(ks::LVLH_QUAT[i], 0.0);
        for (int i = 0; i < 4; ++i)
            ks::set_value(ks::J2000_QUAT[i], 0.0);
        for (int i = 0; i < 3; ++i)
            ks::set_value(ks::SOLAR_LOS[i], 0.0);
        /* The attitude and Sun direction lie off every axis, so that the
         * attitude updates take their general road. */
        ks::Sample s = vendra_test::iss_sample(0.0, tag_);
        const double lvlh[4] = {0.9617, 0.0998, -0.1501, 0.2081};
        const double j2000[4] = {0.5234, -0.3310, 0.6925, 0.3741};
        const double sun[3] = {0.3612, -0.8127, 0.4573};
        for (int i = 0; i < 4; ++i) {
            s.lvlh_quat[i] = lvlh[i];
            s.j2000_quat[i] = j2000[i];
        }
        for (int i = 0; i < 3; ++i)
            s.solar_los[i] = sun[i];
        ks::set_sample(s);

        /* Connect, then time tags 100, 100, 101: wait twice, initialize. */
        run();
        stale_frame();
        stale_frame();
        const std::int64_t before = notices();
        fresh_frame();
        if (notices() - before != FRESH_NOTICES)
            error_ = "the plug-in did not initialize from the stand-in telemetry";
    }

    static inline std::int64_t log_lines_ = 0;
    Names names_;
    bench::SampleFeed feed_;
    bench::StateVector published_{};
    double clock_ = 1.0;
    double tag_ = 100.0;
    std::string error_;
};

bool rig_ready(benchmark::State &state)
{
    FrameRig &rig = FrameRig::get();
    if (!rig.ready())
        state.SkipWithError(rig.error().c_str());
    return rig.ready();
}

std::int64_t iterations(const benchmark::State &state)
{
    return static_cast<std::int64_t>(state.iterations());
}

/* Reports the host log lines the plug-in wrote during the timed frames
 * (formatting a warning costs more than a frame). */
class LogLines
{
  public:
    explicit LogLines(benchmark::State &state) : state_(state), start_(FrameRig::log_lines()) {}
    ~LogLines() { state_.counters["log_lines"] = double(FrameRig::log_lines() - start_); }

  private:
    benchmark::State &state_;
    std::int64_t start_;
};

/* Runs closer than 0.00005 s of host time to the last completed one: a clock
 * read and the host's TVF_ExecuteCore. */
void BM_FrameThrottled(benchmark::State &state)
{
    if (!rig_ready(state))
        return;
    const LogLines log_lines(state);
    FrameRig &rig = FrameRig::get();
    rig.stale_frame(); /* a completed run at the current clock */
    tavri_host::set_seconds(rig.clock() + 0.00001);
    const std::int64_t notices = FrameRig::notices(), core = FrameRig::core_calls();
    for (auto _ : state)
        tavri_host::run_frame();
    if (FrameRig::notices() != notices || FrameRig::core_calls() - core != iterations(state))
        state.SkipWithError("a throttled frame did more than end the run");
}
BENCHMARK(BM_FrameThrottled);

/* The time tag does not change: time record and Earth orientation advanced,
 * orbit propagated, geodetic position, heading and nodes. */
void BM_FrameStale(benchmark::State &state)
{
    if (!rig_ready(state))
        return;
    const LogLines log_lines(state);
    FrameRig &rig = FrameRig::get();
    rig.stale_frame();
    const std::int64_t notices = FrameRig::notices();
    for (auto _ : state) {
        rig.top_up(state);
        rig.stale_frame();
    }
    if (FrameRig::notices() - notices != STALE_NOTICES * iterations(state))
        state.SkipWithError("a stale frame did not reach the node writes");
    if (!std::isfinite(tavri_host::node("HORIZON")->z))
        state.SkipWithError("the propagated altitude is not a number");
}
BENCHMARK(BM_FrameStale);

/* A new time tag on every frame, the station where its orbit puts it: the
 * sample is taken up (elements rebuilt, attitude nodes updated), time and
 * Earth orientation advanced, geodetic position, heading and nodes.  The
 * timing includes publishing the tag and the six state-vector values in the
 * stand-in telemetry (BM_StandInFreshReads measures the stand-in's share).
 * The values are set in another order than the plug-in reads them, as a
 * host may; the stand-in's guess follows the read order alone. */
void BM_FrameFresh(benchmark::State &state)
{
    if (!rig_ready(state))
        return;
    const LogLines log_lines(state);
    FrameRig &rig = FrameRig::get();
    rig.fresh_frame();
    const std::int64_t notices = FrameRig::notices();
    const std::int64_t misses = ks::read_misses();
    for (auto _ : state) {
        rig.top_up(state);
        rig.fresh_frame();
    }
    if (FrameRig::notices() - notices != FRESH_NOTICES * iterations(state))
        state.SkipWithError("a fresh frame did not take its sample up");
    /* Reads the stand-in did not answer with its first guess: none, although
     * the frame publishes position and velocity interleaved. */
    state.counters["guess_misses"] = double(ks::read_misses() - misses);
}
BENCHMARK(BM_FrameFresh);

/* After stale runs, a new time tag with the station 5 km off its propagated
 * position: the sample is read, the orbit propagated to now, the sample
 * rejected; no node is written.  Since the 51st rejection in a row would be
 * taken up, the timing pauses before every 50 rejected frames for one fresh
 * frame on the orbit (taken up, which ends the row of rejections) and one
 * stale frame (which starts a run of propagated frames again). */
void BM_FrameRejected(benchmark::State &state)
{
    if (!rig_ready(state))
        return;
    const LogLines log_lines(state);
    FrameRig &rig = FrameRig::get();
    int rejected_in_a_row = MAX_REJECTED_IN_A_ROW; /* start with the reset */
    std::int64_t reset_notices = 0;
    const std::int64_t notices = FrameRig::notices();
    for (auto _ : state) {
        if (rejected_in_a_row == MAX_REJECTED_IN_A_ROW) {
            state.PauseTiming();
            const std::int64_t before = FrameRig::notices();
            rig.fresh_frame();
            rig.stale_frame();
            reset_notices += FrameRig::notices() - before;
            rejected_in_a_row = 0;
            state.ResumeTiming();
        }
        rig.top_up(state);
        rig.fresh_frame(REJECTED_OFFSET);
        ++rejected_in_a_row;
    }
    if (FrameRig::notices() - notices != reset_notices)
        state.SkipWithError("a sample 5 km off was taken up");
}
BENCHMARK(BM_FrameRejected);

/* The stand-in telemetry's share of a frame: the reads a stale frame makes
 * (the two time tags), and those of a fresh frame (the tags, position and
 * velocity, the two quaternions and the Sun direction, in the plug-in's
 * order) together with the publishing of the sample that BM_FrameFresh
 * does, through the same channel and in the same order, so that the
 * stand-in's lookups take the same roads.  Values are only read or written
 * again unchanged. */
void read_names(const char *const *names, int count)
{
    TAVRI_KESHISP_COMM *channel = ks::channel();
    double value = 0.0;
    for (int i = 0; i < count; ++i) {
        channel->TAVRI_GetKeshISPVal(names[i], &value);
        benchmark::DoNotOptimize(value);
    }
}

void BM_StandInStaleReads(benchmark::State &state)
{
    if (!rig_ready(state))
        return;
    const char *const tags[2] = {ks::COARSE_TIME_TAG, ks::FINE_TIME_TAG};
    for (auto _ : state)
        read_names(tags, 2);
}
BENCHMARK(BM_StandInStaleReads);

void BM_StandInFreshReads(benchmark::State &state)
{
    if (!rig_ready(state))
        return;
    FrameRig &rig = FrameRig::get();
    const char *const tags[2] = {ks::COARSE_TIME_TAG, ks::FINE_TIME_TAG};
    for (auto _ : state) {
        rig.publish();
        read_names(tags, 2);
        read_names(ks::POSITION, 3);
        read_names(ks::VELOCITY, 3);
        read_names(ks::LVLH_QUAT, 4);
        read_names(ks::J2000_QUAT, 4);
        read_names(ks::SOLAR_LOS, 3);
    }
}
BENCHMARK(BM_StandInFreshReads);

} // namespace

void bench::start_frame_rig()
{
    FrameRig::get();
}
