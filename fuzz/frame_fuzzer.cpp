/*
 * frame_fuzzer.cpp - libFuzzer target: the input bytes are a script of
 * frames for the real tavri_vendra module in the stand-in host.
 *
 * Header (8 bytes): option and scene bits, nodes left out of the scene, the
 * UTC epoch, the first host time.  Then one operation per byte: run frames
 * with host time steps (tiny, at the minimum interval, 60 Hz, hours, or
 * raw), set a telemetry name to a nasty or raw value or make it unreadable,
 * serve a spoiled station state, Sun vector or quaternion, change the time
 * tag, toggle the EARTH enable flag, the LVLH gate or the inertial-position
 * flag, publish or withdraw the channel, serve good samples again, or good
 * samples made degenerate but finite.
 *
 * Every input starts from a freshly loaded module (its .data and .bss are
 * put back) and a fresh host.  A run aborts, and libFuzzer keeps the input,
 * when a frame calls TVF_ExecuteCore other than once or twice, reads more
 * telemetry than a frame can need, logs more lines than a frame can write
 * or a line longer than the 512-byte log buffer holds, sends a modified
 * notice outside a bracket or leaves the brackets unbalanced, lets
 * telemetry that is not finite reach a node (a position or velocity value
 * into EARTH, EARTH_DIR or HORIZON on a fresh run, a position value into
 * ISS_INERTIAL_POS, a quaternion or Sun vector component into its attitude
 * node), or leaves any field of any node not finite, whatever the telemetry
 * (finite but degenerate values too: zeros, denormals, tiny and huge
 * velocities, positions, quaternions and tags).  Sanitizer reports and
 * crashes abort by themselves.
 *
 * CPU time: a frame over 50 ms of CPU time is timed again by running the
 * whole input once more, up to three runs; only a frame that is over the
 * limit in every run fails.  A loaded machine (and the sanitizer's
 * allocator when it recycles its quarantine) makes single frames slow now
 * and then; slow work of the plug-in is slow every time.
 */
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_clock.h"
#include "fuzz_telemetry.h"
#include "module_snapshot.h"
#include "vendra_test_support.h"

namespace ks = keshisp_standin;
namespace ft = fuzz_telemetry;

namespace
{

constexpr double FRAME_CPU_LIMIT = 0.05;    /* s of CPU time for one frame */
constexpr int SLOW_FRAME_RUNS = 3;          /* runs of an input with a slow frame */
constexpr int MAX_FRAMES = 2000;            /* per input */
constexpr std::size_t LOG_LINE_LIMIT = 511; /* characters: the 512-byte buffer */
/* Telemetry reads of one frame: tag 2, position and velocity twice on an
 * initializing run (12), attitude quaternions and Sun vector 11. */
constexpr std::int64_t MAX_READS_PER_FRAME = 25;
/* Log lines of one frame with every diagnostic option on stay far below. */
constexpr std::int64_t MAX_LOG_LINES_PER_FRAME = 200;
constexpr std::int64_t EPOCH_2000 = 946684800; /* 2000-01-01T00:00:00Z */
constexpr std::uint32_t CENTURY_S = 100u * 365u * 86400u;

TVF_InitializePluginFunc entry_point = nullptr;
void *module_handle = nullptr;
std::FILE *report = nullptr; /* the real standard error stream */
std::int64_t log_lines = 0;
std::int64_t inputs_run_again = 0; /* runs repeated for a slow frame */

/* At exit: how often a slow frame was timed again, when it was. */
void report_runs_again()
{
    if (inputs_run_again > 0)
        std::fprintf(report, "tavri_vendra_fuzz: %lld runs repeated to time a slow frame again\n",
                     (long long)inputs_run_again);
}

[[noreturn]] void fail(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::fputs("tavri_vendra_fuzz: ", report);
    std::vfprintf(report, format, args);
    std::fputc('\n', report);
    va_end(args);
    std::abort();
}

void check_log_entry(const tavri_host::LogEntry &e)
{
    ++log_lines;
    if (e.text.size() > LOG_LINE_LIMIT)
        fail("log line of %zu characters from %s:%d", e.text.size(), e.file.c_str(), e.line);
    if (e.file != "tavri_vendra" && e.file != "univ_time_init")
        fail("log line from unknown source '%s'", e.file.c_str());
}

/* The input bytes, read front to back; zeros once they run out. */
class Reader
{
  public:
    Reader(const std::uint8_t *data, std::size_t size) : p(data), left(size) {}
    bool empty() const { return left == 0; }
    unsigned byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
    double raw_double()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }

  private:
    const std::uint8_t *p;
    std::size_t left;
};

/* Host time steps (s): none, below, at and above the minimum interval,
 * 60 Hz, a second, minutes, hours, a day, weeks. */
const double STEPS[16] = {0.0, 1e-6, 4.9e-5, 5e-5, 5.1e-5, 1.0 / 60.0, 0.1,     0.5,
                          1.0, 2.0,  10.0,   60.0, 600.0,  3600.0,     86400.0, 1.2e6};
/* Time-tag steps. */
const double TAG_STEPS[8] = {1.0, 0.5, 1e-9, 1e-300, 60.0, 86400.0, 1e15, -1.0};

/* A frame over the CPU limit: its number in the input, and its CPU time. */
struct SlowFrame {
    int frame;
    double cpu;
};

struct Script {
    double now = 0.0;
    double coarse = 100.0, fine = 0.0;
    int frames = 0;
    std::int64_t clock_readings_at_start = 0;
    std::vector<SlowFrame> slow; /* frames over FRAME_CPU_LIMIT in this run */
};

/* The nodes a frame writes, field by field, to tell whether it wrote one:
 * compared bit for bit, so that a NaN written over a NaN counts too. */
struct NodeFields {
    double x, y, z, P, Y, R;
};

NodeFields fields_of(const TVS_NODE *n)
{
    return n != nullptr ? NodeFields{n->x, n->y, n->z, n->P, n->Y, n->R} : NodeFields{};
}

bool same_fields(const NodeFields &a, const TVS_NODE *n)
{
    const NodeFields b = fields_of(n);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/* The scene's nodes of this input (null when left out), in the order of
 * vendra_test::NODE_NAMES, looked up once the scene is made. */
enum SceneNode { EARTH, EARTH_DIR, HORIZON, ISS_STATE, J2000_ATT, ISS_ATT, ISS_POS, SOLAR_ATT };
constexpr int SCENE_NODES = 8;
TVS_NODE *scene_nodes[SCENE_NODES];

void find_scene_nodes()
{
    for (int i = 0; i < SCENE_NODES; ++i)
        scene_nodes[i] = tavri_host::node(vendra_test::NODE_NAMES[i]);
}

/* Set whenever the script changes what the telemetry serves. */
bool telemetry_changed = true;

void serve_value(const std::string &name, double value)
{
    ks::set_value(name, value);
    telemetry_changed = true;
}
void serve_unreadable(const std::string &name, std::int32_t status)
{
    ks::set_unreadable(name, status);
    telemetry_changed = true;
}
void serve_sample(const ks::Sample &sample)
{
    ks::set_sample(sample);
    telemetry_changed = true;
}

/* Does any of these names serve a value that is not finite?  Asked through
 * the channel; unreadable names do not count. */
bool serves_non_finite(const char *const *names, int count)
{
    for (int i = 0; i < count; ++i) {
        double v = 0.0;
        if (ks::channel()->TAVRI_GetKeshISPVal(names[i], &v) == 0 && !std::isfinite(v))
            return true;
    }
    return false;
}

/* Which telemetry now served is not finite: asked again only after the
 * script changed the telemetry. */
struct NonFiniteServed {
    bool state = false, position = false, lvlh = false, j2000 = false, sun = false;
    bool any() const { return state || lvlh || j2000 || sun; }
};

const NonFiniteServed &non_finite_served()
{
    static NonFiniteServed served;
    if (telemetry_changed) {
        served.position = serves_non_finite(ks::POSITION, 3);
        served.state = served.position || serves_non_finite(ks::VELOCITY, 3);
        served.lvlh = serves_non_finite(ks::LVLH_QUAT, 4);
        served.j2000 = serves_non_finite(ks::J2000_QUAT, 4);
        served.sun = serves_non_finite(ks::SOLAR_LOS, 3);
        telemetry_changed = false;
    }
    return served;
}

/* What telemetry that is not finite must leave alone in one frame. */
class NonFiniteWatch
{
  public:
    NonFiniteWatch() : served(non_finite_served())
    {
        if (served.any())
            for (int i = 0; i < SCENE_NODES; ++i)
                before[i] = fields_of(scene_nodes[i]);
    }

    /* A fresh run leaves the data-state indicator at 0, a propagated one at
     * 1; only a propagated run may move the ground nodes while the served
     * state is not finite. */
    void after_frame(int frame) const
    {
        if (!served.any())
            return;
        const TVS_NODE *state_node = scene_nodes[ISS_STATE];
        const bool fresh = state_node != nullptr && state_node->x == 0.0;
        if (served.state && fresh &&
            !(unchanged(EARTH) && unchanged(EARTH_DIR) && unchanged(HORIZON)))
            fail("frame %d took up a position or velocity that is not finite", frame);
        if (served.position && !unchanged(ISS_POS))
            fail("frame %d moved ISS_INERTIAL_POS to a position that is not finite", frame);
        if (served.lvlh && !unchanged(ISS_ATT))
            fail("frame %d showed an LVLH quaternion that is not finite", frame);
        if (served.j2000 && !unchanged(J2000_ATT))
            fail("frame %d showed a J2000 quaternion that is not finite", frame);
        if (served.sun && !unchanged(SOLAR_ATT))
            fail("frame %d showed a Sun vector that is not finite", frame);
    }

  private:
    bool unchanged(SceneNode n) const { return same_fields(before[n], scene_nodes[n]); }

    const NonFiniteServed &served;
    NodeFields before[SCENE_NODES] = {};
};

/* The node fields the plug-in writes, by name, for the reports. */
const char *const FIELD_NAMES[6] = {"x", "y", "z", "P", "Y", "R"};

/* Whatever the telemetry: after a frame no field of any node of the scene
 * is a NaN or an infinity.  (Nodes start at 0 and only the plug-in writes
 * their fields.) */
void check_nodes_finite(int frame)
{
    for (int i = 0; i < SCENE_NODES; ++i) {
        const TVS_NODE *n = scene_nodes[i];
        if (n == nullptr)
            continue;
        const double values[6] = {n->x, n->y, n->z, n->P, n->Y, n->R};
        for (int f = 0; f < 6; ++f)
            if (!std::isfinite(values[f]))
                fail("frame %d put %g into %s.%s", frame, values[f], vendra_test::NODE_NAMES[i],
                     FIELD_NAMES[f]);
    }
}

/* One run of the frame function at now + step, with every check. */
void frame(Script &s, double step)
{
    if (!std::isfinite(step) || step < 0.0)
        step = 0.0; /* host time only grows */
    if (step > 1e7)
        step = std::fmod(step, 1e7);
    s.now += step;
    tavri_host::set_seconds(s.now);
    const NonFiniteWatch watch;
    const tavri_host::Counters before = tavri_host::counters();
    const std::int64_t reads = ks::read_count();
    log_lines = 0;

    const double cpu_start = fuzz_clock::thread_cpu_seconds();
    tavri_host::run_frame();
    const double cpu = fuzz_clock::thread_cpu_seconds() - cpu_start;
    ++s.frames;

    const tavri_host::Counters &after = tavri_host::counters();
    if (cpu > FRAME_CPU_LIMIT)
        s.slow.push_back({s.frames, cpu});
    const std::int64_t cores = after.execute_core_calls - before.execute_core_calls;
    if (cores < 1 || cores > 2)
        fail("frame %d called TVF_ExecuteCore %lld times", s.frames, (long long)cores);
    if (after.unbracketed_modified != before.unbracketed_modified)
        fail("frame %d sent a modified notice outside a bracket", s.frames);
    if (after.unbalanced_brackets != before.unbalanced_brackets || tavri_host::bracket_depth())
        fail("frame %d left the modify brackets unbalanced", s.frames);
    if (ks::read_count() - reads > MAX_READS_PER_FRAME)
        fail("frame %d made %lld telemetry reads", s.frames, (long long)(ks::read_count() - reads));
    if (log_lines > MAX_LOG_LINES_PER_FRAME)
        fail("frame %d logged %lld lines", s.frames, (long long)log_lines);
    watch.after_frame(s.frames);
    check_nodes_finite(s.frames);
}

void serve_state(const double pos[3], const double vel[3])
{
    for (int i = 0; i < 3; ++i) {
        serve_value(ks::POSITION[i], pos[i]);
        serve_value(ks::VELOCITY[i], vel[i]);
    }
}

void serve_tag(const Script &s)
{
    serve_value(ks::COARSE_TIME_TAG, s.coarse);
    serve_value(ks::FINE_TIME_TAG, s.fine);
}

/* A good sample of the orbit at the present host time. */
void serve_good_sample(const Script &s)
{
    serve_sample(vendra_test::iss_sample(ft::orbit_rate() * s.now, s.coarse, s.fine));
}

const std::string &telemetry_name(unsigned b)
{
    const auto &names = ks::all_names();
    return names[b % names.size()];
}

/* Fresh host and scene, the module as just loaded, and its entry point run
 * with the options of the header. */
void start(Reader &in, Script &s)
{
    static TVS_KIVO kivo{"kivo"};
    const unsigned flags = in.byte(), left_out = in.byte();
    const std::uint32_t epoch = in.u32();
    const unsigned first_time = (in.byte() << 8) | in.byte();

    module_snapshot::restore();
    tavri_host::reset();
    ks::reset();
    telemetry_changed = true;
    tavri_host::record_log(false);
    tavri_host::record_notices(false);
    tavri_host::set_log_sink(check_log_entry);
    tavri_host::publish_data("TVS_KIVO", &kivo);
    for (int i = 0; i < 8; ++i)
        if (!((flags & 64) && (left_out >> i & 1)))
            tavri_host::add_node(vendra_test::NODE_NAMES[i]);
    find_scene_nodes();
    if (TVS_NODE *earth = tavri_host::node("EARTH"))
        earth->attrib = (flags & 32) ? 0 : 2;
    if (TVS_NODE *att = tavri_host::node("ISS_INERTIAL_ATT"))
        att->attrib = (flags & 16) ? 4 : 0;
    fuzz_clock::set_epoch(EPOCH_2000 + epoch % CENTURY_S);

    static std::vector<std::string> args;
    static std::vector<char *> argv;
    args.assign({vendra_test::module_path()});
    if (flags & 1)
        args.push_back("-debug_state");
    if (flags & 2)
        args.push_back("-debug_oe");
    if (flags & 128)
        args.insert(args.end(), {"-debug_state ", "-DEBUG_OE", "-debug_statex", ""});
    argv.clear();
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    static TVS_PLUGIN plugin;
    plugin = TVS_PLUGIN{module_handle, static_cast<std::int32_t>(args.size()), argv.data()};
    if (entry_point(&plugin) != 1)
        fail("the entry point refused to run in a kivo host");
    TVV_double_on = (flags & 4) ? 1 : 0;
    if (flags & 8)
        ks::publish();

    s.now = first_time;
    s.clock_readings_at_start = fuzz_clock::served();
    serve_good_sample(s);
}

/* One operation of the script. */
void operate(Reader &in, Script &s)
{
    const unsigned op = in.byte(), kind = op & 15, p = op >> 4;
    switch (kind) {
    case 0:
        frame(s, STEPS[p]);
        break;
    case 1:
        frame(s, in.raw_double());
        break;
    case 2: {
        const unsigned name = in.byte();
        serve_value(telemetry_name(name), ft::nasty(in.byte()));
        break;
    }
    case 3: {
        const unsigned name = in.byte();
        serve_value(telemetry_name(name), in.raw_double());
        break;
    }
    case 4: {
        const unsigned name = in.byte();
        const auto status = static_cast<std::int32_t>(static_cast<std::int8_t>(in.byte()));
        serve_unreadable(telemetry_name(name), status);
        break;
    }
    case 5: {
        double pos[3], vel[3];
        ft::state(p, in.byte(), ft::orbit_rate() * s.now, pos, vel);
        serve_state(pos, vel);
        break;
    }
    case 6: {
        double los[3];
        ft::sun_vector(p, in.byte(), los);
        for (int i = 0; i < 3; ++i)
            serve_value(ks::SOLAR_LOS[i], los[i]);
        break;
    }
    case 7: {
        double q[4];
        ft::quaternion(p >> 1, in.byte(), q);
        for (int i = 0; i < 4; ++i)
            serve_value((p & 1) ? ks::J2000_QUAT[i] : ks::LVLH_QUAT[i], q[i]);
        break;
    }
    case 8:
        if (p == 15)
            s.coarse = 0.0; /* counts as an unreadable tag */
        else if (p == 14)
            s.coarse = std::nan("");
        else if (p >= 8)
            s.fine = ft::nasty(in.byte());
        else
            s.coarse += TAG_STEPS[p];
        serve_tag(s);
        break;
    case 9:
        if (TVS_NODE *earth = tavri_host::node("EARTH"))
            earth->attrib = (p == 0) ? (earth->attrib ^ 2) : static_cast<std::int32_t>(p);
        break;
    case 10:
        if (TVS_NODE *att = tavri_host::node("ISS_INERTIAL_ATT"))
            att->attrib ^= 4;
        break;
    case 11:
        TVV_double_on = !TVV_double_on;
        break;
    case 12:
        if (p & 1)
            tavri_host::withdraw_data("TAVRI_KESHISP_COMM");
        else
            ks::publish();
        break;
    case 13: /* good samples once a second, 60 Hz frames between */
        for (unsigned k = 0; k <= p && s.frames < MAX_FRAMES; ++k) {
            s.coarse = std::floor(s.coarse) + 1.0;
            serve_good_sample(s);
            for (int f = 0; f < 60 && s.frames < MAX_FRAMES; ++f)
                frame(s, 1.0 / 60.0);
        }
        break;
    case 14:
        for (unsigned k = 0; k < 4 * (p + 1) && s.frames < MAX_FRAMES; ++k)
            frame(s, 1.0 / 60.0);
        break;
    case 15: /* a good sample; with a parameter, one made degenerate but finite */
        if (p == 0) {
            serve_good_sample(s);
        } else if (p <= 7) {
            double pos[3], vel[3];
            ft::degenerate_state(p, in.byte(), ft::orbit_rate() * s.now, pos, vel);
            serve_state(pos, vel);
        } else if (p <= 11) { /* one attitude component, or the tag, degenerate */
            const unsigned k = in.byte();
            const double v = ft::degenerate(k >> 2);
            if (p == 8)
                serve_value(ks::LVLH_QUAT[k & 3], v);
            else if (p == 9)
                serve_value(ks::J2000_QUAT[k & 3], v);
            else if (p == 10)
                serve_value(ks::SOLAR_LOS[k % 3], v);
            else
                serve_value((k & 1) ? ks::FINE_TIME_TAG : ks::COARSE_TIME_TAG, v);
        } else { /* every attitude component at one degenerate value */
            const double v = ft::degenerate(in.byte());
            for (int i = 0; i < 4; ++i)
                serve_value((p & 1) ? ks::J2000_QUAT[i] : ks::LVLH_QUAT[i], (i & p & 2) ? -v : v);
            for (int i = 0; i < 3; ++i)
                serve_value(ks::SOLAR_LOS[i], (p & 2) ? v : -v);
        }
        break;
    }
}

/* With TAVRI_FUZZ_TRACE set, one line per input with what the scene shows
 * at its end: two runs of one input must print the same line. */
void trace(const Script &s)
{
    const auto field = [](const char *name, double TVS_NODE::*f) {
        const TVS_NODE *n = tavri_host::node(name);
        return n != nullptr ? n->*f : 0.0;
    };
    std::fprintf(report,
                 "tavri_vendra_fuzz: %d frames, %lld cores, %lld notices, EARTH %.17g %.17g, "
                 "HORIZON %.17g, EARTH_DIR %.17g, ISS_STATE %.17g, %lld clock readings\n",
                 s.frames, (long long)tavri_host::counters().execute_core_calls,
                 (long long)tavri_host::counters().modified_calls, field("EARTH", &TVS_NODE::P),
                 field("EARTH", &TVS_NODE::Y), field("HORIZON", &TVS_NODE::z),
                 field("EARTH_DIR", &TVS_NODE::R), field("ISS_STATE", &TVS_NODE::x),
                 (long long)(fuzz_clock::served() - s.clock_readings_at_start));
}

/* The slow frames of one run that were slow in the runs before as well
 * (all of them after the first run), each with its least CPU time. */
std::vector<SlowFrame> slow_again(const std::vector<SlowFrame> &before,
                                  const std::vector<SlowFrame> &now, bool first_run)
{
    if (first_run)
        return now;
    std::vector<SlowFrame> both;
    for (const SlowFrame &b : before)
        for (const SlowFrame &n : now)
            if (n.frame == b.frame)
                both.push_back({b.frame, std::fmin(b.cpu, n.cpu)});
    return both;
}

/* One run of the input's script from a fresh module and host. */
Script run_script(const std::uint8_t *data, std::size_t size)
{
    Reader in(data, size);
    Script s;
    start(in, s);
    while (!in.empty() && s.frames < MAX_FRAMES)
        operate(in, s);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    report = stderr;
    std::atexit(report_runs_again);
    vendra_test::make_kivo_scene();
    const auto r = tavri_host::load_plugin(vendra_test::module_path(), {});
    if (!r.loaded || r.status != 1)
        fail("cannot load %s: %s", vendra_test::module_path(), r.error.c_str());
    module_handle = r.plugin->handle;
    entry_point =
        reinterpret_cast<TVF_InitializePluginFunc>(dlsym(module_handle, "TVF_InitializePluginCB"));
    std::string why;
    if (entry_point == nullptr || !module_snapshot::save(vendra_test::module_path(), &why))
        fail("cannot take the module's state: %s", why.c_str());
    fuzz_clock::serve_code(module_snapshot::begin(), module_snapshot::end());
    // The module's own standard-error lines ("---Wait for valid data ..." and
    // the diagnostic lines) go to the null device unless asked for; libFuzzer
    // and the sanitizers keep writing to file descriptor 2.
    if (std::getenv("TAVRI_FUZZ_STDERR") == nullptr)
        if (std::FILE *null = std::fopen("/dev/null", "w"))
            stderr = null;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool tracing = std::getenv("TAVRI_FUZZ_TRACE") != nullptr;
    std::vector<SlowFrame> slow;
    for (int run = 1; run <= SLOW_FRAME_RUNS; ++run) {
        if (run > 1)
            ++inputs_run_again;
        const Script s = run_script(data, size);
        slow = slow_again(slow, s.slow, run == 1);
        if (slow.empty()) {
            if (tracing)
                trace(s);
            return 0;
        }
    }
    fail("frame %d took %.3f s of CPU time or more in each of %d runs", slow.front().frame,
         slow.front().cpu, SLOW_FRAME_RUNS);
}
