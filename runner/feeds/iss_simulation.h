/*
 * iss_simulation.h - the built-in ISS: an orbit of about 51.6 degrees and
 * 410 km with J2, flown in LVLH attitude, sampled into the telemetry the
 * plug-in reads, with optional faults.
 */
#ifndef TAVRI_RUN_ISS_SIMULATION_H
#define TAVRI_RUN_ISS_SIMULATION_H

#include <cstdint>
#include <string>

#include "astro/iss_orbit.h"
#include "telemetry_sampler.h"

namespace tavri_run
{

/* The station's orbit at the epoch, as classical J2000 elements. */
KeplerElements iss_start_elements();
/* Period (s) of the two-body orbit of the start elements. */
double iss_nominal_period();

/* The station's orbit under J2, integrated at steps of at most a second
 * between samples. */
class J2Orbit : public SampledOrbit
{
  public:
    explicit J2Orbit(double sample_rate);
    void advance_to(double t) override;
    const OrbitState &state() const override { return state_; }
    OrbitState state_before(double seconds) const override;
    /* Host time of state(): the last sample's (0 before the first). */
    double time() const { return time_; }
    /* The state at host time t: the integration continued from state() by
     * RK4 steps of at most a second, the same method and step bound as
     * between samples, so that it meets the next sample's state to within
     * the integration's own error. */
    OrbitState state_at(double t) const;

  private:
    OrbitState state_;
    double time_ = 0.0;
    bool started_ = false;
    int steps_per_sample_ = 1;
    double step_ = 1.0;
};

class IssSimulation
{
  public:
    explicit IssSimulation(const SimulationSettings &settings);

    /* Host time of the next sample: j / sample_rate for sample j. */
    double next_sample_time() const { return sampler_.next_sample_time(); }
    /* Produces the next sample (j = 0, 1, 2, ... in turn). */
    const TelemetryRow &next_sample() { return sampler_.next_sample(orbit_); }

    /* The true state at the last sample produced (at the start, before
     * the first), and its host time. */
    const OrbitState &true_state() const { return orbit_.state(); }
    double true_state_time() const { return orbit_.time(); }
    /* The true state at host time t. */
    OrbitState true_state_at(double t) const { return orbit_.state_at(t); }
    /* The outage, when there is one: [start, end) in host seconds. */
    double outage_start() const { return sampler_.outage_start(); }
    double outage_end() const { return sampler_.outage_end(); }

  private:
    J2Orbit orbit_;
    TelemetrySampler sampler_;
};

} // namespace tavri_run

#endif
