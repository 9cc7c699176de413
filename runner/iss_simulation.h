/*
 * iss_simulation.h - the built-in ISS: an orbit of about 51.6 degrees and
 * 410 km with J2, flown in LVLH attitude, sampled into the telemetry the
 * plug-in reads, with optional faults.
 */
#ifndef TAVRI_RUN_ISS_SIMULATION_H
#define TAVRI_RUN_ISS_SIMULATION_H

#include <cstdint>
#include <string>

#include "iss_orbit.h"
#include "telemetry_row.h"

/* Faults of the telemetry link, combinable. */
enum Fault : unsigned {
    FAULT_DROP = 1u,   /* single values missing from a sample */
    FAULT_STALE = 2u,  /* a sample repeated with its old time tag */
    FAULT_LATE = 4u,   /* a sample arriving a second late under a new tag */
    FAULT_OUTAGE = 8u, /* a stretch with no telemetry at all */
};

/* Reads "drop,stale,late,outage" (any of them, comma separated), "all" or
 * "none" into a set of Fault flags; false with a reason in error. */
bool parse_fault_list(const std::string &text, unsigned &faults, std::string &error);
/* The names of a set of faults, comma separated, or "none". */
std::string fault_list_text(unsigned faults);

/* Fault rates, per sample. */
constexpr double DROP_PROBABILITY = 0.03;
constexpr double STALE_PROBABILITY = 0.05;
constexpr double LATE_PROBABILITY = 0.03;
constexpr double LATE_DELAY = 1.0;       /* s: about 7.7 km along the orbit */
constexpr double OUTAGE_LONGEST = 120.0; /* s */

struct SimulationSettings {
    std::int64_t epoch_ms = 0; /* UTC of host time 0, Unix milliseconds */
    double sample_rate = 1.0;  /* samples per second of host time */
    unsigned faults = 0;       /* Fault flags */
    std::uint64_t seed = 1;    /* of the fault pattern */
    double duration = 0.0;     /* s of host time, places the outage */
};

/* The station's orbit at the epoch, as classical J2000 elements. */
KeplerElements iss_start_elements();
/* Period (s) of the two-body orbit of the start elements. */
double iss_nominal_period();

class IssSimulation
{
  public:
    explicit IssSimulation(const SimulationSettings &settings);

    /* Host time of the next sample: j / sample_rate for sample j. */
    double next_sample_time() const;
    /* Produces the next sample (j = 0, 1, 2, ... in turn). */
    const TelemetryRow &next_sample();

    /* The true state at the last sample produced (at the start, before
     * the first), and its host time. */
    const OrbitState &true_state() const { return state_; }
    double true_state_time() const;
    /* The true state at host time t: the integration continued from the
     * last sample by RK4 steps of at most a second, the same method and
     * step bound as between samples, so that it meets the next sample's
     * state to within the integration's own error. */
    OrbitState true_state_at(double t) const;
    /* The outage, when there is one: [start, end) in host seconds. */
    double outage_start() const { return outage_start_; }
    double outage_end() const { return outage_end_; }

  private:
    void advance_truth();
    void fill_row(const OrbitState &s, double sample_time, TelemetryRow &row) const;
    void time_tag(double sample_time, double &coarse, double &fine) const;
    double uniform();

    SimulationSettings settings_;
    OrbitState state_;
    std::int64_t index_ = 0;
    int steps_per_sample_ = 1;
    double step_ = 1.0;
    std::uint64_t random_state_;
    double outage_start_ = 0.0, outage_end_ = 0.0;
    TelemetryRow row_;
};

#endif
