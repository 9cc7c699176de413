/*
 * telemetry_source.h - the telemetry a run's options ask for: the source
 * the table of sources chooses (source_table.h: the built-in simulation,
 * a recording, an element set's orbit, an ephemeris or a live stream),
 * with what any source may have besides (--truth, --attitude); opened and
 * checked before any frame, then made into the run's feed.
 */
#ifndef TAVRI_RUN_TELEMETRY_SOURCE_H
#define TAVRI_RUN_TELEMETRY_SOURCE_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "feeds/aem_attitude.h"
#include "feeds/truth_file.h"
#include "model/telemetry_feed.h"
#include "run_options.h"
#include "source_kind.h"

namespace tavri_run
{

class TelemetrySource
{
  public:
    /* How a source's frames must follow the wall clock. */
    enum class Pacing {
        as_asked,   /* as the options say */
        wall_clock, /* live input: the frames follow the wall clock */
    };

    /* Opens what the options name.  False with the reason when it is
     * missing or malformed. */
    bool open(const Options &options, std::string &error);
    /* The pacing the opened source needs. */
    Pacing pacing() const { return kind_->live() ? Pacing::wall_clock : Pacing::as_asked; }

    /* Before any input is read: a run that --frames or --duration sizes
     * must stay within the frame count and the plug-in's calendar (so that
     * it is refused at once, not after a pass over a large recording).
     * False with the reason. */
    static bool check_sized_run(const Options &options, std::string &error);

    /* Frames to run: --frames, --duration or the source's own span; the
     * run must stay within the plug-in's calendar.  INT64_MAX for a live
     * source without either option.  False with the reason. */
    bool frames(const Options &options, std::int64_t &frames, std::string &error) const;
    /* The checks of the whole run of the given frames that come after the
     * frame count: an element set's SGP4 state over the run.  False with
     * the reason. */
    bool check_run(const Options &options, std::int64_t frames, std::string &error) const;

    /* The feed for a run of the given frames; the source stays its owner.
     * Null with the reason when it cannot be made. */
    TelemetryFeed *feed(const Options &options, std::int64_t frames, std::string &error);

    /* True when the telemetry can be had again from its start (all but a
     * live source). */
    bool can_begin_again() const { return !kind_->live(); }
    /* A fresh feed from the start, in place of the one given before (which
     * goes); null with the reason in error when the recording can no
     * longer be read. */
    TelemetryFeed *fresh_feed(const Options &options, std::int64_t frames, std::string &error);
    /* The station's J2000 position (m) at host time t, asked with t never
     * decreasing, from an orbit of its own (the run's feed is untouched):
     * for the simulation, an element set and an ephemeris; a recording's
     * rows ahead; live input's newest state carried on by a J2 orbit;
     * empty where none is known (each source's orbit_feed). */
    std::function<bool(double t, double position[3])> future_positions(const Options &options,
                                                                       std::int64_t frames) const;
    /* How those positions are known, and whether they are a prediction
     * from the newest sample (made anew as samples arrive). */
    std::string future_how() const { return kind_->orbit_how(); }
    bool future_predicted() const { return kind_->orbit_predicted(); }

    /* One line naming the source, and lines the summary adds after it. */
    std::string description() const { return kind_->description(); }
    std::string summary_text() const;
    /* What went wrong in the source during the run, for standard error
     * (empty when nothing did): an element set's sample time without an
     * SGP4 state. */
    std::string run_failure() const;
    /* UTC of host time 0 (Unix ms): an ephemeris run without --epoch
     * starts at the ephemeris's useable start; every other run at the
     * options' epoch. */
    std::int64_t epoch_ms(const Options &options) const;
    /* A live run's host time 0: the arrival of its header. */
    std::chrono::steady_clock::time_point live_start() const { return kind_->live_start(); }

  private:
    bool open_attitude(const Options &options, std::string &error);
    /* The feed's sampling: the run's duration, the attitude. */
    SimulationSettings sampling(const Options &options, std::int64_t frames) const;

    std::unique_ptr<SourceKind> kind_; /* the source the table chose */
    std::unique_ptr<TelemetryFeed> feed_;
    TruthFile truth_;                             /* --truth, or none */
    std::unique_ptr<FeedWithTruth> with_truth_;   /* the feed with it */
    std::shared_ptr<const AemAttitude> attitude_; /* --attitude, or null */
    std::unique_ptr<AemAttitudeSource> attitude_source_;
    std::string attitude_text_; /* its summary line */
};

} // namespace tavri_run

#endif
