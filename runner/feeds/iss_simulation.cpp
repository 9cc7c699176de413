/*
 * iss_simulation.cpp - the simulated ISS and its telemetry.
 */
#include "iss_simulation.h"

#include <cmath>
#include <numbers>

namespace tavri_run
{

namespace
{

// Flies a simulated orbit from one fixed set of start elements. The orbit moves forward a sample
// period at a time and keeps its latest state and time. Queries for other moments integrate a
// copy, so they never disturb the samples that follow.
constexpr double DEG = std::numbers::pi / 180.0;

/* Integration step no longer than this, s. */
constexpr double LONGEST_STEP = 1.0;

} // namespace

KeplerElements iss_start_elements()
{
    KeplerElements el;
    el.a = EARTH_EQUATOR_RADIUS + 399000.0;
    el.e = 0.0005;
    el.i = 51.64 * DEG;
    el.raan = 115.0 * DEG;
    el.argp = 80.0 * DEG;
    el.mean_anomaly = 0.0;
    return el;
}

double iss_nominal_period()
{
    const double a = iss_start_elements().a;
    return 2.0 * std::numbers::pi * std::sqrt(a * a * a / EARTH_GM);
}

J2Orbit::J2Orbit(double sample_rate) : state_(state_from_elements(iss_start_elements(), EARTH_GM))
{
    const double period = 1.0 / sample_rate;
    // A rate of 0.4 gives a period of 2.5 s, so three steps of 0.833 s; the 1e-9 keeps rounding
    // just above a whole number from adding a step.
    steps_per_sample_ = static_cast<int>(std::ceil(period / LONGEST_STEP - 1e-9));
    if (steps_per_sample_ < 1)
        steps_per_sample_ = 1;
    step_ = period / steps_per_sample_;
}

void J2Orbit::advance_to(double t)
{
    // The first call integrates nothing: sample 0 is the start state. Later calls move one sample
    // period whatever t is, so samples must be taken in turn.
    if (started_)
        for (int n = 0; n < steps_per_sample_; ++n)
            rk4_step(state_, step_);
    started_ = true;
    time_ = t;
}

OrbitState J2Orbit::state_at(double t) const
{
    OrbitState s = state_;
    const double span = t - time_;
    if (span == 0.0)
        return s;
    const int steps = static_cast<int>(std::ceil(std::fabs(span) / LONGEST_STEP - 1e-9));
    const int n = steps < 1 ? 1 : steps;
    // A t before time_ makes the span negative, and the same steps run backwards.
    for (int k = 0; k < n; ++k)
        rk4_step(s, span / n);
    return s;
}

OrbitState J2Orbit::state_before(double seconds) const
{
    OrbitState s = state_;
    rk4_step(s, -seconds);
    return s;
}

IssSimulation::IssSimulation(const SimulationSettings &settings)
    : orbit_(settings.sample_rate), sampler_(settings)
{
}

} // namespace tavri_run
