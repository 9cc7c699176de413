/*
 * source_kind.h - one kind of telemetry source (the simulation, a
 * recording, a live stream, an element set, an ephemeris): what the
 * options name, opened and checked before any frame, then made into the
 * run's feed, and made again from its start when the viewer goes back to
 * frame 0.  Each kind is one class in one file (*_source.cpp of this
 * folder), chosen from the table of source_table.cpp.
 */
#ifndef TAVRI_RUN_SOURCE_KIND_H
#define TAVRI_RUN_SOURCE_KIND_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "feeds/iss_simulation.h"
#include "model/telemetry_feed.h"
#include "run_options.h"

namespace tavri_run
{

class SourceKind
{
  public:
    virtual ~SourceKind() = default;

    /* Opens what the options name and checks it.  False with the reason
     * when it is missing or malformed. */
    virtual bool open(const Options &options, std::string &error) = 0;
    /* One line naming the source. */
    virtual std::string description() const = 0;
    /* Host seconds the run lasts when neither --frames nor --duration
     * says, and how a message names that span. */
    virtual double default_duration() const = 0;
    virtual std::string span_text() const = 0;
    /* "FILE: line L, column 1 (time): " of the row whose time sets the
     * last frame, or "" when no row does. */
    virtual std::string last_row_place() const { return {}; }

    /* True when the input arrives as the run goes (its frames follow the
     * wall clock and it cannot be had again); its host time 0 is then
     * live_start(). */
    virtual bool live() const { return false; }
    virtual std::chrono::steady_clock::time_point live_start() const { return {}; }
    /* UTC of host time 0 (Unix ms). */
    virtual std::int64_t epoch_ms(const Options &options) const { return options.epoch_ms; }

    /* The checks of the whole run, whose last frame is at host time end
     * (s).  False with the reason. */
    virtual bool check_run(const Options &options, double end, std::string &error) const
    {
        (void)options, (void)end, (void)error;
        return true;
    }

    /* The run's feed, sampled as sampling says (its duration and attitude
     * those of the run).  Null with the reason when it cannot be made. */
    virtual std::unique_ptr<TelemetryFeed>
    first_feed(const Options &options, const SimulationSettings &sampling, std::string &error) = 0;
    /* A fresh copy of the feed from its start, for a run begun again at
     * frame 0; the one made before is gone.  Null with the reason when
     * the telemetry cannot be had again. */
    virtual std::unique_ptr<TelemetryFeed>
    fresh_feed(const Options &options, const SimulationSettings &sampling, std::string &error) = 0;

    /* A feed of the source's own orbit, apart from the run's feed, whose
     * truth gives the station's place at any host time of the run (the
     * viewer's track ahead and its passes); null where the source knows
     * no orbit (a recording without positions, live input before its
     * first state). */
    virtual std::unique_ptr<TelemetryFeed> orbit_feed(const SimulationSettings &sampling) const
    {
        (void)sampling;
        return nullptr;
    }
    /* How orbit_feed knows the orbit, as the viewer says it. */
    virtual std::string orbit_how() const { return "from the source's own orbit"; }
    /* True when orbit_feed is a prediction from the newest sample, to be
     * made anew as samples arrive. */
    virtual bool orbit_predicted() const { return false; }

    /* Lines the summary adds after the description (each begins "\n"). */
    virtual std::string summary_lines() const { return {}; }
    /* What went wrong in the source during the run, or "". */
    virtual std::string run_failure() const { return {}; }
};

/* The settings of the simulated sampling, made from the options here and
 * nowhere else. */
SimulationSettings simulation_settings(const Options &options);

/* Says at start-up when the source's samples (spacing s apart; what
 * names them) are further apart than the plug-in can follow. */
void note_sample_spacing(double spacing, const char *what);

} // namespace tavri_run

#endif
