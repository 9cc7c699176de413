/*
 * simulation_feed.h - the built-in simulation of the station as a feed.
 */
#ifndef TAVRI_RUN_SIMULATION_FEED_H
#define TAVRI_RUN_SIMULATION_FEED_H

#include "iss_simulation.h"
#include "model/telemetry_feed.h"

namespace tavri_run
{

/* The simulation: sample j is current from j / sample_rate on.  It knows
 * the truth at any host time from the last sample it made on. */
class SimulationFeed : public TelemetryFeed, private TruthSource
{
  public:
    explicit SimulationFeed(const SimulationSettings &settings) : simulation_(settings) {}
    const TelemetryRow *advance(double t) override;
    const TruthSource *truth() const override { return this; }

  private:
    bool truth_at(double t, TrueState &state) const override;

    IssSimulation simulation_;
};

} // namespace tavri_run

#endif
