/*
 * telemetry_feed.cpp - recorded and simulated telemetry feeds.
 */
#include "telemetry_feed.h"

#include <cmath>

// Both feeds step past all rows due by t and return the latest, or null when none came due. With
// rows at 0, 1 and 2, advance(1.5) returns the row at 1, and a repeat returns null. The simulation
// also gives the true state at finite times.
const TelemetryRow *ReplayFeed::advance(double t)
{
    const std::size_t first = next_;
    while (next_ < table_.rows.size() && table_.rows[next_].time <= t)
        ++next_;
    return next_ == first ? nullptr : &table_.rows[next_ - 1];
}

const TelemetryRow *SimulationFeed::advance(double t)
{
    const TelemetryRow *row = nullptr;
    while (simulation_.next_sample_time() <= t)
        row = &simulation_.next_sample();
    return row;
}

bool SimulationFeed::truth_at(double t, TrueState &state) const
{
    if (!std::isfinite(t))
        return false;
    const OrbitState s = simulation_.true_state_at(t);
    for (int k = 0; k < 3; ++k)
        state.position[k] = s.r[k], state.velocity[k] = s.v[k];
    return true;
}
