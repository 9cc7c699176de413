/*
 * telemetry_feed.h - where the telemetry of a run comes from: recorded rows
 * or the simulation.  A feed is asked, frame by frame with growing host
 * time, for the sample current at that time.
 */
#ifndef TAVRI_RUN_TELEMETRY_FEED_H
#define TAVRI_RUN_TELEMETRY_FEED_H

#include <cstddef>

#include "iss_simulation.h"
#include "telemetry_csv.h"

/* The station's true J2000 state at a host time, where the source knows
 * it (it made the telemetry itself). */
struct TrueState {
    double position[3]; /* m */
    double velocity[3]; /* m/s */
};

class TruthSource
{
  public:
    virtual ~TruthSource() = default;
    /* The true state at host time t (seconds, within the run); false when
     * it is not known there. */
    virtual bool truth_at(double t, TrueState &state) const = 0;
};

class TelemetryFeed
{
  public:
    virtual ~TelemetryFeed() = default;
    /* The row that became current at host time t or since the last call
     * (the latest of them), or null when the current row did not change.
     * t does not decrease from call to call.  Never waits. */
    virtual const TelemetryRow *advance(double t) = 0;
    /* True once no row will ever come again and the run should end (the
     * end of a live stream); a replay or simulation ends by its frame count. */
    virtual bool ended() const { return false; }
    /* The truth behind the telemetry, or null when the source does not know it. */
    virtual const TruthSource *truth() const { return nullptr; }
};

/* Recorded rows: row i is current from its time to the next row's. */
class ReplayFeed : public TelemetryFeed
{
  public:
    explicit ReplayFeed(const TelemetryTable &table) : table_(table) {}
    const TelemetryRow *advance(double t) override;

  private:
    const TelemetryTable &table_;
    std::size_t next_ = 0;
};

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

#endif
