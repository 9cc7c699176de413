// Recovery after bad telemetry: a running cycle gets a burst of garbage
// samples (not-a-number, 1e300, infinite, denormal and zero vectors, purely
// radial velocity, with garbage attitude and Sun vectors), then good samples
// of the orbit again.  The EARTH and HORIZON nodes must come back to the
// ground position that ERFA computes for the true orbit within 51 fresh
// samples (the plausibility test rejects at most 50 in a row), stay there,
// and the heading and attitude nodes must come back too.
#include "frame_cycle_fixture.h"

#include <cmath>
#include <limits>

#include "erfa_ground_position.h"
#include "test_utc_clock.h"

namespace
{

constexpr std::int64_t EPOCH_UNIX = 1710936000; // 2024-03-20T12:00:00Z
constexpr int FRAMES_PER_SECOND = 60;
constexpr int MAX_SAMPLES_TO_RECOVER = 51; // 50 rejected in a row, then forced
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();
constexpr double DENORMAL = std::numeric_limits<double>::denorm_min();

enum class Garbage {
    nan_position,
    nan_velocity,
    huge_position,
    huge_velocity,
    infinite,
    zero_position,
    zero_velocity,
    radial_velocity,
    denormal_position,
    mixed
};
constexpr int GARBAGE_KINDS = 9; // all but mixed

/* Spoils sample number i of a burst. */
void spoil(ks::Sample &s, Garbage kind, int i)
{
    if (kind == Garbage::mixed)
        kind = static_cast<Garbage>(i % GARBAGE_KINDS);
    const double r = std::sqrt(s.pos[0] * s.pos[0] + s.pos[1] * s.pos[1] + s.pos[2] * s.pos[2]);
    for (int k = 0; k < 3; ++k) {
        switch (kind) {
        case Garbage::nan_position:
            s.pos[k] = NOT_A_NUMBER;
            break;
        case Garbage::nan_velocity:
            s.vel[k] = NOT_A_NUMBER;
            break;
        case Garbage::huge_position:
            s.pos[k] = (k == 1 ? -1e300 : 1e300);
            break;
        case Garbage::huge_velocity:
            s.vel[k] = 1e300;
            break;
        case Garbage::infinite:
            s.pos[k] = INFINITE;
            s.vel[k] = -INFINITE;
            break;
        case Garbage::zero_position:
            s.pos[k] = 0.0;
            break;
        case Garbage::zero_velocity:
            s.vel[k] = 0.0;
            break;
        case Garbage::radial_velocity:
            s.vel[k] = 7660.0 * s.pos[k] / r;
            break;
        case Garbage::denormal_position:
            s.pos[k] = DENORMAL;
            break;
        case Garbage::mixed:
            break;
        }
    }
    for (int k = 0; k < 4; ++k) {
        s.lvlh_quat[k] = NOT_A_NUMBER;
        s.j2000_quat[k] = 1e300;
    }
    for (double &c : s.solar_los)
        c = 0.0;
}

/* How the burst arrives. */
struct Burst {
    const char *name;
    int seconds;          /* length of the burst */
    bool every_frame_new; /* every frame brings a new garbage sample, so none
                             is screened; otherwise one sample a second with
                             propagated frames between */
};
const Burst BURSTS[] = {
    {"ShortRejected", 5, false},  // all rejected by the plausibility test
    {"LongForcedIn", 60, false},  // the 51st in a row is forced in
    {"EveryFrameFresh", 2, true}, // taken up untested, then a quiet second
};

const char *garbage_name(Garbage g)
{
    static const char *const names[] = {
        "NanPosition",  "NanVelocity",  "HugePosition",   "HugeVelocity",     "Infinite",
        "ZeroPosition", "ZeroVelocity", "RadialVelocity", "DenormalPosition", "Mixed"};
    return names[static_cast<int>(g)];
}

void PrintTo(const Burst &b, std::ostream *os)
{
    *os << b.name;
}
void PrintTo(Garbage g, std::ostream *os)
{
    *os << garbage_name(g);
}

class GarbageRecoveryTest : public FrameCycleTest,
                            public ::testing::WithParamInterface<std::tuple<Garbage, Burst>>
{
  protected:
    /* Frame k of second `second` at 60 Hz. */
    static double time_of(int second, int k)
    {
        return second + static_cast<double>(k) / FRAMES_PER_SECOND;
    }

    /* Does the scene show the ground position of the true orbit at host
     * time t?  Tolerances as for the undisturbed ground track: longitude
     * 0.002 degrees (the degree factor 0.01745329 on the unreduced GMST,
     * 1.3e-3 degrees, and the one-term nutation), latitude 0.001 degrees
     * (nutation, single precision), altitude 0.002 km (single-precision
     * HORIZON height near 6780 km). */
    bool shows_true_ground_position(double t)
    {
        const auto truth = vendra_test::iss_sample(rate() * t, 0.0);
        const auto ref = erfa_reference::ground_position(EPOCH_UNIX + t, truth.pos);
        const double dlon = erfa_reference::longitude_difference(node("EARTH")->Y, ref.lon_deg);
        return std::fabs(dlon) < 0.002 && std::fabs(node("EARTH")->P - ref.lat_deg) < 0.001 &&
               std::fabs(node("HORIZON")->z - 6371.0 - ref.alt_km) < 0.002;
    }

    /* One second of good telemetry: a new sample at its first frame, the
     * other frames propagated. */
    void good_second(int second)
    {
        for (int k = 0; k < FRAMES_PER_SECOND; ++k) {
            const double t = time_of(second, k);
            if (k == 0)
                sample_at(t, 100.0 + second);
            frame(t);
        }
    }

    /* One second of the burst. */
    void garbage_second(int second, Garbage kind, const Burst &burst)
    {
        for (int k = 0; k < FRAMES_PER_SECOND; ++k) {
            const double t = time_of(second, k);
            if (k == 0 || burst.every_frame_new) {
                auto s = vendra_test::iss_sample(rate() * t, 100.0 + second + k / 100.0);
                spoil(s, kind, second * FRAMES_PER_SECOND + k);
                ks::set_sample(s);
            }
            frame(t);
        }
    }

    /* One second without a new sample: every frame propagated. */
    void quiet_second(int second)
    {
        for (int k = 0; k < FRAMES_PER_SECOND; ++k)
            frame(time_of(second, k));
    }
};

} // namespace

TEST_P(GarbageRecoveryTest, NodesReturnToTheTrueGroundPositionWithinFiftyOneSamples)
{
    const auto [kind, burst] = GetParam();
    test_utc_clock::follow_host_clock(EPOCH_UNIX);
    load_and_connect();

    int second = 1;
    for (; second <= 60; ++second) // a minute of good running
        good_second(second);
    ASSERT_TRUE(shows_true_ground_position(time_of(second - 1, FRAMES_PER_SECOND - 1)));

    for (int end = second + burst.seconds; second < end; ++second)
        garbage_second(second, kind, burst);
    quiet_second(second++);

    // Good samples again: count those it takes until the node positions are
    // right on the frame of a fresh sample.
    int samples = 0;
    bool recovered = false;
    while (!recovered && samples < MAX_SAMPLES_TO_RECOVER + 10) {
        sample_at(second, 100.0 + second);
        frame(second);
        ++samples;
        recovered = shows_true_ground_position(second);
        for (int k = 1; k < FRAMES_PER_SECOND; ++k)
            frame(time_of(second, k));
        ++second;
    }
    ASSERT_TRUE(recovered) << "not back after " << samples << " good samples";
    EXPECT_LE(samples, MAX_SAMPLES_TO_RECOVER);
    RecordProperty("good_samples_to_recover", samples);

    // Two more minutes: every frame shows the true position; once the
    // heading ring holds only good samples (100 frames) the heading is a
    // finite direction within the plausibility window of +-56 degrees.
    int frames_since = 0, off_position = 0, bad_heading = 0;
    for (int end = second + 120; second < end; ++second) {
        for (int k = 0; k < FRAMES_PER_SECOND; ++k) {
            const double t = time_of(second, k);
            if (k == 0)
                sample_at(t, 100.0 + second);
            frame(t);
            off_position += shows_true_ground_position(t) ? 0 : 1;
            const double heading = node("EARTH_DIR")->R;
            if (++frames_since > 200 && !(std::fabs(heading) <= 56.0))
                ++bad_heading;
        }
    }
    EXPECT_EQ(off_position, 0);
    EXPECT_EQ(bad_heading, 0) << "EARTH_DIR R = " << node("EARTH_DIR")->R;

    // The attitude nodes show the good samples' identity attitude and a Sun
    // along the eye axis again: all angles exactly 0.
    for (const char *name : {"ISS_INERTIAL_ATT", "J2000_ATT", "SOLAR_LOS_ATT"}) {
        EXPECT_EQ(node(name)->P, 0.0) << name;
        EXPECT_EQ(node(name)->Y, 0.0) << name;
        EXPECT_EQ(node(name)->R, 0.0) << name;
    }
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0) << "attitude readable again";
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, GarbageRecoveryTest,
    ::testing::Combine(::testing::Values(Garbage::nan_position, Garbage::nan_velocity,
                                         Garbage::huge_position, Garbage::huge_velocity,
                                         Garbage::infinite, Garbage::zero_position,
                                         Garbage::zero_velocity, Garbage::radial_velocity,
                                         Garbage::denormal_position, Garbage::mixed),
                       ::testing::ValuesIn(BURSTS)),
    [](const auto &info) {
        return std::string(garbage_name(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

// Bursts whose every sample has a position or velocity that is not finite:
// each is rejected, so the nodes never take a NaN, the propagated frames
// between samples keep showing the true ground position, and the first good
// sample afterwards is taken up at once.
class NonFiniteBurstTest : public GarbageRecoveryTest
{
};

TEST_P(NonFiniteBurstTest, NeverReachesTheNodesAndTheFirstGoodSampleIsTakenUp)
{
    const auto [kind, burst] = GetParam();
    test_utc_clock::follow_host_clock(EPOCH_UNIX);
    load_and_connect();

    int second = 1;
    for (; second <= 60; ++second)
        good_second(second);

    const size_t warnings_before = vendra_test::log_texts(tavri_host::Level::warning).size();
    int not_finite = 0, off_position = 0;
    for (int end = second + burst.seconds; second < end; ++second) {
        for (int k = 0; k < FRAMES_PER_SECOND; ++k) {
            const double t = time_of(second, k);
            if (k == 0 || burst.every_frame_new) {
                auto s = vendra_test::iss_sample(rate() * t, 100.0 + second + k / 100.0);
                spoil(s, kind, second * FRAMES_PER_SECOND + k);
                ks::set_sample(s);
            }
            frame(t);
            not_finite += std::isfinite(node("EARTH")->P) && std::isfinite(node("EARTH")->Y) &&
                                  std::isfinite(node("EARTH_DIR")->R) &&
                                  std::isfinite(node("HORIZON")->z)
                              ? 0
                              : 1;
            // Propagated frames show the true ground position; frames that
            // only reject keep the nodes of the frame before.
            if (!burst.every_frame_new && k > 0)
                off_position += shows_true_ground_position(t) ? 0 : 1;
        }
    }
    EXPECT_EQ(not_finite, 0);
    EXPECT_EQ(off_position, 0);
    const int samples = burst.every_frame_new ? burst.seconds * FRAMES_PER_SECOND : burst.seconds;
    EXPECT_EQ(count("Non-finite ISS position or velocity sample rejected\n"), samples);
    EXPECT_EQ(vendra_test::log_texts(tavri_host::Level::warning).size(), warnings_before + samples)
        << "no other warning: the attitude of rejected samples is never read";
    quiet_second(second++);

    sample_at(second, 100.0 + second);
    frame(second);
    EXPECT_TRUE(shows_true_ground_position(second)) << "the first good sample is taken up";
    for (int k = 1; k < FRAMES_PER_SECOND; ++k) {
        frame(time_of(second, k));
        off_position += shows_true_ground_position(time_of(second, k)) ? 0 : 1;
    }
    EXPECT_EQ(off_position, 0);
}

INSTANTIATE_TEST_SUITE_P(Bursts, NonFiniteBurstTest,
                         ::testing::Combine(::testing::Values(Garbage::nan_position,
                                                              Garbage::nan_velocity,
                                                              Garbage::infinite),
                                            ::testing::ValuesIn(BURSTS)),
                         [](const auto &info) {
                             return std::string(garbage_name(std::get<0>(info.param))) +
                                    std::get<1>(info.param).name;
                         });
