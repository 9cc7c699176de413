/*
 * replay_feed.h - recorded telemetry (telemetry CSV), replayed row by row.
 */
#ifndef TAVRI_RUN_REPLAY_FEED_H
#define TAVRI_RUN_REPLAY_FEED_H

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <string>

#include "model/telemetry_feed.h"
#include "telemetry_csv_reader.h"

namespace tavri_run
{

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
    /* True when its columns hold the J2000 position and velocity. */
    bool has_states() const { return has_states_; }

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
    bool has_states_ = false;
    off_t checked_size_ = 0;
    struct timespec checked_mtime_ {
    };
    std::int64_t changed_after_line_ = 0; /* 0: unchanged */
};

} // namespace tavri_run

#endif
