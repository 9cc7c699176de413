/*
 * live_telemetry_feed.h - telemetry CSV read live from a stream (standard
 * input, a pipe, a FIFO) or from a file still being written.
 *
 * A thread of its own reads the input and puts the rows it has read into
 * a bounded queue (it waits while the queue is full, so memory stays
 * bounded whatever comes); the frame loop takes from the queue what has
 * arrived and never waits for the input.  A row becomes current at the
 * first frame that comes after it was read and at or after its time.  A
 * malformed row is reported, counted and skipped; the last good row stays
 * current.  So is a row further ahead of the run's host time (when it is
 * read) than the lead bound: it would hold back every later row.
 *
 * A followed file is followed by its name, as `tail -F` does: a file cut
 * short is read again from its start, a new file at the name (rotation)
 * or one that comes back after a deletion is read from its start, each
 * with its header checked again; rows must go on increasing in time
 * across them.  Each event is reported and counted.  Only a regular file
 * at the name is read (followed_file.h); standard input cannot be
 * followed.
 */
#ifndef TAVRI_RUN_LIVE_TELEMETRY_FEED_H
#define TAVRI_RUN_LIVE_TELEMETRY_FEED_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "followed_file.h"
#include "model/telemetry_feed.h"
#include "telemetry_csv_reader.h"

namespace tavri_run
{

/* How far (s) a live row's time may lie ahead of the run's host time when
 * it is read.  A live source's rows tell the present: a minute covers the
 * buffering of a producer and two clocks set apart by hand, while a row
 * further ahead (a typing slip, a wrong unit) would keep every later row
 * from becoming current until its time came. */
constexpr double LIVE_LEAD_DEFAULT = 60.0;

class LiveTelemetryFeed : public TelemetryFeed
{
  public:
    struct Settings {
        /* At the end of the input, wait for more (a file still being
         * written) instead of ending the run. */
        bool follow = false;
        /* While following: follow the input's name too (truncation,
         * replacement, deletion); not for standard input. */
        bool follow_name = true;
        /* Rows read ahead of the frames, at most. */
        std::size_t queue_rows = 4096;
        /* While following: how often the end of the file is read again. */
        std::chrono::milliseconds follow_interval{100};
        /* A row more than this many seconds after the host time of the
         * run when it is read is reported and skipped. */
        double lead = LIVE_LEAD_DEFAULT;
    };

    LiveTelemetryFeed() = default;
    LiveTelemetryFeed(const LiveTelemetryFeed &) = delete;
    LiveTelemetryFeed &operator=(const LiveTelemetryFeed &) = delete;
    /* Stops the reading thread and closes the input. */
    ~LiveTelemetryFeed() override;

    /* Takes the descriptor fd (closed by the feed) of the input called
     * name, reads up to its header, which must be right, then reads on in
     * the feed's own thread.  Waits for the header as long as it takes.
     * While following, name is the path followed.  False with "NAME: line L, column C: what" (or
     * the reason the input cannot be read, or that it ended before its header). */
    bool start(int fd, const std::string &name, const Settings &settings, std::string &error);

    const TelemetryRow *advance(double t) override;
    /* True once the input ended (not while following) and every row
     * read has become current. */
    bool ended() const override;
    std::int64_t skipped_lines() const override;
    /* A row counts once it is in the queue, every other line once the
     * thread has dealt with it. */
    std::int64_t lines_read() const override;
    InputEvents input_events() const override;
    /* Looks at the followed name taken so far (one at each end of the file
     * reached): a change made before look n began is seen by look n. */
    std::int64_t name_looks() const { return looks_.load(); }

    /* When the header came (host time 0 of a live run). */
    std::chrono::steady_clock::time_point header_arrival() const { return header_arrival_; }

  private:
    std::chrono::steady_clock::time_point header_arrival_{};
    void read_input();
    TelemetryCsvReader::Next next_line(TelemetryRow &row, std::string &error);
    bool wait_for_bytes();
    bool look_at_followed_name();
    bool look_at_name_once();
    bool take_new_file(FollowedFile::Event event);
    void read_from_start();
    void count_event(FollowedFile::Event event);
    bool queue_row(const TelemetryRow &row);

    int fd_ = -1;
    int wake_[2] = {-1, -1}; /* a pipe whose write end stops the thread's waits */
    Settings settings_;
    std::unique_ptr<TelemetryCsvReader> reader_;
    std::unique_ptr<FollowedFile> followed_; /* while following a file by name */
    std::int64_t offset_ = 0;                /* bytes read from fd_ */
    int next_fd_ = -1;                       /* a new file at the followed name, read once fd_ is */
    bool restart_ = false;                   /* the reader starts afresh at its end */
    bool retry_ = false;     /* the file at the name could not be opened: tried at each look */
    double last_time_ = 0.0; /* of the last row read (rows go on increasing) */
    bool have_row_ = false;
    std::int64_t lines_before_ = 0;      /* lines of the files read before this one */
    std::atomic<double> host_time_{0.0}; /* the latest host time of a frame */
    std::atomic<std::int64_t> looks_{0}; /* at the followed name */
    MalformedLineReport report_;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_; /* room in the queue, or stopping */
    std::vector<TelemetryRow> ring_;  /* the queue: count_ rows from head_ on */
    std::size_t head_ = 0, count_ = 0;
    std::int64_t lines_read_ = 0; /* of every file read, rows once queued */
    std::int64_t skipped_ = 0;
    InputEvents events_;
    bool input_ended_ = false;
    bool stopping_ = false;

    TelemetryRow current_; /* touched by the frame loop only */
};

/* Starts feed on the input path names: "-" is standard input, anything
 * else a file (or FIFO) opened for reading; while following, a regular
 * file only, and not standard input.  False with the reason, as
 * LiveTelemetryFeed::start. */
bool start_live_telemetry(LiveTelemetryFeed &feed, const std::string &path,
                          const LiveTelemetryFeed::Settings &settings, std::string &error);

/* How messages name the input path names. */
std::string live_input_name(const std::string &path);

} // namespace tavri_run

#endif
