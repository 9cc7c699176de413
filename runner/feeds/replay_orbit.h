/*
 * replay_orbit.h - a recording's own orbit: its J2000 states read ahead
 * of the replay, apart from the run's feed, for where the station goes
 * next (the viewer's track ahead and passes).
 */
#ifndef TAVRI_RUN_REPLAY_ORBIT_H
#define TAVRI_RUN_REPLAY_ORBIT_H

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/telemetry_csv.h"
#include "model/telemetry_feed.h"
#include "telemetry_csv_reader.h"

namespace tavri_run
{

/* Rows further apart than this (s) are not bridged: the orbit is not
 * known between them.  At 1 Hz a recording's rows are 1 s apart. */
constexpr double REPLAY_ORBIT_LONGEST_GAP_S = 600.0;

/* A place to read a recording on from, marked about this often (bytes)
 * by the orbits that read it: at 400 bytes a row, some 650 rows (11 min
 * at 1 Hz); the marks take about 0.2 % of the recording's size. */
constexpr std::uint64_t REPLAY_ORBIT_MARK_SPACING = 256 * 1024;

/* Which file a recording is: a mark holds only for the file it was made
 * in, as it was then. */
struct ReplayOrbitFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified = {};
    bool operator==(const ReplayOrbitFile &o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

/* The start of a line just after a row with a whole state: where the
 * recording may be read on from as if it had been read from its start. */
struct ReplayOrbitMark {
    std::uint64_t offset = 0;      /* of the line's first byte */
    std::int64_t line = 0;         /* lines before it */
    TelemetryCsvParser parser{""}; /* as it was after those lines */
    TelemetryRow state;            /* the row with a whole state just before it */
};

/* The marks the orbits of one recording made, shared by them (each
 * refresh of the viewer's passes reads a fresh orbit from the host time
 * it starts at, not from the recording's start).  Safe to use from any
 * thread. */
class ReplayOrbitIndex
{
  public:
    /* spacing: bytes from one mark to the next, at least. */
    explicit ReplayOrbitIndex(std::uint64_t spacing = REPLAY_ORBIT_MARK_SPACING) : spacing_(spacing)
    {
    }
    /* The last mark of file whose state is before host time t, in mark;
     * false when there is none (the marks of another file are dropped). */
    bool find(const ReplayOrbitFile &file, double t, ReplayOrbitMark &mark);
    /* The offset from which a mark of file is wanted next. */
    std::uint64_t wanted_from(const ReplayOrbitFile &file);
    /* Keeps mark of file when it is at least the spacing after the last
     * one; gives the offset wanted next. */
    std::uint64_t add(const ReplayOrbitFile &file, const ReplayOrbitMark &mark);
    std::size_t size() const;

  private:
    /* The marks of file from now on (those of another file dropped). */
    void hold(const ReplayOrbitFile &file);

    const std::uint64_t spacing_;
    mutable std::mutex mutex_;
    ReplayOrbitFile file_;
    std::vector<ReplayOrbitMark> marks_; /* in growing offset */
};

/* The recording read row by row as the times asked grow, two rows with
 * a whole position and velocity held: between them the cubic Hermite
 * polynomial with their positions and velocities (at 1 s spacing it is
 * well under a millimetre from the orbit; the row current at the time
 * would be up to 7.7 km behind).  Rows without a whole state are passed
 * over; the orbit ends at the last row.  With an index, the first time
 * asked is reached from the index's last mark before it. */
class ReplayOrbitFeed : public TelemetryFeed, private TruthSource
{
  public:
    ReplayOrbitFeed() = default;
    ReplayOrbitFeed(const ReplayOrbitFeed &) = delete;
    ReplayOrbitFeed &operator=(const ReplayOrbitFeed &) = delete;
    ~ReplayOrbitFeed() override;
    /* Opens the recording at path, its marks kept in index (none: read
     * from the start).  False with the reason. */
    bool open(const std::string &path, std::string &error,
              std::shared_ptr<ReplayOrbitIndex> index = nullptr);
    /* Reads on until the rows about host time t are held; gives no row. */
    const TelemetryRow *advance(double t) override;
    const TruthSource *truth() const override { return this; }
    /* Bytes of the recording read so far. */
    std::uint64_t bytes_read() const { return reader_ ? reader_->bytes_added() : 0; }

  private:
    bool truth_at(double t, TrueState &state) const override;
    /* Reads on from the index's last mark before t, if any. */
    void start_before(double t);
    bool read_state(TelemetryRow &row);

    int fd_ = -1;
    ReplayOrbitFile file_;
    std::shared_ptr<ReplayOrbitIndex> index_;
    std::uint64_t mark_from_ = 0; /* offset from which a mark is wanted */
    bool started_ = false;
    std::unique_ptr<TelemetryCsvReader> reader_;
    TelemetryRow before_, after_;
    bool have_before_ = false, have_after_ = false;
};

/* True when a recording's columns hold the whole J2000 position and
 * velocity (columns: the channel of each column after "time"). */
bool has_state_columns(const std::vector<int> &columns);

} // namespace tavri_run

#endif
