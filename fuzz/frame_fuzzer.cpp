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
 * put back) and a fresh host, and runs twice.  A run aborts, and libFuzzer
 * keeps the input, when a frame calls TVF_ExecuteCore other than once or
 * twice, reads more telemetry than a frame can need, logs more lines than a
 * frame can write or a line longer than the 512-byte log buffer holds,
 * sends a modified notice outside a bracket or leaves the brackets
 * unbalanced, lets telemetry that is not finite reach a node (a position or
 * velocity value into EARTH, EARTH_DIR or HORIZON on a fresh run, a
 * position value into ISS_INERTIAL_POS, a quaternion or Sun vector
 * component into its attitude node), or leaves any field of any node not
 * finite, whatever the telemetry (finite but degenerate values too: zeros,
 * denormals, tiny and huge velocities, positions, quaternions and tags);
 * when a latitude, longitude or heading leaves its range; and when the
 * display is not where the harness's own record of the telemetry puts it:
 * - a good sample taken up (its position, velocity and attitude read in one
 *   frame, by the telemetry's record of the names read) shows ERFA's ground
 *   position of its state at the frame's UTC;
 * - while a good sample is followed, every stale run (TVF_ExecuteCore twice)
 *   writes the ground nodes and shows ERFA's ground position of the
 *   circular orbit carried on from it;
 * - after any other sample taken up without a warning, the stale runs of a
 *   step short against the orbit's own time scale write the ground nodes
 *   and show the sample carried along its velocity under gravity, within
 *   the 1 km per axis its orbit may give it back by: a sample whose
 *   elements are no orbit must have been rejected with its warning, so no
 *   node moves further than a frame of a finite orbit can move it unless a
 *   warning has been logged;
 * within the plug-in's accuracy (its degree factor, one-term nutation and
 * single precision), from 2000 to 2100 and 6400 to 42200 km from the
 * centre.  The two runs of an input must leave the same scene after every
 * frame and the same log, bit for bit.  Sanitizer reports and crashes
 * abort by themselves.
 *
 * CPU time: a frame over 50 ms of CPU time in both runs is timed again by
 * running the whole input a third time; only a frame that is over the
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

#include "erfa_ground_position.h"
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
std::int64_t warnings_logged = 0;  /* in the frame being run */
std::int64_t inputs_run_again = 0; /* runs repeated for a slow frame */

/* What one run of an input leaves, bit for bit: the scene after every
 * frame (every field of every node, the host's counters) and every log
 * entry (level, source, line, text).  Two runs of one input must leave the
 * same. */
struct RunRecord {
    std::string scene, log;
};
RunRecord *run_record = nullptr;

void append_bytes(std::string &to, const void *p, std::size_t n)
{
    to.append(static_cast<const char *>(p), n);
}

double worst_horizontal_km_seen();
double worst_vertical_km_seen();

/* At exit: how often a slow frame was timed again, when it was; with
 * TAVRI_FUZZ_ERRORS, the largest ground errors against ERFA. */
void report_runs_again()
{
    if (std::getenv("TAVRI_FUZZ_ERRORS") != nullptr)
        std::fprintf(report,
                     "tavri_vendra_fuzz: largest errors against ERFA %.3f of the tolerance across, "
                     "%.3f up\n",
                     worst_horizontal_km_seen(), worst_vertical_km_seen());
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
    if (e.level == tavri_host::Level::warning)
        ++warnings_logged;
    if (run_record != nullptr) {
        std::string &log = run_record->log;
        const int level = static_cast<int>(e.level);
        const std::size_t text_size = e.text.size();
        append_bytes(log, &level, sizeof level);
        append_bytes(log, &e.line, sizeof e.line);
        log += e.file;
        log += '\0';
        append_bytes(log, &text_size, sizeof text_size);
        log += e.text;
    }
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

/* The sample the plug-in was last seen to take up (its position,
 * velocity and attitude read in one frame, by the harness's own count of
 * the names read), followed over the stale frames after it. */
struct Followed {
    bool active = false;     /* taken up with no warning logged in its frame */
    bool good = false;       /* it was a good sample of the circular orbit */
    bool warned = false;     /* a warning has been logged since */
    double phase_time = 0.0; /* a good sample: the host time its position is of */
    double taken_at = 0.0;   /* host time of the take-up */
    double pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
};

struct Script {
    std::int64_t epoch_unix = 0; /* UTC at host time 0 */
    Followed followed;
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

/* The harness's own record of the station state it serves: whether it is
 * a good sample (the circular orbit at phase rate * phase_time, every value
 * as the orbit gives it) or anything else. */
struct ServedState {
    bool good = false;
    double phase_time = 0.0; /* host time whose orbit position a good sample holds */
};
ServedState served_state;

bool is_state_name(const std::string &name)
{
    for (int i = 0; i < 3; ++i)
        if (name == ks::POSITION[i] || name == ks::VELOCITY[i])
            return true;
    return false;
}

void serve_value(const std::string &name, double value)
{
    ks::set_value(name, value);
    telemetry_changed = true;
    if (is_state_name(name))
        served_state.good = false;
}
void serve_unreadable(const std::string &name, std::int32_t status)
{
    ks::set_unreadable(name, status);
    telemetry_changed = true;
    if (is_state_name(name))
        served_state.good = false;
}
void serve_sample(const ks::Sample &sample)
{
    ks::set_sample(sample);
    telemetry_changed = true;
    served_state.good = false;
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

/* ---- The display against an independent conversion ---------------------
 *
 * A frame that shows a position the harness knows (a good sample taken
 * up, the good orbit propagated, a sample carried a short step along its
 * own velocity under gravity) must show ERFA's ground position of it (IAU
 * 1976 precession, IAU 1980 nutation, GMST 1982 with the 1994 equation of
 * the equinoxes, UT1 = UTC as the plug-in takes it, its ellipsoid) at the
 * frame's UTC, epoch + host time, within the plug-in's accuracy: its
 * degree factor 0.01745329 in the sidereal angles, its one-term nutation
 * and its single-precision geodetic conversion and node values (see
 * docs/map-and-accuracy.md).  Only where those models hold: UTC within
 * 2000 to 2100, and an orbit between 6400 and 42200 km from the centre. */
/* The plug-in's models against ERFA's, besides the degree factor: one-term
 * nutation (up to 40 m), IAU 1976/1980 (about 1 m), single precision (a
 * few metres), with room to spare; up and down, single precision of the
 * altitude and of the horizon's 6371 km added to it. */
constexpr double HORIZONTAL_TOLERANCE_KM = 0.1;
constexpr double VERTICAL_TOLERANCE_KM = 0.01;
/* The degree factor 0.01745329 for pi/180 is 1.444e-7 of the angle
 * small; the plug-in turns the mean sidereal time at 0h UT1 (IAU 1982,
 * 100.46 + 36000.77 T degrees, T in centuries since J2000, not reduced to
 * a turn) into radians with it, so the Earth stands off by that much of the
 * angle: about 0.001 degrees in 2019, 0.0052 in 2100. */
constexpr double DEGREE_FACTOR_ERROR = 1.0 - 0.01745329 / (M_PI / 180.0);
constexpr double UTC_FIRST = 946684800.0;                         /* 2000-01-01 */
constexpr double UTC_LAST = 4102444800.0;                         /* 2100-01-01 */
constexpr double NEAR_EARTH_MIN = 6.4e6, NEAR_EARTH_MAX = 4.22e7; /* m from the centre */
constexpr double MU = 3.986012e14;                                /* m^3/s^2, the plug-in's */
constexpr double DEG = M_PI / 180.0;

double magnitude(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

/* The largest errors seen without slack, as parts of their tolerances,
 * for TAVRI_FUZZ_ERRORS. */
double worst_horizontal_km = 0.0, worst_vertical_km = 0.0;

/* Checks EARTH P, Y and HORIZON z after frame against ERFA's ground
 * position of the J2000 position pos at host time now, within the
 * tolerances and slack_km more in each direction (a position the plug-in
 * may show that far off); what names the case for the report. */
void check_ground_against_erfa(const Script &s, int frame, const double pos[3], const char *what,
                               double slack_km)
{
    const double utc = static_cast<double>(s.epoch_unix) + s.now;
    const double r = magnitude(pos);
    if (!(utc >= UTC_FIRST && utc <= UTC_LAST) || !(r >= NEAR_EARTH_MIN && r <= NEAR_EARTH_MAX))
        return;
    const TVS_NODE *earth = scene_nodes[EARTH], *horizon = scene_nodes[HORIZON];
    const erfa_reference::GroundPosition ref = erfa_reference::ground_position(utc, pos);
    const double T = (utc - 946728000.0) / (86400.0 * 36525.0); /* centuries since J2000 */
    const double rotation_off_deg = DEGREE_FACTOR_ERROR * std::fabs(100.46 + 36000.77 * T);
    const double horizontal_tolerance_km =
        HORIZONTAL_TOLERANCE_KM + rotation_off_deg * DEG * r / 1000.0;
    if (earth != nullptr) {
        /* The great-circle angle between the two ground points, at the
         * station's distance. */
        const double c = std::sin(earth->P * DEG) * std::sin(ref.lat_deg * DEG) +
                         std::cos(earth->P * DEG) * std::cos(ref.lat_deg * DEG) *
                             std::cos((earth->Y - ref.lon_deg) * DEG);
        const double km = std::acos(std::fmin(1.0, std::fmax(-1.0, c))) * r / 1000.0;
        if (slack_km == 0.0)
            worst_horizontal_km = std::fmax(worst_horizontal_km, km / horizontal_tolerance_km);
        if (!(km <= horizontal_tolerance_km + slack_km))
            fail("frame %d (%s, UTC %.3f) shows latitude %.9g, longitude %.9g; ERFA gives %.9g, "
                 "%.9g (%.3f km apart)",
                 frame, what, utc, earth->P, earth->Y, ref.lat_deg, ref.lon_deg, km);
    }
    if (horizon != nullptr) {
        const double km = std::fabs(horizon->z - 6371.0 - ref.alt_km);
        if (slack_km == 0.0)
            worst_vertical_km = std::fmax(worst_vertical_km, km / VERTICAL_TOLERANCE_KM);
        if (!(km <= VERTICAL_TOLERANCE_KM + slack_km))
            fail("frame %d (%s, UTC %.3f) shows altitude %.9g km; ERFA gives %.9g km", frame, what,
                 utc, horizon->z - 6371.0, ref.alt_km);
    }
}

double worst_horizontal_km_seen()
{
    return worst_horizontal_km;
}
double worst_vertical_km_seen()
{
    return worst_vertical_km;
}

/* Latitude, longitude and heading within their ranges, the heading node's
 * other angles 0, the data-state indicator 0 or 1. */
void check_ranges(int frame)
{
    if (const TVS_NODE *earth = scene_nodes[EARTH])
        if (!(std::fabs(earth->P) <= 90.0) || !(std::fabs(earth->Y) <= 180.0))
            fail("frame %d: EARTH latitude %g, longitude %g out of range", frame, earth->P,
                 earth->Y);
    if (const TVS_NODE *dir = scene_nodes[EARTH_DIR])
        if (!(std::fabs(dir->R) <= 180.0) || dir->P != 0.0 || dir->Y != 0.0)
            fail("frame %d: EARTH_DIR heading %g (P %g, Y %g) out of range", frame, dir->R, dir->P,
                 dir->Y);
    if (const TVS_NODE *state = scene_nodes[ISS_STATE])
        if (state->x != 0.0 && state->x != 1.0)
            fail("frame %d: ISS_STATE x is %g", frame, state->x);
}

/* Whether this frame read the name, by the telemetry's own record. */
bool was_read(const char *name)
{
    for (const std::string &n : ks::reads())
        if (n == name)
            return true;
    return false;
}

/* The six state values the telemetry serves now (unreadable ones 0). */
void served_values(double pos[3], double vel[3])
{
    for (int i = 0; i < 3; ++i) {
        pos[i] = vel[i] = 0.0;
        ks::channel()->TAVRI_GetKeshISPVal(ks::POSITION[i], &pos[i]);
        ks::channel()->TAVRI_GetKeshISPVal(ks::VELOCITY[i], &vel[i]);
    }
}

/* The display after a frame, against what the harness knows of the sample
 * the plug-in follows.
 * - A take-up (the position and the attitude read): of a good sample, its
 *   position is shown.  With no warning logged it starts to be followed.
 * - A stale run (TVF_ExecuteCore twice) while a good sample is followed: the
 *   circular orbit carried on from it by the host time elapsed since its
 *   take-up is shown.
 * - A stale run while another sample is followed, no warning logged since
 *   its take-up, within a step short against its own time scale (a
 *   thousandth of sqrt(r^3/mu) and of r/v): the sample carried along its
 *   velocity under gravity, r + v dt - mu r dt^2 / (2 r^3), is shown.  A
 *   sample whose elements are no orbit shows something else, or (its
 *   propagation not finite) nothing: it must have been rejected, with its
 *   warning.  So no node moves further than one frame of a finite orbit
 *   can move it, unless a warning has been logged. */
void check_followed_sample(Script &s, int frame, std::int64_t cores, std::int64_t notices,
                           std::int64_t warnings)
{
    Followed &f = s.followed;
    if (warnings > 0)
        f.warned = true;
    if (was_read(ks::J2000_QUAT[0]) && was_read(ks::POSITION[0])) {
        if (served_state.good) {
            double pos[3], vel[3];
            served_values(pos, vel);
            check_ground_against_erfa(s, frame, pos, "a good sample taken up", 0.0);
        }
        f = Followed{};
        f.active = warnings == 0;
        f.good = served_state.good;
        f.phase_time = served_state.phase_time;
        f.taken_at = s.now;
        served_values(f.pos, f.vel);
        return;
    }
    if (cores != 2 || !f.active)
        return;
    /* The ground nodes of this scene, each sending its notice when written. */
    const std::int64_t ground_nodes = (scene_nodes[EARTH] != nullptr) +
                                      (scene_nodes[EARTH_DIR] != nullptr) +
                                      (scene_nodes[HORIZON] != nullptr);
    const double dt = s.now - f.taken_at;
    if (f.good) {
        if (notices < ground_nodes)
            fail("frame %d: the good orbit propagated, and no ground node written", frame);
        const ks::Sample at = vendra_test::iss_sample(ft::orbit_rate() * (f.phase_time + dt), 0.0);
        check_ground_against_erfa(s, frame, at.pos, "the good orbit propagated", 0.0);
        return;
    }
    if (f.warned)
        return;
    const double r = magnitude(f.pos), v = magnitude(f.vel);
    const double time_scale = std::fmin(std::sqrt(r * r * r / MU), v > 0.0 ? r / v : INFINITY);
    if (!(r >= NEAR_EARTH_MIN && r <= NEAR_EARTH_MAX) || !(dt <= 1e-3 * time_scale))
        return;
    if (notices < ground_nodes)
        fail("frame %d: %.6g s after a sample was taken up without a warning, its orbit gives "
             "no position to show",
             frame, dt);
    double at[3];
    for (int i = 0; i < 3; ++i)
        at[i] = f.pos[i] + f.vel[i] * dt - MU * f.pos[i] / (r * r * r) * dt * dt / 2.0;
    /* A sample is taken up when its orbit gives it back within
     * MAX_POSITION_DIFF, 1 km, on each axis: its orbit may run that far
     * from it. */
    check_ground_against_erfa(s, frame, at, "a sample taken up, carried a short step",
                              std::sqrt(3.0));
}

/* The scene after a frame, for the comparison of two runs. */
void record_scene()
{
    if (run_record == nullptr)
        return;
    for (const TVS_NODE *n : scene_nodes) {
        const NodeFields f = fields_of(n);
        const std::int32_t attrib = n != nullptr ? n->attrib : 0;
        append_bytes(run_record->scene, &f, sizeof f);
        append_bytes(run_record->scene, &attrib, sizeof attrib);
    }
    const tavri_host::Counters &c = tavri_host::counters();
    append_bytes(run_record->scene, &c, sizeof c);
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
    warnings_logged = 0;
    ks::clear_reads();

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
    check_ranges(s.frames);
    check_followed_sample(s, s.frames, cores, after.modified_calls - before.modified_calls,
                          warnings_logged);
    record_scene();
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
    served_state = {true, s.now};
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
    ks::record_reads(true);
    telemetry_changed = true;
    served_state = ServedState{};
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
    s.epoch_unix = EPOCH_2000 + epoch % CENTURY_S;
    fuzz_clock::set_epoch(s.epoch_unix);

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

/* The first place where two records of one input differ, for the report. */
std::size_t first_difference(const std::string &a, const std::string &b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool tracing = std::getenv("TAVRI_FUZZ_TRACE") != nullptr;
    static RunRecord first, second;
    std::vector<SlowFrame> slow;
    for (int run = 1; run <= SLOW_FRAME_RUNS; ++run) {
        if (run > 2)
            ++inputs_run_again;
        RunRecord *record = run == 1 ? &first : run == 2 ? &second : nullptr;
        if (record != nullptr)
            record->scene.clear(), record->log.clear();
        run_record = record;
        const Script s = run_script(data, size);
        run_record = nullptr;
        slow = slow_again(slow, s.slow, run == 1);
        if (run == 2) {
            /* The same input twice: the same scene after every frame and
             * the same log, bit for bit. */
            if (first.scene != second.scene)
                fail("two runs of the input differ in the scene, at byte %zu of %zu",
                     first_difference(first.scene, second.scene), first.scene.size());
            if (first.log != second.log)
                fail("two runs of the input differ in the log, at byte %zu of %zu",
                     first_difference(first.log, second.log), first.log.size());
        }
        if (run >= 2 && slow.empty()) {
            if (tracing)
                trace(s);
            return 0;
        }
    }
    fail("frame %d took %.3f s of CPU time or more in each of %d runs", slow.front().frame,
         slow.front().cpu, SLOW_FRAME_RUNS);
}
