/*
 * predicted_orbit.h - where live telemetry goes next: the newest row's
 * J2000 position and velocity carried on by the runner's own orbit
 * (gravity with J2, fourth-order Runge-Kutta), for the viewer's track
 * ahead and passes.
 */
#ifndef TAVRI_RUN_PREDICTED_ORBIT_H
#define TAVRI_RUN_PREDICTED_ORBIT_H

#include <memory>
#include <mutex>

#include "astro/iss_orbit.h"
#include "model/telemetry_feed.h"

namespace tavri_run
{

/* The newest state a feed handed over, shared between the frame loop
 * (which puts it) and the viewer's thread (which takes it). */
class LatestState
{
  public:
    /* Keeps row's state when it holds a whole position and velocity. */
    void put(const TelemetryRow &row);
    /* The newest state and its host time; false before any. */
    bool take(double &time, OrbitState &state) const;

  private:
    mutable std::mutex mutex_;
    bool have_ = false;
    double time_ = 0.0;
    OrbitState state_{};
};

/* A feed handing over another's rows unchanged, each whole state kept in
 * latest as it goes by (a lock and a copy per row: the frames do not wait
 * for the prediction). */
class StateKeepingFeed : public TelemetryFeed
{
  public:
    StateKeepingFeed(std::unique_ptr<TelemetryFeed> inner, std::shared_ptr<LatestState> latest);
    const TelemetryRow *advance(double t) override;
    bool ended() const override { return inner_->ended(); }
    std::int64_t skipped_lines() const override { return inner_->skipped_lines(); }
    std::int64_t lines_read() const override { return inner_->lines_read(); }
    InputEvents input_events() const override { return inner_->input_events(); }
    const TruthSource *truth() const override { return inner_->truth(); }

  private:
    std::unique_ptr<TelemetryFeed> inner_;
    std::shared_ptr<LatestState> latest_;
};

/* Integration step no longer than this (s): 10 s keeps RK4 with J2 a few
 * millimetres from the orbit over hours. */
constexpr double PREDICTED_ORBIT_STEP_S = 10.0;

/* The orbit from one state (taken when this is made), at host times
 * asked in growing order: the state is stepped on to each, RK4 steps of
 * at most PREDICTED_ORBIT_STEP_S, and back from the state's time for a
 * time before it.  Each time asked costs the steps from the last one. */
class PredictedOrbitFeed : public TelemetryFeed, private TruthSource
{
  public:
    PredictedOrbitFeed(double time, const OrbitState &state);
    /* Steps the state on towards host time t; gives no row. */
    const TelemetryRow *advance(double t) override;
    const TruthSource *truth() const override { return this; }

  private:
    bool truth_at(double t, TrueState &state) const override;

    double from_time_;
    OrbitState from_;    /* the state it was made from */
    double time_;        /* host time of state_ */
    OrbitState state_{}; /* stepped on to time_ (>= from_time_) */
};

} // namespace tavri_run

#endif
