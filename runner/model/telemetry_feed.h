/*
 * telemetry_feed.h - what a run's telemetry source is to the frame loop: a
 * feed, asked frame by frame with growing host time for the sample current
 * at that time, and what it may know besides (the truth behind it, what
 * happened to its input).  The feeds themselves are in feeds/.
 */
#ifndef TAVRI_RUN_TELEMETRY_FEED_H
#define TAVRI_RUN_TELEMETRY_FEED_H

#include <cstdint>

#include "telemetry_row.h"

namespace tavri_run
{

/* The station's true J2000 state at a host time, where the source knows
 * it (it made the telemetry itself). */
struct TrueState {
    double position[3]; /* m */
    double velocity[3]; /* m/s */
};

class TruthSource
{
  public:
    virtual ~TruthSource() = default;
    /* The true state at host time t (seconds, within the run); false when
     * it is not known there. */
    virtual bool truth_at(double t, TrueState &state) const = 0;
};

/* What happened to the input during a run, besides its rows. */
struct InputEvents {
    /* A file followed by name (--follow): each event counted. */
    std::int64_t truncated = 0, replaced = 0, deleted = 0, recreated = 0;
    /* A recording that changed during its replay: the replay ended after
     * this line (0: it did not change). */
    std::int64_t changed_after_line = 0;
};

class TelemetryFeed
{
  public:
    virtual ~TelemetryFeed() = default;
    /* The row that became current at host time t or since the last call
     * (the latest of them), or null when the current row did not change.
     * t does not decrease from call to call.  Never waits. */
    virtual const TelemetryRow *advance(double t) = 0;
    /* True once no row will ever come again and the run should end (the
     * end of a live stream); a replay or simulation ends by its frame count. */
    virtual bool ended() const { return false; }
    /* Lines of the input found malformed during the run and skipped. */
    virtual std::int64_t skipped_lines() const { return 0; }
    /* Lines of a live input read so far, header, blank and malformed ones
     * included, across every file a followed name held; 0 for a source
     * that is not read as it arrives. */
    virtual std::int64_t lines_read() const { return 0; }
    /* What happened to the input so far. */
    virtual InputEvents input_events() const { return {}; }
    /* The truth behind the telemetry, or null when the source does not know it. */
    virtual const TruthSource *truth() const { return nullptr; }
};

} // namespace tavri_run

#endif
