// Position and velocity samples that are not finite (NaN, +inf, -inf in any
// one of the six components): rejected on a fresh run like a sample far from
// the propagated orbit, after stale runs or not, without touching the
// mismatch count; refused as unreadable while initializing; and the cycle
// goes on with the next good sample.
#include "frame_cycle_fixture.h"

#include <cmath>
#include <limits>

namespace
{

const std::string REJECTED = "Non-finite ISS position or velocity sample rejected\n";
const std::string IGNORING = "Ack.  Ignoring ISP Data set... May have arrived late? (";
const std::string FORCING = "Ack.  Forcing Integration of ISP dataset since max consecutive "
                            "mismatches reached (50). \n";

/* One spoiled component of a sample. */
struct NonFinite {
    std::string name;
    bool velocity; /* else position */
    int axis;
    double value;
};

std::vector<NonFinite> non_finite_cases()
{
    const struct {
        const char *name;
        double value;
    } kinds[] = {{"Nan", std::numeric_limits<double>::quiet_NaN()},
                 {"PlusInf", std::numeric_limits<double>::infinity()},
                 {"MinusInf", -std::numeric_limits<double>::infinity()}};
    std::vector<NonFinite> cases;
    for (const auto &kind : kinds)
        for (int v = 0; v < 2; ++v)
            for (int axis = 0; axis < 3; ++axis)
                cases.push_back({std::string(kind.name) + (v ? "Vel" : "Pos") + "XYZ"[axis], v == 1,
                                 axis, kind.value});
    return cases;
}

/* The ground nodes' fields that a completed run writes. */
struct GroundNodes {
    double lat, lon, heading, height;
    bool operator==(const GroundNodes &) const = default;
};

class NonFiniteSampleTest : public FrameCycleTest, public ::testing::WithParamInterface<NonFinite>
{
  protected:
    /* The orbit's sample at host time t with one component spoiled. */
    static ks::Sample spoiled_sample(double t, double tag, const NonFinite &c)
    {
        auto s = vendra_test::iss_sample(rate() * t, tag);
        (c.velocity ? s.vel : s.pos)[c.axis] = c.value;
        return s;
    }
    static GroundNodes ground()
    {
        return {node("EARTH")->P, node("EARTH")->Y, node("EARTH_DIR")->R, node("HORIZON")->z};
    }
    static bool finite(const GroundNodes &g)
    {
        return std::isfinite(g.lat) && std::isfinite(g.lon) && std::isfinite(g.heading) &&
               std::isfinite(g.height);
    }
    /* Log lines that begin with prefix. */
    static int count_prefix(const std::string &prefix)
    {
        int n = 0;
        for (const auto &text : vendra_test::log_texts())
            n += text.rfind(prefix, 0) == 0;
        return n;
    }
    /* Runs the rejecting frame at t and checks what a rejection shows. */
    void expect_rejected(double t)
    {
        const GroundNodes before = ground();
        const size_t notices = notice_count();
        tavri_host::clear_log();
        EXPECT_EQ(frame(t), 1);
        EXPECT_EQ(notice_count(), notices) << "no node written";
        EXPECT_EQ(ground(), before);
        EXPECT_EQ(node("ISS_STATE")->x, 0.0) << "a fresh sample was read";
        const auto warnings = vendra_test::log_texts(tavri_host::Level::warning);
        EXPECT_EQ(warnings, std::vector<std::string>{REJECTED});
        for (const auto &e : tavri_host::log_entries()) {
            if (e.level == tavri_host::Level::warning) {
                EXPECT_EQ(e.file, "tavri_vendra");
            }
        }
        EXPECT_EQ(count_prefix(IGNORING), 0) << "the mismatch count is not touched";
        EXPECT_EQ(count_prefix("ESTIMATED Pos "), 0) << "no plausibility test";
    }
    /* A good sample at t after stale runs is taken up: the orbit was
     * propagated through the rejecting run (otherwise it would lag by the
     * gap, thousands of metres, and the sample would be rejected). */
    void expect_good_sample_taken_up(double t, double tag)
    {
        sample_at(t, tag);
        const size_t notices = notice_count();
        tavri_host::clear_log();
        EXPECT_EQ(frame(t), 1);
        EXPECT_EQ(count_prefix("ESTIMATED Pos X"), 1) << "screened";
        EXPECT_EQ(count_prefix(IGNORING), 0);
        EXPECT_GT(notice_count(), notices);
        EXPECT_TRUE(finite(ground()));
        EXPECT_NEAR(node("HORIZON")->z - 6371.0, 410.0, 25.0);
    }
};

} // namespace

TEST_P(NonFiniteSampleTest, AfterStaleRunsIsRejectedAndPropagationGoesOnFromItsRun)
{
    load_and_connect({"-debug_state"});
    initialize_at(1.0);
    frame(4.0); // stale
    ks::set_sample(spoiled_sample(5.0, 102.0, GetParam()));
    expect_rejected(5.0);
    tavri_host::clear_log();
    EXPECT_EQ(frame(6.0), 2) << "the tag was recorded: the next run is stale";
    EXPECT_EQ(count("In get_estimated_position dt is 1.000000\n"), 1)
        << "propagation starts from the rejecting run's time";
    expect_good_sample_taken_up(7.0, 103.0);
}

TEST_P(NonFiniteSampleTest, AfterAFreshRunIsRejectedTooAndTheOrbitIsBroughtToItsTime)
{
    load_and_connect({"-debug_state"});
    initialize_at(1.0); // fresh at 3
    ks::set_sample(spoiled_sample(4.0, 102.0, GetParam()));
    expect_rejected(4.0);
    EXPECT_EQ(count("In get_estimated_position dt is 1.000000\n"), 1)
        << "the rejecting run brings the orbit from 3 to 4";
    tavri_host::clear_log();
    EXPECT_EQ(frame(4.5), 2);
    EXPECT_EQ(count("In get_estimated_position dt is 0.500000\n"), 1);
    expect_good_sample_taken_up(5.0, 103.0);
}

TEST_P(NonFiniteSampleTest, WhileInitializingMarksTheStateAndInitializationIsTriedAgain)
{
    load_and_connect({"-debug_state"});
    TVV_double_on = 1;
    sample_at(1.0, 100.0);
    frame(1.0); // first tag stored
    ks::set_sample(spoiled_sample(2.0, 101.0, GetParam()));
    // The warning comes before the fault flag is set.
    int flag_at_warning = -1;
    tavri_host::set_log_sink([&](const tavri_host::LogEntry &e) {
        if (e.text == REJECTED)
            flag_at_warning = node("ISS_STATE")->attrib & 4;
    });
    tavri_host::clear_log();
    tavri_host::clear_notices();
    EXPECT_EQ(frame(2.0), 1);
    EXPECT_EQ(flag_at_warning, 0);
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
    EXPECT_EQ(vendra_test::log_texts(tavri_host::Level::warning),
              std::vector<std::string>{REJECTED});
    EXPECT_EQ(count("Ack Unable to get Position and / or Velocity. \n"), 1);
    EXPECT_EQ(count("Current Data Detected!\n"), 0);
    for (const auto &n : tavri_host::notices())
        EXPECT_EQ(n.node, TVF_GetNodeID("ISS_INERTIAL_POS")) << "only the reader's own node";

    tavri_host::clear_log();
    EXPECT_EQ(frame(3.0), 1);
    EXPECT_EQ(
        count("Initialized is 0... LastISSTimeTag is 100.000000 ISS_Time_Tag is 101.000000\n"), 1)
        << "still initializing, on the same sample";
    EXPECT_EQ(count(REJECTED), 1);

    sample_at(4.0, 101.0); // the sample mended
    tavri_host::clear_log();
    EXPECT_EQ(frame(4.0), 1);
    EXPECT_EQ(count("Initializing Orbital State \n"), 1);
    EXPECT_EQ(count(REJECTED), 0);
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
    EXPECT_EQ(node("ISS_STATE")->x, 0.0);
    EXPECT_NEAR(node("HORIZON")->z - 6371.0, 410.0, 25.0) << "the orbit of the good sample";
    EXPECT_EQ(frame(5.0), 2);
    EXPECT_NEAR(node("HORIZON")->z - 6371.0, 410.0, 25.0);
}

INSTANTIATE_TEST_SUITE_P(Components, NonFiniteSampleTest, ::testing::ValuesIn(non_finite_cases()),
                         [](const auto &info) { return info.param.name; });

// A long burst of NaN samples, one a second with propagated frames between:
// none is ever forced in, the nodes stay finite, and the mismatch count is
// what the samples far from the orbit alone make it.
TEST_F(FrameCycleTest, NanBurstIsNeverForcedInAndLeavesTheMismatchCount)
{
    const auto prefix_count = [](const std::string &prefix) {
        int n = 0;
        for (const auto &text : vendra_test::log_texts())
            n += text.rfind(prefix, 0) == 0;
        return n;
    };
    const auto nodes_finite = [] {
        return std::isfinite(node("EARTH")->P) && std::isfinite(node("EARTH")->Y) &&
               std::isfinite(node("EARTH_DIR")->R) && std::isfinite(node("HORIZON")->z);
    };
    const auto far_sample = [](double t, double tag) {
        auto s = vendra_test::iss_sample(rate() * t, tag);
        s.pos[0] += 5000.0;
        ks::set_sample(s);
    };
    const auto nan_sample = [](double t, double tag) {
        auto s = vendra_test::iss_sample(rate() * t, tag);
        s.pos[1] = std::nan("");
        ks::set_sample(s);
    };

    load_and_connect({"-debug_state"});
    initialize_at(1.0);
    frame(3.5);
    tavri_host::clear_log();
    double t = 4.0, tag = 102.0;
    int frames_not_finite = 0;
    for (int k = 0; k < 120; ++k, t += 1.0, tag += 1.0) {
        nan_sample(t, tag);
        for (int f = 0; f < 60; ++f) {
            frame(t + f / 60.0);
            frames_not_finite += nodes_finite() ? 0 : 1;
        }
    }
    EXPECT_EQ(frames_not_finite, 0);
    EXPECT_EQ(count("Non-finite ISS position or velocity sample rejected\n"), 120);
    EXPECT_EQ(prefix_count(IGNORING), 0);
    EXPECT_EQ(count(FORCING), 0);

    // Far samples count from 1; a NaN sample between the 50th and the next
    // far one neither resets nor raises the count: the next is forced in.
    for (int k = 1; k <= 50; ++k, t += 1.0, tag += 1.0) {
        far_sample(t, tag);
        tavri_host::clear_log();
        frame(t);
        EXPECT_EQ(count(IGNORING + std::to_string(k) + " of 50) \n"), 1) << k;
        frame(t + 0.5);
    }
    nan_sample(t, tag);
    tavri_host::clear_log();
    frame(t);
    EXPECT_EQ(count("Non-finite ISS position or velocity sample rejected\n"), 1);
    EXPECT_EQ(count(FORCING), 0);
    frame(t + 0.5);
    t += 1.0, tag += 1.0;
    far_sample(t, tag);
    tavri_host::clear_log();
    const size_t notices = notice_count();
    frame(t);
    EXPECT_EQ(count(FORCING), 1);
    EXPECT_GT(notice_count(), notices);
}
