/*
 * predicted_orbit.cpp - the newest live state carried on by a J2 orbit.
 */
#include "predicted_orbit.h"

#include <cmath>

namespace tavri_run
{

namespace
{

/* Given: s at some time, span (s, either sign).  Returned: s stepped by
 * span in equal RK4 steps of at most PREDICTED_ORBIT_STEP_S. */
void step_by(OrbitState &s, double span)
{
    const int n = static_cast<int>(std::ceil(std::fabs(span) / PREDICTED_ORBIT_STEP_S - 1e-9));
    for (int k = 0; k < n; ++k)
        rk4_step(s, span / n);
}

} // namespace

void LatestState::put(const TelemetryRow &row)
{
    if ((row.readable & POSVEL_CHANNELS) != POSVEL_CHANNELS)
        return;
    OrbitState s;
    for (int k = 0; k < 3; ++k) {
        s.r[k] = row.value[Channel::pos_x + k];
        s.v[k] = row.value[Channel::vel_x + k];
        if (!std::isfinite(s.r[k]) || !std::isfinite(s.v[k]))
            return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    have_ = true;
    time_ = row.time;
    state_ = s;
}

bool LatestState::take(double &time, OrbitState &state) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    time = time_;
    state = state_;
    return have_;
}

StateKeepingFeed::StateKeepingFeed(std::unique_ptr<TelemetryFeed> inner,
                                   std::shared_ptr<LatestState> latest)
    : inner_(std::move(inner)), latest_(std::move(latest))
{
}

const TelemetryRow *StateKeepingFeed::advance(double t)
{
    const TelemetryRow *row = inner_->advance(t);
    if (row != nullptr)
        latest_->put(*row);
    return row;
}

PredictedOrbitFeed::PredictedOrbitFeed(double time, const OrbitState &state)
    : from_time_(time), from_(state), time_(time), state_(state)
{
}

/* Whole steps only, so that the states asked between them are stepped
 * from the same grid whatever the times asked. */
const TelemetryRow *PredictedOrbitFeed::advance(double t)
{
    if (std::isfinite(t) && t - time_ >= PREDICTED_ORBIT_STEP_S) {
        const double whole =
            std::floor((t - time_) / PREDICTED_ORBIT_STEP_S) * PREDICTED_ORBIT_STEP_S;
        step_by(state_, whole);
        time_ += whole;
    }
    return nullptr;
}

/*
 * Given: t, host seconds.  Returned: state, the J2000 position (m) and
 * velocity (m/s) of the orbit at t: stepped on from the last state
 * reached, or back from the first for a time before it.
 * References: iss_orbit.h (gravity_with_j2, rk4_step).
 */
bool PredictedOrbitFeed::truth_at(double t, TrueState &state) const
{
    if (!std::isfinite(t))
        return false;
    OrbitState s = t >= time_ ? state_ : from_;
    step_by(s, t >= time_ ? t - time_ : t - from_time_);
    for (int k = 0; k < 3; ++k) {
        state.position[k] = s.r[k];
        state.velocity[k] = s.v[k];
    }
    return true;
}

} // namespace tavri_run
