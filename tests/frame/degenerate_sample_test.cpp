// Degenerate telemetry: finite samples whose orbit cannot be formed (zero,
// tiny, denormal or overflowing velocity, a zero position, a velocity a
// billion times too small: finite elements of no orbit), a velocity three
// times too large (a real, hyperbolic orbit), time tags that are not finite, and overflowing
// attitude quaternions and Sun vectors; each while initializing, after a fresh run and after stale
// runs.  No node field ever becomes non-finite; a sample whose elements are not finite or do not
// give it back is rejected with its warning (or, while initializing, counts as unreadable); a tag
// that is not finite counts as unreadable; and the next good sample is taken up as usual, the Earth
// and horizon nodes following an independent ground position from ERFA.
#include "frame_cycle_fixture.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "erfa_ground_position.h"
#include "test_utc_clock.h"

namespace
{

constexpr std::int64_t EPOCH_UNIX = 1710936000; // 2024-03-20T12:00:00Z
constexpr double RAD_TO_DEG = 180.0 / M_PI;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_D = std::numeric_limits<double>::quiet_NaN();

const std::string DEGENERATE = "Degenerate ISS position or velocity sample rejected\n";
const std::string NO_POS_VEL = "Ack Unable to get Position and / or Velocity. \n";
const std::string NO_TAG = "Unable to get ISS Time Tag from the KESH plugin \n";
const std::string IGNORING = "Ack.  Ignoring ISP Data set... May have arrived late? (";
const std::string CURRENT = "Current Data Detected!\n";

/* What a spoiled sample does to the cycle. */
enum class Kind {
    Orbit, /* finite, but its elements are no orbit: rejected, or unreadable while initializing */
    WrongOrbit, /* a real orbit far from the station's: taken up, then screened against */
    Tag,        /* the time tag is not finite: an unreadable tag */
    Attitude,   /* finite, overflowing: the attitude fields that come out not finite stay */
};

struct Degenerate {
    const char *name;
    Kind kind;
    bool far; /* the position lies far from the orbit: after stale runs the screening rejects it */
    void (*spoil)(ks::Sample &);
};

void scale(double v[3], double f)
{
    for (int i = 0; i < 3; ++i)
        v[i] *= f;
}
void set3(double v[3], double x, double y, double z)
{
    v[0] = x, v[1] = y, v[2] = z;
}
void set4(double q[4], double a, double b, double c, double d)
{
    q[0] = a, q[1] = b, q[2] = c, q[3] = d;
}

const Degenerate CASES[] = {
    {"ZeroVelocity", Kind::Orbit, false, [](ks::Sample &s) { set3(s.vel, 0.0, 0.0, 0.0); }},
    {"TinyVelocity", Kind::Orbit, false, [](ks::Sample &s) { scale(s.vel, 1e-300); }},
    // About 7.7e-309 m/s per component: below DBL_MIN, denormal.
    {"DenormalVelocity", Kind::Orbit, false, [](ks::Sample &s) { scale(s.vel, 1e-312); }},
    {"DenormalMinVelocity", Kind::Orbit, false,
     [](ks::Sample &s) { set3(s.vel, DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_TRUE_MIN); }},
    {"OverflowingVelocityX", Kind::Orbit, false, [](ks::Sample &s) { s.vel[0] = 1e308; }},
    {"OverflowingVelocity", Kind::Orbit, false,
     [](ks::Sample &s) { set3(s.vel, 1e308, -1e308, 1e308); }},
    {"MaxVelocityZ", Kind::Orbit, false, [](ks::Sample &s) { s.vel[2] = -DBL_MAX; }},
    {"ZeroPosition", Kind::Orbit, true, [](ks::Sample &s) { set3(s.pos, 0.0, 0.0, 0.0); }},
    {"BillionTimesSlowVelocity", Kind::Orbit, false, [](ks::Sample &s) { scale(s.vel, 1e-9); }},
    {"ThreeTimesFastVelocity", Kind::WrongOrbit, false, [](ks::Sample &s) { scale(s.vel, 3.0); }},
    {"CoarseTagNan", Kind::Tag, false, [](ks::Sample &s) { s.coarse_time_tag = NAN_D; }},
    {"CoarseTagPlusInf", Kind::Tag, false, [](ks::Sample &s) { s.coarse_time_tag = INF; }},
    {"CoarseTagMinusInf", Kind::Tag, false, [](ks::Sample &s) { s.coarse_time_tag = -INF; }},
    {"FineTagNan", Kind::Tag, false, [](ks::Sample &s) { s.fine_time_tag = NAN_D; }},
    {"FineTagPlusInf", Kind::Tag, false, [](ks::Sample &s) { s.fine_time_tag = INF; }},
    {"FineTagMinusInf", Kind::Tag, false, [](ks::Sample &s) { s.fine_time_tag = -INF; }},
    {"TagSumOverflows", Kind::Tag, false,
     [](ks::Sample &s) { s.coarse_time_tag = s.fine_time_tag = DBL_MAX; }},
    {"LvlhQuaternionOverflows", Kind::Attitude, false,
     [](ks::Sample &s) { set4(s.lvlh_quat, 1e308, 1e308, -1e308, 1e308); }},
    {"LvlhQuaternionComponentOverflows", Kind::Attitude, false,
     [](ks::Sample &s) { s.lvlh_quat[3] = 1e200; }},
    {"J2000QuaternionOverflows", Kind::Attitude, false,
     [](ks::Sample &s) { set4(s.j2000_quat, -1e308, 1e308, 1e308, 1e308); }},
    {"J2000QuaternionComponentOverflows", Kind::Attitude, false,
     [](ks::Sample &s) { s.j2000_quat[1] = DBL_MAX; }},
    {"SunVectorOverflows", Kind::Attitude, false,
     [](ks::Sample &s) { set3(s.solar_los, 1e308, 1e308, -1e308); }},
    {"SunVectorComponentOverflows", Kind::Attitude, false,
     [](ks::Sample &s) { s.solar_los[1] = DBL_MAX; }},
};

enum class Phase { Initialization, AfterFresh, AfterStale };

struct Param {
    Degenerate c;
    Phase phase;
};
void PrintTo(const Param &p, std::ostream *os)
{
    *os << p.c.name;
}

std::vector<Param> params()
{
    std::vector<Param> out;
    for (Phase phase : {Phase::Initialization, Phase::AfterFresh, Phase::AfterStale})
        for (const Degenerate &c : CASES)
            out.push_back({c, phase});
    return out;
}

/* The attitude a good sample shows: a turn of angle_deg about z for both
 * quaternions, the J2000 one turned 10 degrees further, and the Sun in the
 * x-y plane at angle_deg from x.  quat2euler gives a yaw of the turn angle
 * itself for a turn about z (q = (cos a/2, 0, 0, sin a/2): C12 = sin a,
 * C11 = cos a, C13 = 0); the Sun's 2-3-1 yaw is asin(n_y) = angle_deg and
 * its pitch atan2(-n_z, n_x) = 0. */
void set_attitude(ks::Sample &s, double angle_deg)
{
    const double h = 0.5 * angle_deg / RAD_TO_DEG, hj = 0.5 * (angle_deg + 10.0) / RAD_TO_DEG;
    set4(s.lvlh_quat, std::cos(h), 0.0, 0.0, std::sin(h));
    set4(s.j2000_quat, std::cos(hj), 0.0, 0.0, std::sin(hj));
    set3(s.solar_los, std::cos(2 * h), std::sin(2 * h), 0.0);
}

/* The attitude angles before and after the spoiled sample, degrees. */
constexpr double ANGLE_BEFORE = 30.0, ANGLE_SPOILED = 50.0, ANGLE_AFTER = 70.0;

/* The fields the plug-in writes, of every node. */
struct Fields {
    double x, y, z, P, Y, R;
    bool operator==(const Fields &) const = default;
};
Fields fields(const char *name)
{
    const TVS_NODE *n = tavri_host::node(name);
    return {n->x, n->y, n->z, n->P, n->Y, n->R};
}

class DegenerateSampleTest : public FrameCycleTest, public ::testing::WithParamInterface<Param>
{
  protected:
    static ks::Sample good(double t, double tag, double angle_deg)
    {
        auto s = vendra_test::iss_sample(rate() * t, tag);
        set_attitude(s, angle_deg);
        return s;
    }
    static void serve_good(double t, double tag, double angle_deg = ANGLE_BEFORE)
    {
        ks::set_sample(good(t, tag, angle_deg));
    }
    /* The spoiled sample of this case at host time t, tag as given unless
     * the case spoils it; its attitude (unless spoiled) differs from the
     * one shown before, so that an attitude update would show. */
    static void serve_spoiled(double t, double tag)
    {
        auto s = good(t, tag, ANGLE_SPOILED);
        GetParam().c.spoil(s);
        ks::set_sample(s);
    }

    /* Runs a frame at t and checks that no field of any node is not finite. */
    long checked_frame(double t)
    {
        const long cores = frame(t);
        for (const char *name : vendra_test::NODE_NAMES) {
            const Fields f = fields(name);
            for (double v : {f.x, f.y, f.z, f.P, f.Y, f.R})
                EXPECT_TRUE(std::isfinite(v)) << name << " at host time " << t;
        }
        return cores;
    }

    static int count_prefix(const std::string &prefix)
    {
        int n = 0;
        for (const auto &text : vendra_test::log_texts())
            n += text.rfind(prefix, 0) == 0;
        return n;
    }
    static std::vector<std::string> warnings()
    {
        return vendra_test::log_texts(tavri_host::Level::warning);
    }
    /* Notices of nodes other than ISS_INERTIAL_POS (which the reader moves
     * for any sample it reads). */
    static int display_notices()
    {
        int n = 0;
        for (const auto &notice : tavri_host::notices())
            n += notice.node != TVF_GetNodeID("ISS_INERTIAL_POS");
        return n;
    }

    /* EARTH and HORIZON against ERFA's ground position of the orbit at t
     * (tolerances as in the ground-track test: the plug-in's degree factor
     * and one-term nutation, single precision). */
    void expect_ground_follows_erfa(double t)
    {
        const auto truth = vendra_test::iss_sample(rate() * t, 0.0);
        const auto ref = erfa_reference::ground_position(EPOCH_UNIX + t, truth.pos);
        EXPECT_LT(std::fabs(erfa_reference::longitude_difference(node("EARTH")->Y, ref.lon_deg)),
                  0.002)
            << "at host time " << t;
        EXPECT_LT(std::fabs(node("EARTH")->P - ref.lat_deg), 0.001) << "at host time " << t;
        EXPECT_LT(std::fabs(node("HORIZON")->z - 6371.0 - ref.alt_km), 0.002)
            << "at host time " << t;
    }
    /* The attitude nodes show a good sample's attitude of angle_deg (the
     * plug-in's degree factor 57.2957795 is 1.4e-7 relative off 180/pi). */
    void expect_attitude(double angle_deg)
    {
        EXPECT_NEAR(node("ISS_INERTIAL_ATT")->Y, angle_deg, 1e-4);
        EXPECT_NEAR(node("ISS_INERTIAL_ATT")->P, 0.0, 1e-9);
        EXPECT_NEAR(node("J2000_ATT")->Y, angle_deg + 10.0, 1e-4);
        EXPECT_NEAR(node("SOLAR_LOS_ATT")->Y, angle_deg, 1e-4);
        EXPECT_NEAR(node("SOLAR_LOS_ATT")->P, 0.0, 1e-9);
    }

    /* Connects with -debug_state, the inertial-position node on, and the
     * UTC clock following the host clock. */
    void start()
    {
        test_utc_clock::follow_host_clock(EPOCH_UNIX);
        load_and_connect({"-debug_state"});
        TVV_double_on = 1;
    }
    /* Waits on tag 100 at 1 and 2, initializes on tag 101 at 3. */
    void initialize()
    {
        serve_good(1.0, 100.0);
        checked_frame(1.0);
        checked_frame(2.0);
        serve_good(3.0, 101.0);
        checked_frame(3.0);
        ASSERT_EQ(node("ISS_STATE")->x, 0.0);
        expect_ground_follows_erfa(3.0);
        expect_attitude(ANGLE_BEFORE);
    }

    /* A spoiled sample on a fresh run at t: rejected without output, the
     * orbit brought to t once, the tag recorded. */
    void expect_rejected_fresh(double t, double tag, bool after_stale_runs)
    {
        const Degenerate &c = GetParam().c;
        const Fields earth = fields("EARTH"), dir = fields("EARTH_DIR"), hor = fields("HORIZON");
        const Fields att = fields("ISS_INERTIAL_ATT"), j2 = fields("J2000_ATT"),
                     sun = fields("SOLAR_LOS_ATT");
        const int state_flag = node("ISS_STATE")->attrib & 4;
        serve_spoiled(t, tag);
        tavri_host::clear_log();
        tavri_host::clear_notices();
        EXPECT_EQ(checked_frame(t), 1);
        EXPECT_EQ(count(CURRENT), 1);
        EXPECT_EQ(node("ISS_STATE")->x, 0.0) << "a fresh sample was read";
        EXPECT_EQ(node("ISS_STATE")->attrib & 4, state_flag);
        EXPECT_EQ(display_notices(), 0) << "no node written";
        EXPECT_EQ(fields("EARTH"), earth);
        EXPECT_EQ(fields("EARTH_DIR"), dir);
        EXPECT_EQ(fields("HORIZON"), hor);
        EXPECT_EQ(fields("ISS_INERTIAL_ATT"), att) << "the attitude is not updated";
        EXPECT_EQ(fields("J2000_ATT"), j2);
        EXPECT_EQ(fields("SOLAR_LOS_ATT"), sun);
        EXPECT_EQ(count_prefix("In get_estimated_position dt is "), 1)
            << "the orbit is carried to this run once";
        // From the run before, 1 s earlier, whether screened or not.
        EXPECT_EQ(count("In get_estimated_position dt is 1.000000\n"), 1);
        if (c.far && after_stale_runs) {
            // The screening rejects it before its elements are formed.
            EXPECT_EQ(warnings(), std::vector<std::string>{});
            EXPECT_EQ(count(IGNORING + "1 of 50) \n"), 1);
        } else {
            EXPECT_EQ(warnings(), std::vector<std::string>{DEGENERATE});
            EXPECT_EQ(count_prefix(IGNORING), 0) << "the mismatch count is not touched";
            EXPECT_EQ(count_prefix("ESTIMATED Pos X"), after_stale_runs ? 1 : 0)
                << "screened only after stale runs";
        }
        for (const auto &e : tavri_host::log_entries()) {
            if (e.level == tavri_host::Level::warning) {
                EXPECT_EQ(e.file, "tavri_vendra");
            }
        }
    }

    /* Stale runs from t0 on, propagated from t0 (the tag of t0 recorded). */
    void expect_stale_runs_from(double t0)
    {
        tavri_host::clear_log();
        EXPECT_EQ(checked_frame(t0 + 0.25), 2) << "stale";
        EXPECT_EQ(count("In get_estimated_position dt is 0.250000\n"), 1)
            << "propagation goes on from the rejecting run";
        EXPECT_EQ(node("ISS_STATE")->x, 1.0);
        expect_ground_follows_erfa(t0 + 0.25);
        EXPECT_EQ(checked_frame(t0 + 0.5), 2);
        expect_ground_follows_erfa(t0 + 0.5);
    }

    /* A sample 5 km off on x at t: the first rejection in a row, (1 of 50). */
    void expect_far_sample_counts_from_one(double t, double tag)
    {
        auto s = good(t, tag, ANGLE_BEFORE);
        s.pos[0] += 5000.0;
        ks::set_sample(s);
        tavri_host::clear_log();
        checked_frame(t);
        EXPECT_EQ(count(IGNORING + "1 of 50) \n"), 1) << "the mismatch count starts from 0";
        checked_frame(t + 0.5);
    }

    /* A good sample at t (after stale runs, so screened) is taken up. */
    void expect_good_taken_up(double t, double tag, double stale_since)
    {
        serve_good(t, tag, ANGLE_AFTER);
        tavri_host::clear_log();
        tavri_host::clear_notices();
        EXPECT_EQ(checked_frame(t), 1);
        EXPECT_EQ(count_prefix(IGNORING), 0);
        EXPECT_EQ(warnings(), std::vector<std::string>{});
        char passed[96];
        std::snprintf(passed, sizeof passed, "%lf time has passed since we last had valid data\n",
                      t - stale_since);
        EXPECT_EQ(count(passed), 1) << "screened, the stale stretch begun at " << stale_since;
        EXPECT_EQ(display_notices(), 6);
        EXPECT_EQ(node("ISS_STATE")->x, 0.0);
        EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
        expect_ground_follows_erfa(t);
        expect_attitude(ANGLE_AFTER);
        EXPECT_EQ(checked_frame(t + 0.5), 2);
        expect_ground_follows_erfa(t + 0.5);
    }

    /* Good samples once a second from t, a stale run between, until one is
     * taken up; then the display follows the orbit again.  Returns the
     * number rejected first (at most 50 in a row are). */
    int take_up_good_samples(double t, double tag)
    {
        int rejected = 0;
        for (; rejected <= 50; ++rejected, t += 1.0, tag += 1.0) {
            serve_good(t, tag, ANGLE_AFTER);
            tavri_host::clear_log();
            checked_frame(t);
            if (count_prefix(IGNORING) == 0)
                break;
            EXPECT_EQ(count(IGNORING + std::to_string(rejected + 1) + " of 50) \n"), 1);
            checked_frame(t + 0.5);
        }
        EXPECT_EQ(count_prefix(IGNORING), 0) << "taken up at the latest as the 51st";
        expect_ground_follows_erfa(t);
        expect_attitude(ANGLE_AFTER);
        checked_frame(t + 0.5);
        expect_ground_follows_erfa(t + 0.5);
        return rejected;
    }
    /* A velocity three times the circular one is a hyperbolic orbit, left
     * at some 15 km a second: the good samples after it lie far from the
     * propagated orbit, so 50 are rejected and the 51st is forced in, as
     * any run of disagreeing samples. */
    void expect_wrong_orbit_recovers(double t, double tag)
    {
        EXPECT_EQ(take_up_good_samples(t, tag), 50);
        EXPECT_EQ(count("Ack.  Forcing Integration of ISP dataset since max consecutive "
                        "mismatches reached (50). \n"),
                  1);
    }
};

} // namespace

TEST_P(DegenerateSampleTest, NoNodeIsEverNotFiniteAndTheNextGoodSampleIsTakenUp)
{
    const Degenerate &c = GetParam().c;
    start();
    switch (GetParam().phase) {
    case Phase::Initialization: {
        // A spoiled tag fails from the first run on; every other case waits
        // on a good tag first and meets its spoiled sample when initializing.
        if (c.kind == Kind::Tag)
            serve_spoiled(1.0, 100.0);
        else
            serve_good(1.0, 100.0);
        checked_frame(1.0);
        for (double t : {2.0, 3.0}) {
            serve_spoiled(t, 101.0);
            tavri_host::clear_log();
            tavri_host::clear_notices();
            const bool fails = c.kind == Kind::Orbit || c.kind == Kind::Tag;
            EXPECT_EQ(checked_frame(t), fails || t == 2.0 ? 1 : 2) << t;
            if (c.kind == Kind::Orbit) {
                EXPECT_EQ(warnings(), std::vector<std::string>{DEGENERATE});
                EXPECT_EQ(count(NO_POS_VEL), 1);
                EXPECT_EQ(count("Initializing Orbital State \n"), 1) << "tried again each run";
                EXPECT_EQ(count(CURRENT), 0);
                EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
                EXPECT_EQ(display_notices(), 0);
            } else if (c.kind == Kind::Tag) {
                EXPECT_EQ(warnings(), std::vector<std::string>{NO_TAG}) << "no per-name warning";
                EXPECT_EQ(count_prefix("Initialized is 0"), 0) << "the run ends at the tag";
                EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
                EXPECT_EQ(display_notices(), 0);
            } else {
                // Initialized on the first (fresh) run, stale on the second.
                EXPECT_EQ(warnings(), std::vector<std::string>{});
                EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
                if (t == 2.0 && c.kind == Kind::Attitude) {
                    EXPECT_EQ(display_notices(), 6);
                    expect_ground_follows_erfa(t);
                }
            }
        }
        if (c.kind == Kind::Tag) {
            // The first good tag is only stored: a spoiled one never was.
            serve_good(4.0, 100.0);
            tavri_host::clear_log();
            checked_frame(4.0);
            EXPECT_EQ(count("waiting for valid data to initialize Orbital State ...\n"), 1);
            EXPECT_EQ(count_prefix("Initialized is 0... LastISSTimeTag is 0.000000 "), 1);
            serve_good(5.0, 101.0);
            tavri_host::clear_log();
            EXPECT_EQ(checked_frame(5.0), 1);
            EXPECT_EQ(count("Initializing Orbital State \n"), 1);
            expect_ground_follows_erfa(5.0);
            expect_attitude(ANGLE_BEFORE);
            EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
            checked_frame(5.5);
            expect_far_sample_counts_from_one(6.0, 102.0);
            expect_good_taken_up(7.0, 103.0, 5.0);
        } else if (c.kind == Kind::Orbit) {
            // The same sample mended: initialized from it.
            serve_good(4.0, 101.0, ANGLE_AFTER);
            tavri_host::clear_log();
            EXPECT_EQ(checked_frame(4.0), 1);
            EXPECT_EQ(count("Initializing Orbital State \n"), 1);
            EXPECT_EQ(warnings(), std::vector<std::string>{});
            EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
            EXPECT_EQ(node("ISS_STATE")->x, 0.0);
            expect_ground_follows_erfa(4.0);
            expect_attitude(ANGLE_AFTER);
            checked_frame(4.5);
            expect_ground_follows_erfa(4.5);
            expect_far_sample_counts_from_one(5.0, 102.0);
            expect_good_taken_up(6.0, 103.0, 4.0);
        } else if (c.kind == Kind::Attitude) {
            expect_ground_follows_erfa(3.0);
            expect_far_sample_counts_from_one(4.0, 102.0);
            expect_good_taken_up(5.0, 103.0, 2.0);
        } else {
            expect_wrong_orbit_recovers(4.0, 102.0);
        }
        break;
    }
    case Phase::AfterFresh:
        initialize(); // fresh at 3
        if (c.kind == Kind::Orbit) {
            expect_rejected_fresh(4.0, 102.0, false);
            expect_stale_runs_from(4.0);
            expect_far_sample_counts_from_one(5.0, 103.0);
            expect_good_taken_up(6.0, 104.0, 4.0);
        } else if (c.kind == Kind::Tag) {
            serve_spoiled(4.0, 102.0);
            for (double t : {4.0, 4.25, 4.5}) {
                tavri_host::clear_log();
                tavri_host::clear_notices();
                EXPECT_EQ(checked_frame(t), 1);
                EXPECT_EQ(warnings(), std::vector<std::string>{NO_TAG});
                EXPECT_EQ(count_prefix("elapsedtime is"), 0);
                EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
                EXPECT_EQ(display_notices(), 0);
            }
            // prev_time stayed at 3: the good sample at 5 is fresh and
            // unscreened, the one before it having been fresh too.
            serve_good(5.0, 102.0, ANGLE_AFTER);
            tavri_host::clear_log();
            EXPECT_EQ(checked_frame(5.0), 1);
            EXPECT_EQ(count_prefix("ESTIMATED Pos X"), 0);
            EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
            expect_ground_follows_erfa(5.0);
            expect_attitude(ANGLE_AFTER);
            checked_frame(5.5);
            expect_far_sample_counts_from_one(6.0, 103.0);
            expect_good_taken_up(7.0, 104.0, 5.0);
        } else if (c.kind == Kind::Attitude) {
            serve_spoiled(4.0, 102.0);
            tavri_host::clear_log();
            EXPECT_EQ(checked_frame(4.0), 1);
            EXPECT_EQ(warnings(), std::vector<std::string>{});
            expect_ground_follows_erfa(4.0);
            expect_stale_runs_from(4.0);
            expect_far_sample_counts_from_one(5.0, 103.0);
            expect_good_taken_up(6.0, 104.0, 4.0);
        } else {
            serve_spoiled(4.0, 102.0);
            tavri_host::clear_log();
            EXPECT_EQ(checked_frame(4.0), 1);
            EXPECT_EQ(warnings(), std::vector<std::string>{}) << "finite elements: taken up";
            for (int f = 1; f <= 30; ++f)
                checked_frame(4.0 + f / 60.0);
            expect_wrong_orbit_recovers(5.0, 103.0);
        }
        break;
    case Phase::AfterStale:
        initialize();
        checked_frame(3.5);
        checked_frame(4.0); // stale since 3
        if (c.kind == Kind::Orbit) {
            expect_rejected_fresh(5.0, 102.0, true);
            expect_stale_runs_from(5.0);
            if (!c.far) {
                expect_far_sample_counts_from_one(6.0, 103.0);
            } else {
                checked_frame(6.0);
                checked_frame(6.5);
            }
            // The rejections left StaleTime: the stale stretch began at 3.
            expect_good_taken_up(7.0, 104.0, 3.0);
        } else if (c.kind == Kind::Tag) {
            serve_spoiled(5.0, 102.0);
            for (double t : {5.0, 5.25}) {
                tavri_host::clear_log();
                EXPECT_EQ(checked_frame(t), 1);
                EXPECT_EQ(warnings(), std::vector<std::string>{NO_TAG});
                EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
            }
            // The good sample at 6 is screened against the orbit carried
            // from 4, the last completed run.
            serve_good(6.0, 102.0, ANGLE_AFTER);
            tavri_host::clear_log();
            EXPECT_EQ(checked_frame(6.0), 1);
            EXPECT_EQ(count("In get_estimated_position dt is 2.000000\n"), 1);
            EXPECT_EQ(count_prefix(IGNORING), 0);
            EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
            expect_ground_follows_erfa(6.0);
            expect_attitude(ANGLE_AFTER);
            checked_frame(6.5);
            expect_far_sample_counts_from_one(7.0, 103.0);
            expect_good_taken_up(8.0, 104.0, 6.0);
        } else if (c.kind == Kind::Attitude) {
            serve_spoiled(5.0, 102.0);
            tavri_host::clear_log();
            EXPECT_EQ(checked_frame(5.0), 1);
            EXPECT_EQ(warnings(), std::vector<std::string>{});
            expect_ground_follows_erfa(5.0);
            expect_stale_runs_from(5.0);
            expect_far_sample_counts_from_one(6.0, 103.0);
            expect_good_taken_up(7.0, 104.0, 5.0);
        } else {
            serve_spoiled(5.0, 102.0);
            checked_frame(5.0);
            for (int f = 1; f <= 30; ++f)
                checked_frame(5.0 + f / 60.0);
            expect_wrong_orbit_recovers(6.0, 103.0);
        }
        break;
    }
}

namespace
{
std::string param_name(const ::testing::TestParamInfo<Param> &info)
{
    static const char *const phases[] = {"AtInitialization", "AfterFresh", "AfterStale"};
    return std::string(info.param.c.name) + phases[static_cast<int>(info.param.phase)];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, DegenerateSampleTest, ::testing::ValuesIn(params()), param_name);

// Zero velocity for 20 s of 60 Hz frames after good telemetry: every sample
// is rejected, the display follows the kept orbit throughout (no frame of
// not-a-number), and the first good sample afterwards is taken up.
TEST_F(FrameCycleTest, TwentySecondsOfZeroVelocityNeverReachTheDisplay)
{
    test_utc_clock::follow_host_clock(EPOCH_UNIX);
    load_and_connect();
    initialize_at(1.0);
    double t = 3.0, tag = 102.0;
    int rejected = 0;
    for (int k = 0; k < 20; ++k, tag += 1.0) {
        auto s = vendra_test::iss_sample(rate() * (3.0 + k + 1.0 / 60.0), tag);
        set3(s.vel, 0.0, 0.0, 0.0);
        ks::set_sample(s);
        for (int f = 1; f <= 60; ++f) {
            t = 3.0 + k + f / 60.0;
            tavri_host::clear_log();
            frame(t);
            rejected += count(DEGENERATE);
            for (const char *name : vendra_test::NODE_NAMES) {
                const Fields fl = fields(name);
                for (double v : {fl.x, fl.y, fl.z, fl.P, fl.Y, fl.R})
                    ASSERT_TRUE(std::isfinite(v)) << name << " at " << t;
            }
            const auto truth = vendra_test::iss_sample(rate() * t, 0.0);
            const auto ref = erfa_reference::ground_position(EPOCH_UNIX + t, truth.pos);
            ASSERT_LT(std::fabs(node("EARTH")->P - ref.lat_deg), 0.001) << t;
            ASSERT_LT(std::fabs(node("HORIZON")->z - 6371.0 - ref.alt_km), 0.002) << t;
        }
    }
    EXPECT_EQ(rejected, 20) << "one warning per sample";
    sample_at(t + 0.5, tag);
    tavri_host::clear_log();
    frame(t + 0.5);
    EXPECT_EQ(count(DEGENERATE), 0);
    EXPECT_EQ(node("ISS_STATE")->x, 0.0);
    const auto truth = vendra_test::iss_sample(rate() * (t + 0.5), 0.0);
    const auto ref = erfa_reference::ground_position(EPOCH_UNIX + t + 0.5, truth.pos);
    EXPECT_LT(std::fabs(node("EARTH")->P - ref.lat_deg), 0.001);
    EXPECT_LT(std::fabs(erfa_reference::longitude_difference(node("EARTH")->Y, ref.lon_deg)),
              0.002);
}

// A velocity a billion times too small after the heading history is full
// (more than 100 frames): its eccentricity rounds to 1 and its elements do
// not give it back, so it is rejected with its warning.  The display goes
// on following the kept orbit on every frame: the longitude too (a
// propagation that is not finite once showed as a longitude of exactly
// 90), and the heading keeps turning smoothly.
TEST_F(FrameCycleTest, TooSlowVelocityAfterAFullHeadingHistoryKeepsFollowingTheOrbit)
{
    test_utc_clock::follow_host_clock(EPOCH_UNIX);
    load_and_connect();
    initialize_at(1.0);
    double t = 3.0;
    for (int f = 1; f <= 150; ++f) { // 2.5 s of 60 Hz, samples once a second
        t = 3.0 + f / 60.0;
        if (f % 60 == 0)
            sample_at(t, 101.0 + f / 60);
        frame(t);
    }
    ASSERT_NE(node("EARTH_DIR")->R, 0.0) << "the history is full: a smoothed heading is shown";
    auto s = vendra_test::iss_sample(rate() * (t + 1.0 / 60.0), 110.0);
    scale(s.vel, 1e-9);
    ks::set_sample(s);
    tavri_host::clear_log();
    frame(t + 1.0 / 60.0);
    EXPECT_EQ(count(DEGENERATE), 1);
    double heading = node("EARTH_DIR")->R;
    for (int f = 2; f <= 120; ++f) {
        const double at = t + f / 60.0;
        frame(at);
        const auto truth = vendra_test::iss_sample(rate() * at, 0.0);
        const auto ref = erfa_reference::ground_position(EPOCH_UNIX + at, truth.pos);
        ASSERT_LT(std::fabs(erfa_reference::longitude_difference(node("EARTH")->Y, ref.lon_deg)),
                  0.002)
            << at;
        ASSERT_LT(std::fabs(node("EARTH")->P - ref.lat_deg), 0.001) << at;
        ASSERT_LT(std::fabs(node("HORIZON")->z - 6371.0 - ref.alt_km), 0.002) << at;
        // The smoothed heading of a 92-minute orbit turns by far less than
        // a degree in a frame.
        EXPECT_LT(std::fabs(node("EARTH_DIR")->R - heading), 1.0) << at;
        heading = node("EARTH_DIR")->R;
    }
}
