/*
 * predicted_orbit_test.cpp - live input's orbit ahead, predicted from its
 * newest sample, against the simulation's own truth at times off the
 * prediction's step grid, before and after the sample; a row without a
 * whole state is not taken.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "feeds/predicted_orbit.h"
#include "feeds/simulation_feed.h"

using namespace tavri_run;

namespace
{

constexpr std::int64_t EPOCH_MS = 1575914400000LL; /* 2019-12-09T18:00:00Z */

SimulationSettings settings()
{
    SimulationSettings s;
    s.epoch_ms = EPOCH_MS;
    s.sample_rate = 1.0;
    s.duration = 7200.0;
    return s;
}

double apart(const double a[3], const double b[3])
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/* Host times asked after the sample at 120 s, in growing order, and how
 * far the prediction may be from the simulation there (m).  The
 * simulation integrates the same gravity at its own step from its start:
 * the two integrations are a few millimetres apart as measured; 0.05 m
 * allowed.  A state taken a second late is 7.6 km off, one not stepped
 * on from the last whole step up to 9.9 s x 7.6 km/s. */
struct Ask {
    double t;
    double tolerance_m;
};
constexpr Ask ASKED[] = {{118.5, 0.05}, {120.0, 0.05},  {123.7, 0.05},  {161.3, 0.05},
                         {400.9, 0.05}, {1300.2, 0.05}, {3600.0, 0.05}, {5000.25, 0.05}};

} // namespace

TEST(PredictedOrbit, follows_the_simulation_from_its_newest_sample)
{
    auto latest = std::make_shared<LatestState>();
    StateKeepingFeed live(std::make_unique<SimulationFeed>(settings()), latest);
    for (double t = 0.0; t <= 120.0; t += 1.0)
        live.advance(t);
    double time = -1.0;
    OrbitState state;
    ASSERT_TRUE(latest->take(time, state));
    EXPECT_EQ(time, 120.0);

    PredictedOrbitFeed predicted(time, state);
    SimulationFeed truth(settings());
    double worst = 0.0;
    for (const Ask &ask : ASKED) {
        predicted.advance(ask.t);
        truth.advance(ask.t);
        TrueState p, s;
        ASSERT_TRUE(predicted.truth()->truth_at(ask.t, p)) << ask.t;
        ASSERT_TRUE(truth.truth()->truth_at(ask.t, s)) << ask.t;
        const double d = apart(p.position, s.position);
        worst = std::fmax(worst, d);
        EXPECT_LT(d, ask.tolerance_m) << "at " << ask.t << " s";
        EXPECT_LT(apart(p.velocity, s.velocity), 1e-4) << "at " << ask.t << " s";
    }
    std::printf("prediction from 120 s: %.4f m from the simulation at most\n", worst);
}

TEST(PredictedOrbit, a_row_without_a_whole_state_is_not_taken)
{
    LatestState latest;
    double time = 0.0;
    OrbitState state;
    EXPECT_FALSE(latest.take(time, state));
    TelemetryRow row;
    row.time = 5.0;
    row.value[Channel::pos_x] = 6.7e6;
    row.value[Channel::vel_y] = 7.6e3;
    row.readable = POSVEL_CHANNELS & ~channel_bit(Channel::vel_z);
    latest.put(row);
    EXPECT_FALSE(latest.take(time, state));
    row.readable = POSVEL_CHANNELS;
    row.value[Channel::pos_y] = std::nan("");
    latest.put(row);
    EXPECT_FALSE(latest.take(time, state));
    row.value[Channel::pos_y] = 0.0;
    latest.put(row);
    ASSERT_TRUE(latest.take(time, state));
    EXPECT_EQ(time, 5.0);
    EXPECT_EQ(state.r[0], 6.7e6);
    EXPECT_EQ(state.v[1], 7.6e3);
}
