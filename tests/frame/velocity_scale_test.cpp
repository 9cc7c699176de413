// Samples whose velocity is the circular orbit's scaled by a factor from
// 3 down to 1e-300, and one purely radial, each at initialization, after a
// fresh run and after stale runs.  Where the elements made from such a
// sample do not give it back (an eccentricity that rounds to 1, no angular
// momentum), the sample is rejected with its warning and the first good
// sample afterwards is taken up without a single plausibility rejection,
// the display following ERFA's ground position of the true orbit.  Where
// they do (a real orbit, if a wrong one: falling, or hyperbolic), the sample
// is taken up, and the good samples after it are screened against it as
// the plausibility test says: an independent integration of the wrong
// orbit decides that each of them disagrees, so 50 are rejected and the
// 51st is forced in.
#include "frame_cycle_fixture.h"

#include <cmath>
#include <cstdio>

#include "erfa_ground_position.h"
#include "test_utc_clock.h"
#include "two_body_reference.h"

namespace
{

constexpr std::int64_t EPOCH_UNIX = 1710936000; // 2024-03-20T12:00:00Z

const std::string DEGENERATE = "Degenerate ISS position or velocity sample rejected\n";
const std::string NO_POS_VEL = "Ack Unable to get Position and / or Velocity. \n";
const std::string IGNORING = "Ack.  Ignoring ISP Data set... May have arrived late? (";
const std::string FORCING = "Ack.  Forcing Integration of ISP dataset since max consecutive "
                            "mismatches reached (50). \n";

/* What the sample's elements do, decided from the orbit's shape, not from
 * the plug-in: with a velocity scale s the eccentricity is 1 - s^2 (the
 * sample sits at apoapsis of a falling orbit), so the semi-parameter is
 * about 2 r s^2 and a rounding error of the position's size (r times
 * 2e-16) grows by 1/s^2 when the state is formed again.
 * - Gives back: s >= 1e-5 (an error of 14 m at most against the 1 km bound)
 *   and the hyperbolic s = 3;
 * - Does not: s <= 1e-8 (s^2 <= 1e-16 is within the 1e-15 tolerance of an
 *   eccentricity of 1: a parabola of a semi-parameter below a nanometre
 *   cannot hold a point 6800 km out), and the radial velocity (no angular
 *   momentum at all);
 * - Either: 1e-6 and 1e-7 (an error of about 1.4 km and 140 km by the
 *   estimate; the solver's accuracy near apoapsis does better, and both
 *   give the sample back today: whichever the rounding gives, the case
 *   must behave as that outcome says). */
enum class Orbit { real, none, either };

struct Scale {
    const char *name;
    double factor; /* 0: a purely radial velocity of the circular speed */
    Orbit orbit;
};

const Scale SCALES[] = {
    {"Times3", 3.0, Orbit::real},  {"E1", 1e-1, Orbit::real},     {"E2", 1e-2, Orbit::real},
    {"E3", 1e-3, Orbit::real},     {"E4", 1e-4, Orbit::real},     {"E5", 1e-5, Orbit::real},
    {"E6", 1e-6, Orbit::either},   {"E7", 1e-7, Orbit::either},   {"E8", 1e-8, Orbit::none},
    {"E9", 1e-9, Orbit::none},     {"E10", 1e-10, Orbit::none},   {"E12", 1e-12, Orbit::none},
    {"E15", 1e-15, Orbit::none},   {"E20", 1e-20, Orbit::none},   {"E30", 1e-30, Orbit::none},
    {"E50", 1e-50, Orbit::none},   {"E100", 1e-100, Orbit::none}, {"E150", 1e-150, Orbit::none},
    {"E200", 1e-200, Orbit::none}, {"E250", 1e-250, Orbit::none}, {"E300", 1e-300, Orbit::none},
    {"Radial", 0.0, Orbit::none},
};

enum class Phase { AtInitialization, AfterFresh, AfterStale };
const char *const PHASE_NAMES[] = {"AtInitialization", "AfterFresh", "AfterStale"};

struct Param {
    Scale scale;
    Phase phase;
};
void PrintTo(const Param &p, std::ostream *os)
{
    *os << p.scale.name << PHASE_NAMES[static_cast<int>(p.phase)];
}

std::vector<Param> params()
{
    std::vector<Param> out;
    for (Phase phase : {Phase::AtInitialization, Phase::AfterFresh, Phase::AfterStale})
        for (const Scale &s : SCALES)
            out.push_back({s, phase});
    return out;
}

class VelocityScaleTest : public FrameCycleTest, public ::testing::WithParamInterface<Param>
{
  protected:
    static constexpr double MU = 3.986012e14; /* m^3/s^2, the plug-in's gravity */

    void SetUp() override
    {
        FrameCycleTest::SetUp();
        test_utc_clock::follow_host_clock(EPOCH_UNIX);
        load_and_connect({"-debug_state"});
    }

    /* The sample of the circular orbit at t, its velocity spoiled. */
    static ks::Sample spoiled(double t, double tag)
    {
        auto s = vendra_test::iss_sample(rate() * t, tag);
        const double f = GetParam().scale.factor;
        if (f == 0.0) {
            const double r =
                std::sqrt(s.pos[0] * s.pos[0] + s.pos[1] * s.pos[1] + s.pos[2] * s.pos[2]);
            const double v = std::sqrt(MU / r);
            for (int i = 0; i < 3; ++i)
                s.vel[i] = v * s.pos[i] / r;
        } else {
            for (int i = 0; i < 3; ++i)
                s.vel[i] *= f;
        }
        return s;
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

    /* EARTH and HORIZON against ERFA's ground position of the true orbit at
     * t (tolerances as in the ground-track test: the plug-in's degree
     * factor and one-term nutation, single precision). */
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

    /* Serves the spoiled sample at t with tag and runs the frame; returns
     * whether it was rejected as degenerate (its warning logged). */
    bool offer_spoiled(double t, double tag)
    {
        ks::set_sample(spoiled(t, tag));
        tavri_host::clear_log();
        frame(t);
        const int degenerate = count(DEGENERATE);
        EXPECT_LE(degenerate, 1);
        if (degenerate == 1) {
            EXPECT_EQ(warnings(), std::vector<std::string>{DEGENERATE})
                << "nothing else is logged, the check's own conversion neither";
        } else {
            EXPECT_EQ(warnings(), std::vector<std::string>{}) << "a real orbit is taken up";
        }
        const Orbit expected = GetParam().scale.orbit;
        if (expected == Orbit::real) {
            EXPECT_EQ(degenerate, 0) << "its elements give the sample back";
        } else if (expected == Orbit::none) {
            EXPECT_EQ(degenerate, 1) << "its elements do not give the sample back";
        }
        return degenerate == 1;
    }

    /* Good samples once a second from t (tag from tag), with stale runs at
     * every half second between, for n seconds: none is rejected, and the
     * display follows the true orbit. */
    void expect_good_samples_taken_up(double t, double tag, int n)
    {
        for (int k = 0; k < n; ++k, t += 1.0, tag += 1.0) {
            sample_at(t, tag);
            tavri_host::clear_log();
            EXPECT_EQ(frame(t), 1) << "fresh at " << t;
            EXPECT_EQ(count_prefix(IGNORING), 0) << "no plausibility rejection at " << t;
            EXPECT_EQ(warnings(), std::vector<std::string>{}) << t;
            EXPECT_EQ(node("ISS_STATE")->x, 0.0);
            expect_ground_follows_erfa(t);
            EXPECT_EQ(frame(t + 0.5), 2) << "stale at " << t + 0.5;
            expect_ground_follows_erfa(t + 0.5);
        }
    }

    /* The wrong orbit taken up at t_s: the good samples from t on, a second
     * apart with stale runs between, are screened against it.  An
     * independent integration of the spoiled state says how far each lies
     * from it; every one lies more than 1 km off on some axis (with a
     * margin for the plug-in's propagation), so 50 are rejected, counted
     * 1 to 50, and the 51st is forced in; the display then follows the
     * true orbit again. */
    void expect_screened_against_wrong_orbit(double t_s, double t, double tag)
    {
        const auto s = spoiled(t_s, 0.0);
        two_body::State wrong{{s.pos[0], s.pos[1], s.pos[2]}, {s.vel[0], s.vel[1], s.vel[2]}};
        double at = t_s;
        for (int k = 1; k <= 51; ++k, t += 1.0, tag += 1.0) {
            const double step = 1.0 / 256.0; /* a whole number of steps to each sample */
            wrong = two_body::integrate_rk4(MU, wrong, t - at, step);
            at = t;
            const auto good = vendra_test::iss_sample(rate() * t, tag);
            double worst = 0.0;
            for (int i = 0; i < 3; ++i)
                worst = std::fmax(worst, std::fabs(wrong.r[i] - good.pos[i]));
            ASSERT_GT(worst, 1500.0) << "sample " << k << " disagrees with the wrong orbit";
            ks::set_sample(good);
            tavri_host::clear_log();
            frame(t);
            if (k <= 50) {
                EXPECT_EQ(count(IGNORING + std::to_string(k) + " of 50) \n"), 1)
                    << "sample " << k << " at " << t;
            } else {
                EXPECT_EQ(count(FORCING), 1) << "the 51st is forced in";
                EXPECT_EQ(count_prefix(IGNORING), 0);
                expect_ground_follows_erfa(t);
            }
            frame(t + 0.5);
        }
        expect_ground_follows_erfa(t - 0.5);
    }
};

} // namespace

TEST_P(VelocityScaleTest, RejectedWhenItsElementsDoNotGiveItBackElseScreenedAsAnyOrbit)
{
    switch (GetParam().phase) {
    case Phase::AtInitialization: {
        sample_at(1.0, 100.0);
        frame(1.0);
        const bool rejected = offer_spoiled(2.0, 101.0);
        if (rejected) {
            EXPECT_EQ(count(NO_POS_VEL), 1) << "the failed-read path";
            EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
            EXPECT_EQ(count("Current Data Detected!\n"), 0) << "still initializing";
            // The good sample of the same tag initializes.
            sample_at(3.0, 101.0);
            tavri_host::clear_log();
            frame(3.0);
            EXPECT_EQ(count("Initializing Orbital State \n"), 1);
            EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
            expect_ground_follows_erfa(3.0);
            frame(3.5);
            expect_good_samples_taken_up(4.0, 102.0, 4);
        } else {
            EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0) << "initialized from it";
            expect_ground_follows_erfa(2.0); // its position is the true one
            frame(2.5);
            expect_screened_against_wrong_orbit(2.0, 3.0, 102.0);
        }
        break;
    }
    case Phase::AfterFresh: {
        initialize_at(1.0); // fresh at 3
        const bool rejected = offer_spoiled(4.0, 102.0);
        if (rejected) {
            EXPECT_EQ(count_prefix("ESTIMATED Pos X"), 0) << "not screened after a fresh run";
            EXPECT_EQ(count_prefix("In get_estimated_position dt is "), 1)
                << "the kept orbit is carried to this run once";
            frame(4.5);
            expect_ground_follows_erfa(4.5);
            expect_good_samples_taken_up(5.0, 103.0, 4);
        } else {
            frame(4.5);
            expect_screened_against_wrong_orbit(4.0, 5.0, 103.0);
        }
        break;
    }
    case Phase::AfterStale: {
        initialize_at(1.0);
        frame(3.5);
        frame(4.0); // stale since 3
        const bool rejected = offer_spoiled(5.0, 102.0);
        if (rejected) {
            EXPECT_EQ(count_prefix("ESTIMATED Pos X"), 1) << "screened: its position agrees";
            EXPECT_EQ(count_prefix(IGNORING), 0);
            EXPECT_EQ(count_prefix("In get_estimated_position dt is "), 1)
                << "the screening carried the kept orbit; not again";
            frame(5.5);
            expect_ground_follows_erfa(5.5);
            expect_good_samples_taken_up(6.0, 103.0, 4);
        } else {
            frame(5.5);
            expect_screened_against_wrong_orbit(5.0, 6.0, 103.0);
        }
        break;
    }
    }
}

namespace
{
std::string param_name(const ::testing::TestParamInfo<Param> &info)
{
    return std::string(info.param.scale.name) + PHASE_NAMES[static_cast<int>(info.param.phase)];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Scales, VelocityScaleTest, ::testing::ValuesIn(params()), param_name);

// A position a metre from the Earth's centre with the station's velocity: a
// real orbit, if an absurd one, whose elements give the sample back by
// construction (every position they give lies within 1 km of it): it is
// taken up, with no warning, and left to the plausibility test.  (That the
// check itself logs nothing is tested on the check alone, where Kepler's
// equation is made not to converge: state_keeping_test.)
TEST_F(FrameCycleTest, APositionAMetreFromTheCentreIsTakenUp)
{
    test_utc_clock::follow_host_clock(EPOCH_UNIX);
    load_and_connect();
    sample_at(1.0, 100.0);
    frame(1.0);
    auto s = vendra_test::iss_sample(rate() * 2.0, 101.0);
    const double r = std::sqrt(s.pos[0] * s.pos[0] + s.pos[1] * s.pos[1] + s.pos[2] * s.pos[2]);
    for (double &p : s.pos)
        p /= r;
    ks::set_sample(s);
    tavri_host::clear_log();
    frame(2.0);
    EXPECT_EQ(vendra_test::log_texts(tavri_host::Level::warning), std::vector<std::string>{});
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0) << "initialized from it";
    EXPECT_EQ(node("ISS_STATE")->x, 0.0);
}
