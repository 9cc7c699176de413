/*
 * telemetry_sampler.h - telemetry made from a known orbit: samples at a
 * fixed rate with GPS-second time tags, the LVLH and J2000 attitude of a
 * station flying LVLH, the Sun line of sight in the body frame, and the
 * faults of a telemetry link.  The orbit comes from the caller (the
 * built-in J2 simulation, or SGP4 from an element set).
 */
#ifndef TAVRI_RUN_TELEMETRY_SAMPLER_H
#define TAVRI_RUN_TELEMETRY_SAMPLER_H

#include <cstdint>
#include <string>

#include "astro/iss_orbit.h"
#include "attitude_source.h"
#include "model/telemetry_row.h"
#include "telemetry_faults.h"

namespace tavri_run
{

/* Fault rates, per sample. */
constexpr double DROP_PROBABILITY = 0.03;
constexpr double STALE_PROBABILITY = 0.05;
constexpr double LATE_PROBABILITY = 0.03;
constexpr double LATE_DELAY = 1.0;       /* s: about 7.7 km along the orbit */
constexpr double OUTAGE_LONGEST = 120.0; /* s */

/* How sampled telemetry is made. */
struct SimulationSettings {
    std::int64_t epoch_ms = 0; /* UTC of host time 0, Unix milliseconds */
    double sample_rate = 1.0;  /* samples per second of host time */
    Faults faults;             /* of the link */
    std::uint64_t seed = 1;    /* of the fault pattern */
    double duration = 0.0;     /* s of host time, places the outage */
    /* The station's attitude (an attitude ephemeris), or null: LVLH with
     * the simulation's fixed offset.  Not owned; outlives the sampler. */
    const AttitudeSource *attitude = nullptr;
};

/* The sampling as a run's description names it: "1 Hz telemetry, faults
 * none, seed 1". */
std::string sampling_text(const SimulationSettings &settings);

/* The true orbit behind the samples, in J2000. */
class SampledOrbit
{
  public:
    virtual ~SampledOrbit() = default;
    /* Moves to host time t of the next sample; called with the sample
     * times 0, 1 / rate, 2 / rate, ... in turn. */
    virtual void advance_to(double t) = 0;
    /* False when the orbit has no state at the current sample (the sample
     * then carries nothing). */
    virtual bool known() const { return true; }
    /* The state at the current sample. */
    virtual const OrbitState &state() const = 0;
    /* The state the given seconds before the current sample. */
    virtual OrbitState state_before(double seconds) const = 0;
};

class TelemetrySampler
{
  public:
    explicit TelemetrySampler(const SimulationSettings &settings);

    /* Host time of the next sample: j / sample_rate for sample j. */
    double next_sample_time() const;
    /* Moves orbit to the next sample time and makes the sample (j = 0, 1,
     * 2, ... in turn). */
    const TelemetryRow &next_sample(SampledOrbit &orbit);

    /* The outage, when there is one: [start, end) in host seconds. */
    double outage_start() const { return outage_start_; }
    double outage_end() const { return outage_end_; }

  private:
    void fill_row(const OrbitState &s, double sample_time, TelemetryRow &row) const;
    void fill_given_attitude(const double q[4], const double to_lvlh[3][3], double sample_time,
                             TelemetryRow &row) const;
    void time_tag(double sample_time, double &coarse, double &fine) const;
    double uniform();

    SimulationSettings settings_;
    std::int64_t index_ = 0;
    std::uint64_t random_state_;
    double outage_start_ = 0.0, outage_end_ = 0.0;
    TelemetryRow row_;
};

} // namespace tavri_run

#endif
