/*
 * ephemeris_source.cpp - a CCSDS orbit ephemeris (--ephemeris),
 * interpolated at each sample; without --epoch the run starts at its
 * useable start, and it lasts one orbit or what is left of its span.
 */
#include <cmath>
#include <cstdio>

#include "feeds/oem_feed.h"
#include "source_kind.h"

namespace tavri_run
{

namespace
{

// Loads an orbit ephemeris once in open and answers everything else from the result kept in
// ephemeris_, so open must have succeeded before the other methods are called. Each feed is built
// from that kept result, which lets the run begin again without another open.
class EphemerisSource : public SourceKind
{
  public:
    bool open(const Options &o, std::string &error) override
    {
        if (!open_oem_source(settings(o), ephemeris_, error))
            return false;
        // Warnings go to standard error and do not make open fail.
        for (const std::string &warning : ephemeris_.warnings)
            std::fprintf(stderr, "tavri-run: warning: %s\n", warning.c_str());
        // The spacing is in seconds: a rate of 10 gives 0.1.
        note_sample_spacing(1.0 / o.sample_rate, "--sample-rate makes samples");
        return true;
    }
    std::string description() const override { return ephemeris_.description; }
    /* One orbit, or what is left of the useable span. */
    double default_duration() const override
    {
        // The orbit is rounded up to hold a whole one, the remainder down to stay inside the span:
        // 5558.3 and 9000.7 give 5559, but 5558.3 and 3000.7 give 3000. Less than a second left
        // gives 0.
        return std::fmin(std::ceil(ephemeris_.period_seconds), std::floor(ephemeris_.seconds_left));
    }
    std::string span_text() const override { return "the ephemeris's orbit"; }
    // Ignores the options passed in; the epoch is the one open left in ephemeris_.
    std::int64_t epoch_ms(const Options &) const override { return ephemeris_.epoch_ms; }
    bool check_run(const Options &o, double end, std::string &error) const override
    {
        return check_oem_run(settings(o), ephemeris_, end, error);
    }
    std::unique_ptr<TelemetryFeed> first_feed(const Options &, const SimulationSettings &sampling,
                                              std::string &) override
    {
        return std::make_unique<EphemerisFeed>(ephemeris_, sampling);
    }
    std::unique_ptr<TelemetryFeed> fresh_feed(const Options &o, const SimulationSettings &sampling,
                                              std::string &error) override
    {
        // Never null, and error stays untouched, as first_feed uses neither options nor error.
        return first_feed(o, sampling, error);
    }
    std::unique_ptr<TelemetryFeed> orbit_feed(const SimulationSettings &sampling) const override
    {
        return std::make_unique<EphemerisFeed>(ephemeris_, sampling);
    }
    std::string summary_lines() const override { return ephemeris_.summary_lines; }

  private:
    static OemSettings settings(const Options &o)
    {
        OemSettings oem;
        oem.path = o.ephemeris;
        oem.sampling = simulation_settings(o);
        oem.epoch_given = o.epoch_given;
        return oem;
    }

    OemSource ephemeris_;
};

} // namespace

std::unique_ptr<SourceKind> make_ephemeris_source()
{
    return std::make_unique<EphemerisSource>();
}

} // namespace tavri_run
