/*
 * plugin_run.cpp - the frame loop of tavri-run.
 */
#include "plugin_run.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "io/run_signals.h"
#include "io/stderr_capture.h"
#include "keshisp_standin.h"
#include "run_outputs.h"
#include "tavri_host.h"
#include "virtual_clock.h"

namespace tavri_run
{

namespace
{

using Clock = std::chrono::steady_clock;

/* Flag values of the scene. */
constexpr std::int32_t EARTH_ENABLE_FLAG = 2; /* the plug-in runs while EARTH has it */
constexpr std::int32_t LVLH_GATE_FLAG = 4;    /* ISS_INERTIAL_ATT: LVLH update on */

/* Where host log entries go: counted, and passed to the observers once
 * they are there (entries from before are kept until then). */
struct LogContext {
    std::int64_t frame = -1;
    double time = 0.0;
    const std::vector<FrameObserver *> *observers = nullptr;
    std::vector<std::pair<double, tavri_host::LogEntry>> early;
    FrameCounts *counts = nullptr;

    void take(const tavri_host::LogEntry &entry)
    {
        if (entry.level == tavri_host::Level::warning)
            ++counts->warnings;
        else
            ++counts->statuses;
        if (observers != nullptr)
            for (FrameObserver *o : *observers)
                o->on_log(frame, time, entry);
        else if (frame < 0)
            early.emplace_back(time, entry);
    }
};

/* The scene at start: the eight nodes of the plug-in with every field 0,
 * EARTH enabled, the LVLH gate as asked; TVS_KIVO and the telemetry
 * channel published. */
SceneNodes set_up_scene(const Options &o)
{
    static TVS_KIVO kivo{"kivo"};
    tavri_host::publish_data("TVS_KIVO", &kivo);
    keshisp_standin::publish();
    for (const char *name : PLUGIN_NODE_NAMES)
        tavri_host::add_node(name);
    tavri_host::node("EARTH")->attrib = EARTH_ENABLE_FLAG;
    tavri_host::node("ISS_INERTIAL_ATT")->attrib = o.lvlh_gate ? LVLH_GATE_FLAG : 0;
    TVV_double_on = o.double_on;
    SceneNodes n;
    n.earth = tavri_host::node("EARTH");
    n.earth_dir = tavri_host::node("EARTH_DIR");
    n.horizon = tavri_host::node("HORIZON");
    n.iss_state = tavri_host::node("ISS_STATE");
    n.iss_inertial_att = tavri_host::node("ISS_INERTIAL_ATT");
    n.j2000_att = tavri_host::node("J2000_ATT");
    n.solar_los_att = tavri_host::node("SOLAR_LOS_ATT");
    n.iss_inertial_pos = tavri_host::node("ISS_INERTIAL_POS");
    return n;
}

/* Makes the stand-in telemetry answer from row: readable channels give
 * their value, the others status 1. */
void apply_row(const TelemetryRow &row)
{
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        if (row.readable & (1u << c))
            keshisp_standin::set_value(channel_name_string(c), row.value[c]);
        else
            keshisp_standin::set_unreadable(channel_name_string(c), 1);
    }
}

/* Every channel unreadable, registered in the plug-in's reading order so
 * that the stand-in finds each name at its first try. */
void register_channels()
{
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        keshisp_standin::set_unreadable(channel_name_string(c), 1);
}

/* A progress line on a terminal, for runs longer than a second. */
class Progress
{
  public:
    Progress(std::FILE *terminal, bool enabled, std::int64_t frames, Clock::time_point start)
        : terminal_(terminal), enabled_(enabled), frames_(frames), start_(start)
    {
    }
    void update(std::int64_t k)
    {
        const Clock::time_point now = Clock::now();
        if (!enabled_ || now - start_ < std::chrono::seconds(1) ||
            now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        shown_ = true;
        if (frames_ == INT64_MAX)
            std::fprintf(terminal_, "\rtavri-run: frame %lld  ", static_cast<long long>(k));
        else
            std::fprintf(terminal_, "\rtavri-run: frame %lld of %lld (%.0f%%)  ",
                         static_cast<long long>(k), static_cast<long long>(frames_),
                         100.0 * static_cast<double>(k) / frames_);
        std::fflush(terminal_);
    }
    void finish()
    {
        if (shown_)
            std::fprintf(terminal_, "\r%60s\r", ""), std::fflush(terminal_);
    }

  private:
    std::FILE *terminal_;
    bool enabled_;
    std::int64_t frames_;
    Clock::time_point start_, last_{};
    bool shown_ = false;
};

/* std::fmin and std::fmax of two numbers that are not not-a-numbers,
 * without the library call on every frame: for different values they are
 * the smaller and the larger; equal values (where zeros of opposite sign
 * may be told apart) are left to the library. */
double lower(double a, double b)
{
    return a != b ? (a < b ? a : b) : std::fmin(a, b);
}
double higher(double a, double b)
{
    return a != b ? (a > b ? a : b) : std::fmax(a, b);
}

void note_ground(RunStatistics &s, double lat, double lon, double alt)
{
    s.final_lat = lat, s.final_lon = lon, s.final_alt = alt;
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(alt))
        return;
    if (!s.have_ground) {
        s.have_ground = true;
        s.lat_min = s.lat_max = lat, s.lon_min = s.lon_max = lon, s.alt_min = s.alt_max = alt;
        return;
    }
    s.lat_min = lower(s.lat_min, lat), s.lat_max = higher(s.lat_max, lat);
    s.lon_min = lower(s.lon_min, lon), s.lon_max = higher(s.lon_max, lon);
    s.alt_min = lower(s.alt_min, alt), s.alt_max = higher(s.alt_max, alt);
}

/* The channels the plug-in reads before it can place the Earth: the time
 * tag, position and velocity; and those of the attitude. */
constexpr std::uint32_t TAG_POSVEL_CHANNELS =
    channel_bit(Channel::coarse_tag) | channel_bit(Channel::fine_tag) | POSVEL_CHANNELS;
constexpr std::uint32_t ATTITUDE_CHANNELS = ALL_CHANNELS & ~TAG_POSVEL_CHANNELS;

/* Counts the frame under its kind; a frame without an update as one whose
 * telemetry could not be read when the plug-in read some (reads > 0) and
 * the tag, position or velocity could not be, otherwise as one without an
 * update; a fresh frame whose attitude could not be read is counted once
 * more under that. */
void count_frame(FrameCounts &s, FrameKind kind, std::uint32_t readable, std::int64_t reads)
{
    switch (kind) {
    case FrameKind::fresh:
        ++s.fresh;
        if ((readable & ATTITUDE_CHANNELS) != ATTITUDE_CHANNELS)
            ++s.attitude_unreadable;
        break;
    case FrameKind::stale:
        ++s.stale;
        break;
    case FrameKind::rejected:
        ++s.rejected;
        break;
    case FrameKind::no_update:
        if (reads > 0 && (readable & TAG_POSVEL_CHANNELS) != TAG_POSVEL_CHANNELS)
            ++s.unreadable;
        else
            ++s.idle;
        break;
    }
}

/* The log entries a plug-in wrote while it loaded, one line each, for the
 * message of its refusal: it says there why. */
std::string load_log_lines(const LogContext &log)
{
    std::string lines;
    for (const auto &[time, entry] : log.early) {
        std::string text = entry.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines += "\n  the plug-in logged: ";
        lines += entry.level == tavri_host::Level::warning ? "warning: " : "";
        lines += text + " (" + entry.file + ":" + std::to_string(entry.line) + ")";
    }
    return lines;
}

bool load(const RunPlan &plan, const LogContext &log, std::string &error)
{
    const tavri_host::LoadResult loaded =
        tavri_host::load_plugin(plan.plugin_path, plan.options->plugin_options);
    if (!loaded.loaded) {
        error = loaded.error;
        return false;
    }
    if (loaded.status == 0) {
        error = "the plug-in module '" + plan.plugin_path +
                "' refused to run (TVF_InitializePluginCB returned 0)" + load_log_lines(log);
        return false;
    }
    return true;
}

/* The frames themselves, from frame 0 on, for as long as the pacer lets
 * them run (go).  Returns how they ended: go when the last frame has run
 * and the pacer lets the run end there, stop when the pacer or a stopping
 * signal ended them, restart when the pacer asks for the run to begin
 * again from frame 0. */
Pace run_frames(const RunPlan &plan, const SceneNodes &nodes, LogContext &log,
                const std::vector<FrameObserver *> &observers, std::FILE *terminal,
                RunStatistics &stats)
{
    const Options &o = *plan.options;
    FrameCounts &counts = stats;
    const tavri_host::Counters &counters = tavri_host::counters();
    const Clock::time_point start = Clock::now();
    Progress progress(terminal, !o.quiet && isatty(fileno(terminal)), plan.frames, start);
    FrameRecord record;
    std::int64_t k = 0;
    Pace pace = Pace::go; /* until the pacer or a stopping signal says otherwise */
    if (plan.pacer != nullptr)
        plan.pacer->set_frames(plan.frames);
    for (; k < plan.frames; ++k) {
        const double t = static_cast<double>(k) / o.rate;
        if (run_signals::stop_requested())
            pace = Pace::stop;
        else if (plan.pacer != nullptr)
            pace = plan.pacer->wait_for_frame(k, t);
        if (pace != Pace::go)
            break;
        record.sample = plan.feed->advance(t);
        if (run_signals::stop_requested()) {
            pace = Pace::stop;
            break;
        }
        if (record.sample != nullptr) {
            apply_row(*record.sample);
            record.readable = record.sample->readable;
            ++counts.samples;
        }
        tavri_host::set_seconds(t);
        virtual_clock::set_host_time(t);
        log.frame = k, log.time = t;
        const std::int64_t modified_before = counters.modified_calls;
        const std::int64_t reads_before = keshisp_standin::read_count();
        tavri_host::run_frame();
        record.frame = k;
        record.time = t;
        record.utc_ms = virtual_clock::reading_ms();
        read_node_values(nodes, record.values);
        const std::int64_t reads = keshisp_standin::read_count() - reads_before;
        record.kind = classify_frame(counters.modified_calls - modified_before, reads,
                                     (record.readable & POSVEL_CHANNELS) == POSVEL_CHANNELS,
                                     record.values[NodeValue::iss_state_x]);
        count_frame(counts, record.kind, record.readable, reads);
        if (record.kind == FrameKind::fresh || record.kind == FrameKind::stale)
            note_ground(stats, record.values[NodeValue::earth_p], record.values[NodeValue::earth_y],
                        record.values[NodeValue::horizon_z] - HORIZON_RADIUS_KM);
        for (FrameObserver *observer : observers)
            observer->on_frame(record, counts);
        if ((k & 4095) == 0)
            progress.update(k);
        if (plan.feed->ended()) {
            ++k;
            break;
        }
    }
    /* The last frame has run: a viewer that jumped to it holds the run
     * there. */
    if (pace == Pace::go && run_signals::stop_requested())
        pace = Pace::stop;
    if (plan.pacer != nullptr && pace == Pace::go && k > 0)
        pace = plan.pacer->at_end(k - 1);
    progress.finish();
    stats.frames_run = k;
    stats.interrupted = run_signals::stop_requested();
    stats.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return pace;
}

/* Completes every observer's output; every failure is added to error,
 * one per line. */
bool finish_observers(const std::vector<FrameObserver *> &observers, std::string &error)
{
    bool ok = true;
    for (FrameObserver *observer : observers) {
        std::string why;
        if (!observer->finish(why)) {
            error += (error.empty() ? "" : "\n") + why;
            ok = false;
        }
    }
    return ok;
}

/* The accuracy into the statistics, the host and clock back to rest. */
int end_run(const RunPlan &plan, const RunOutputs &outputs, RunStatistics &stats, int status)
{
    stats.truth_known = plan.feed->truth() != nullptr;
    if (const AccuracyObserver *report = outputs.accuracy())
        stats.accuracy_measured = true, stats.accuracy = report->statistics();
    if (const PassObserver *passes = outputs.passes())
        stats.passes_found = true, stats.passes = passes->passes();
    stats.skipped_lines = plan.feed->skipped_lines();
    stats.lines_read = plan.feed->lines_read();
    stats.input = plan.feed->input_events();
    tavri_host::set_log_sink({});
    virtual_clock::stop();
    return status;
}

/* The host, the scene, the telemetry channels and the clock at the start
 * of a run, the host log going to log. */
SceneNodes begin_host(const Options &o, LogContext &log)
{
    tavri_host::reset();
    keshisp_standin::reset();
    tavri_host::record_notices(false);
    tavri_host::record_log(false);
    tavri_host::set_log_sink([&log](const tavri_host::LogEntry &e) { log.take(e); });
    const SceneNodes nodes = set_up_scene(o);
    register_channels();
    tavri_host::set_seconds(0.0);
    virtual_clock::start(o.epoch_ms);
    return nodes;
}

/* Tells the observers the run begins, with the log entries of the load. */
void start_observers(const RunPlan &plan, LogContext &log, std::vector<FrameObserver *> &observers)
{
    for (FrameObserver *observer : observers)
        observer->on_start(plan.info);
    for (const auto &[time, entry] : log.early)
        for (FrameObserver *observer : observers)
            observer->on_log(-1, time, entry);
    log.early.clear();
    log.observers = &observers;
}

/* How a start of the run ended. */
enum class Begun {
    ok,
    module_failed,  /* the module would not load (or the feed not come again) */
    outputs_failed, /* an output could not be created */
};

/* The one road of every start of the run, the first and each one again
 * from frame 0: the statistics cleared, the host begun, the feed made
 * (again: the plan's restart_feed, with standard error the terminal, so
 * that its reports go there and no copy of the capture's pipe stays open
 * in it), the module loaded, the outputs opened (first: the stopping
 * signals taken over before, the plug-in's standard error captured after),
 * the observers started.  error says why it failed. */
Begun begin_run(bool again, RunPlan &plan, LogContext &log, RunStatistics &stats,
                RunOutputs &outputs, StderrCapture &plugin_stderr,
                std::vector<FrameObserver *> &observers, SceneNodes &nodes, std::string &error)
{
    const Options &o = *plan.options;
    stats = RunStatistics{};
    stats.frames_planned = plan.frames;
    log.early.clear();
    log.frame = -1, log.time = 0.0;
    nodes = begin_host(o, log);
    if (again) {
        plugin_stderr.with_terminal([&] { plan.feed = plan.restart_feed(error); });
        if (plan.feed == nullptr)
            return Begun::module_failed;
    }
    if (!load(plan, log, error))
        return Begun::module_failed;
    /* From the first file created on, a stopping signal ends the run with
     * complete files; before, it ends the program at once. */
    if (!again)
        run_signals::install();
    if (!outputs.open(o, *plan.feed, error) ||
        (!again && !o.plugin_stderr.empty() &&
         !outputs.start_capture(plugin_stderr, o.plugin_stderr, error)))
        return Begun::outputs_failed;
    observers = outputs.observers();
    for (FrameObserver *extra : plan.observers)
        observers.push_back(extra);
    start_observers(plan, log, observers);
    return Begun::ok;
}

/* The run from frame 0 again, for a pacer that asked for it: the plug-in
 * module closed (so that, loaded anew, every variable of it starts from
 * its initial value), the outputs of the run so far dropped, then the
 * road of every start.  Returns 0, or with the reason 1 when the module
 * would not leave the process or load again, EXIT_OUTPUT_FAILED when an
 * output could not be created anew. */
int begin_again(RunPlan &plan, LogContext &log, RunStatistics &stats, RunOutputs &outputs,
                StderrCapture &plugin_stderr, std::vector<FrameObserver *> &observers,
                SceneNodes &nodes, std::string &error)
{
    log.observers = nullptr;
    tavri_host::set_log_sink({});
    if (!tavri_host::unload_plugins()) {
        error = "cannot go back to frame 0: the plug-in module '" + plan.plugin_path +
                "' stays loaded after it was closed, so it would not start afresh";
        return 1;
    }
    outputs.discard();
    outputs = RunOutputs{};
    observers.assign(plan.observers.begin(), plan.observers.end());
    plugin_stderr.begin_again();
    switch (begin_run(true, plan, log, stats, outputs, plugin_stderr, observers, nodes, error)) {
    case Begun::ok:
        return 0;
    case Begun::module_failed:
        return 1;
    case Begun::outputs_failed:
        return EXIT_OUTPUT_FAILED;
    }
    return 1;
}

} // namespace

FrameKind classify_frame(std::int64_t modified_calls, std::int64_t reads, bool posvel_readable,
                         double indicator)
{
    /* A frame that reaches the ground position writes EARTH, EARTH_DIR and
     * HORIZON (three notices); one that takes up a sample also writes the
     * attitude nodes and ISS_INERTIAL_POS first.  A rejected sample was
     * read in full (two time-tag reads and six of position and velocity)
     * but left the ground nodes alone. */
    if (modified_calls >= 3)
        return indicator == 1.0 ? FrameKind::stale : FrameKind::fresh;
    if (reads >= 8 && posvel_readable)
        return FrameKind::rejected;
    return FrameKind::no_update;
}

std::int64_t frames_for_duration(double duration, double rate)
{
    auto last = static_cast<std::int64_t>(std::floor(duration * rate));
    while (static_cast<double>(last + 1) / rate <= duration)
        ++last;
    while (last > 0 && static_cast<double>(last) / rate > duration)
        --last;
    return last + 1;
}

int run_plugin(const RunPlan &given, RunStatistics &stats, std::string &error)
{
    RunPlan plan = given;
    LogContext log;
    log.counts = &stats;
    SceneNodes nodes;
    RunOutputs outputs;
    StderrCapture plugin_stderr;
    std::vector<FrameObserver *> observers;
    switch (begin_run(false, plan, log, stats, outputs, plugin_stderr, observers, nodes, error)) {
    case Begun::ok:
        break;
    case Begun::module_failed:
        return end_run(plan, outputs, stats, 1);
    case Begun::outputs_failed:
        outputs.discard();
        run_signals::restore();
        return end_run(plan, outputs, stats, 2);
    }
    /* The one branch on the pacer's answer: restart begins the run again,
     * unless the telemetry cannot be had again (live) or a stopping signal
     * came meanwhile; go and stop end it. */
    int begun_again = 0;
    while (run_frames(plan, nodes, log, observers, plugin_stderr.terminal(), stats) ==
               Pace::restart &&
           plan.restart_feed && !run_signals::stop_requested()) {
        begun_again =
            begin_again(plan, log, stats, outputs, plugin_stderr, observers, nodes, error);
        if (begun_again != 0)
            break;
    }
    /* Every output is completed and every failure named, whatever failed
     * before it; a second signal meanwhile changes nothing. */
    const bool stderr_written = plugin_stderr.stop(error);
    stats.plugin_stderr_lines = plugin_stderr.lines();
    log.observers = nullptr;
    const bool written = finish_observers(observers, error) && stderr_written;
    /* A signal that came while the files were completed ends the run as
     * one during the frames does; from here to the program's end a signal
     * is recorded, for the summary to name. */
    run_signals::hold();
    stats.stop_signal = run_signals::stop_signal();
    stats.interrupted = run_signals::stop_requested();
    if (begun_again != 0)
        return end_run(plan, outputs, stats, begun_again);
    if (!written)
        return end_run(plan, outputs, stats, EXIT_OUTPUT_FAILED);
    if (stats.interrupted)
        return end_run(plan, outputs, stats, run_signals::exit_status());
    const bool input_changed = plan.feed->input_events().changed_after_line > 0;
    return end_run(plan, outputs, stats, input_changed ? EXIT_INPUT_CHANGED : 0);
}

} // namespace tavri_run
