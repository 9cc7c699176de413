/*
 * elements_source.cpp - an element set's orbit (--elements): SGP4 states
 * sampled as the simulation samples its own; one orbit by default.
 */
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "feeds/tle_feed.h"
#include "source_kind.h"

namespace tavri_run
{

namespace
{

class ElementsSource : public SourceKind
{
  public:
    bool open(const Options &o, std::string &error) override
    {
        if (!open_tle_source(settings(o), tle_, error))
            return false;
        for (const std::string &warning : tle_.warnings)
            std::fprintf(stderr, "tavri-run: warning: %s\n", warning.c_str());
        note_sample_spacing(1.0 / o.sample_rate, "--sample-rate makes samples");
        return true;
    }
    std::string description() const override { return tle_.description; }
    double default_duration() const override { return std::ceil(tle_.period_seconds); }
    std::string span_text() const override { return "the element set's orbit"; }
    /* SGP4 gives a state at every sample of the run. */
    bool check_run(const Options &o, double end, std::string &error) const override
    {
        /* The check of a long run shows its progress where the frames will. */
        std::FILE *progress = !o.quiet && isatty(STDERR_FILENO) ? stderr : nullptr;
        return check_tle_run(settings(o), tle_, end, error, progress);
    }
    std::unique_ptr<TelemetryFeed> first_feed(const Options &, const SimulationSettings &sampling,
                                              std::string &) override
    {
        auto orbit = std::make_unique<TleFeed>(tle_, sampling);
        feed_ = orbit.get();
        return orbit;
    }
    std::unique_ptr<TelemetryFeed> fresh_feed(const Options &o, const SimulationSettings &sampling,
                                              std::string &error) override
    {
        return first_feed(o, sampling, error);
    }
    std::unique_ptr<TelemetryFeed> orbit_feed(const SimulationSettings &sampling) const override
    {
        return std::make_unique<TleFeed>(tle_, sampling);
    }
    std::string summary_lines() const override { return tle_.summary_lines; }
    /* A sample time without an SGP4 state. */
    std::string run_failure() const override
    {
        return feed_ != nullptr ? feed_->failure() : std::string();
    }

  private:
    static TleSettings settings(const Options &o)
    {
        TleSettings tle;
        tle.path = o.tle;
        tle.satellite = o.satellite;
        tle.sampling = simulation_settings(o);
        return tle;
    }

    TleSource tle_;
    const TleFeed *feed_ = nullptr; /* the last feed made, owned by the run */
};

} // namespace

std::unique_ptr<SourceKind> make_elements_source()
{
    return std::make_unique<ElementsSource>();
}

} // namespace tavri_run
