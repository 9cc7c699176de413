/*
 * frame_observer.h - what watches a run of the plug-in: each observer is
 * told of the run's start, of every host-log entry and of every finished
 * frame, and is asked at the end to complete what it writes.  Observers
 * know nothing of one another; the frame loop calls them in turn.
 */
#ifndef TAVRI_RUN_FRAME_OBSERVER_H
#define TAVRI_RUN_FRAME_OBSERVER_H

#include <cstdint>
#include <string>

#include "frame_kind.h"
#include "node_values.h"
#include "tavri_host.h"
#include "telemetry_row.h"

namespace tavri_run
{

/* What is known of a run before its first frame. */
struct RunInfo {
    std::int64_t epoch_ms = 0; /* UTC of host time 0, Unix milliseconds */
    double rate = 60.0;        /* frames per second of host time */
    std::int64_t frames = 0;   /* planned; INT64_MAX: until the input ends */
    std::string title;         /* e.g. "tavri_vendra ground track from ..." */
    std::string source;        /* where the telemetry comes from, one line */
};

/* One finished frame, as the host saw it. */
struct FrameRecord {
    std::int64_t frame = 0;  /* k */
    double time = 0.0;       /* host seconds, k / rate */
    std::int64_t utc_ms = 0; /* the plug-in clock's reading during the frame */
    FrameKind kind = FrameKind::no_update;
    NodeValues values = {};               /* node fields after the frame, frames-CSV order */
    const TelemetryRow *sample = nullptr; /* the row that became current for this frame, or null */
    std::uint32_t readable = 0;           /* channels readable in the current row */
};

/* The counts of the run so far, for observers that report them. */
struct FrameCounts {
    std::int64_t fresh = 0;    /* frames that took up a fresh sample */
    std::int64_t stale = 0;    /* frames that propagated the orbit */
    std::int64_t rejected = 0; /* fresh samples the plausibility test refused */
    std::int64_t unreadable =
        0;                 /* frames without an update: tag, position or velocity unreadable */
    std::int64_t idle = 0; /* other frames without an update (waiting for a first sample) */
    std::int64_t attitude_unreadable = 0; /* fresh frames whose attitude could not be read */
    std::int64_t samples = 0;             /* telemetry rows that became current */
    std::int64_t warnings = 0;            /* host log entries, by level */
    std::int64_t statuses = 0;
};

class FrameObserver
{
  public:
    virtual ~FrameObserver() = default;
    /* After the plug-in has loaded, before frame 0. */
    virtual void on_start(const RunInfo &) {}
    /* A host-log entry; frame is -1 for entries made while the plug-in
     * loaded, time the host time of the frame that made it. */
    virtual void on_log(std::int64_t /*frame*/, double /*time*/, const tavri_host::LogEntry &) {}
    /* A finished frame.  Called on the frame loop's thread; must not wait. */
    virtual void on_frame(const FrameRecord &record, const FrameCounts &counts) = 0;
    /* After the last frame, completed or interrupted: completes what the
     * observer writes.  False with error naming the output and the reason
     * when it could not. */
    virtual bool finish(std::string & /*error*/) { return true; }
};

} // namespace tavri_run

#endif
