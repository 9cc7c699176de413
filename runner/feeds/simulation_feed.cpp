/*
 * simulation_feed.cpp - the simulation's samples as they fall due.
 */
#include "simulation_feed.h"

#include <cmath>

#include "io/run_signals.h"

namespace tavri_run
{

const TelemetryRow *SimulationFeed::advance(double t)
{
    const TelemetryRow *row = nullptr;
    /* Many samples may fall between two frames: a stopping signal ends the
     * generation (and the run) early. */
    while (simulation_.next_sample_time() <= t && !run_signals::stop_requested())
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

} // namespace tavri_run
