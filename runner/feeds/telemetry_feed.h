/*
 * telemetry_feed.h - where the telemetry of a run comes from: recorded rows,
 * the simulation, an element set's orbit (tle_feed.h), an orbit ephemeris
 * (oem_feed.h), a live stream (live_telemetry_feed.h).  A feed is asked,
 * frame by frame with growing host time, for the sample current at that
 * time.
 */
#ifndef TAVRI_RUN_TELEMETRY_FEED_H
#define TAVRI_RUN_TELEMETRY_FEED_H

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "iss_simulation.h"
#include "telemetry_csv_reader.h"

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

/* Recorded rows, read from the file as the frames reach them (memory
 * does not grow with the recording): row i is current from its time to
 * the next row's.  A recording changed while it is replayed (its size or
 * modification time, a line that no longer reads, fewer rows) ends the
 * replay at the last row read before the change was seen. */
class ReplayFeed : public TelemetryFeed
{
  public:
    ReplayFeed() = default;
    ReplayFeed(const ReplayFeed &) = delete;
    ReplayFeed &operator=(const ReplayFeed &) = delete;
    ~ReplayFeed() override;
    /* Opens the recording at path and checks the whole of it in one read
     * pass.  False with the reason, or "PATH: line L, column C: what" for
     * the first malformed line. */
    bool open(const std::string &path, std::string &error);
    std::int64_t rows() const { return rows_; }
    /* Time of the first and of the last row (host seconds; 0 without rows). */
    double first_time() const { return first_time_; }
    double last_time() const { return last_time_; }
    /* The line of the last row (0 without rows). */
    std::int64_t last_row_line() const { return last_row_line_; }

    const TelemetryRow *advance(double t) override;
    /* The recording changed during the replay: the replay ended at the
     * last row read before the change was seen, and the run ends there. */
    bool ended() const override { return changed_after_line_ > 0 && !have_next_; }
    InputEvents input_events() const override;

  private:
    void read_ahead();
    bool unchanged() const;
    void end_changed(std::int64_t last, const std::string &how);

    int fd_ = -1;
    std::unique_ptr<TelemetryCsvReader> reader_;
    MalformedLineReport report_;
    TelemetryRow current_, next_;
    bool have_next_ = false;
    std::int64_t rows_ = 0;      /* checked */
    std::int64_t rows_read_ = 0; /* in the replay */
    double first_time_ = 0.0, last_time_ = 0.0;
    std::int64_t last_row_line_ = 0;
    off_t checked_size_ = 0;
    struct timespec checked_mtime_ {
    };
    std::int64_t changed_after_line_ = 0; /* 0: unchanged */
};

/* The simulation: sample j is current from j / sample_rate on.  It knows
 * the truth at any host time from the last sample it made on. */
class SimulationFeed : public TelemetryFeed, private TruthSource
{
  public:
    explicit SimulationFeed(const SimulationSettings &settings) : simulation_(settings) {}
    const TelemetryRow *advance(double t) override;
    const TruthSource *truth() const override { return this; }

  private:
    bool truth_at(double t, TrueState &state) const override;

    IssSimulation simulation_;
};

#endif
