/*
 * simulation_source.cpp - the built-in simulation of the station, the
 * source of a run whose options name no other.
 */
#include <cmath>

#include "feeds/simulation_feed.h"
#include "source_kind.h"

namespace tavri_run
{

namespace
{

// Computes the run's telemetry instead of reading it, so open has no input to check and never
// refuses. It only prepares the description; the feeds are built later from the sampling settings
// the caller passes, with no state kept between them.
class SimulationSource : public SourceKind
{
  public:
    bool open(const Options &o, std::string &) override
    {
        description_ = "simulated ISS, " + sampling_text(simulation_settings(o));
        // The inverse of the rate is the spacing in seconds: 0.002 gives 500 s, past the 360 s
        // limit, and prints the note; 1 gives 1 s and prints nothing.
        note_sample_spacing(1.0 / o.sample_rate, "--sample-rate makes samples");
        return true;
    }
    std::string description() const override { return description_; }
    // Rounded up, so that the default run is not cut short of a full period.
    double default_duration() const override { return std::ceil(iss_nominal_period()); }
    std::string span_text() const override { return "the simulated orbit"; }
    std::unique_ptr<TelemetryFeed> first_feed(const Options &, const SimulationSettings &sampling,
                                              std::string &) override
    {
        return std::make_unique<SimulationFeed>(sampling);
    }
    std::unique_ptr<TelemetryFeed> fresh_feed(const Options &o, const SimulationSettings &sampling,
                                              std::string &error) override
    {
        // Unlike a recording's checked feed, first_feed hands over nothing stored, so it can be
        // called again for each restart.
        return first_feed(o, sampling, error);
    }
    std::unique_ptr<TelemetryFeed> orbit_feed(const SimulationSettings &sampling) const override
    {
        return std::make_unique<SimulationFeed>(sampling);
    }

  private:
    std::string description_;
};

} // namespace

std::unique_ptr<SourceKind> make_simulation_source()
{
    return std::make_unique<SimulationSource>();
}

} // namespace tavri_run
