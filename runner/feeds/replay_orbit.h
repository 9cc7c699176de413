/*
 * replay_orbit.h - a recording's own orbit: its J2000 states read ahead
 * of the replay, apart from the run's feed, for where the station goes
 * next (the viewer's track ahead and passes).
 */
#ifndef TAVRI_RUN_REPLAY_ORBIT_H
#define TAVRI_RUN_REPLAY_ORBIT_H

#include <memory>
#include <string>

#include "model/telemetry_feed.h"
#include "telemetry_csv_reader.h"

namespace tavri_run
{

/* Rows further apart than this (s) are not bridged: the orbit is not
 * known between them.  At 1 Hz a recording's rows are 1 s apart. */
constexpr double REPLAY_ORBIT_LONGEST_GAP_S = 600.0;

/* The recording read row by row as the times asked grow, two rows with
 * a whole position and velocity held: between them the cubic Hermite
 * polynomial with their positions and velocities (at 1 s spacing it is
 * well under a millimetre from the orbit; the row current at the time
 * would be up to 7.7 km behind).  Rows without a whole state are passed
 * over; the orbit ends at the last row. */
class ReplayOrbitFeed : public TelemetryFeed, private TruthSource
{
  public:
    ReplayOrbitFeed() = default;
    ReplayOrbitFeed(const ReplayOrbitFeed &) = delete;
    ReplayOrbitFeed &operator=(const ReplayOrbitFeed &) = delete;
    ~ReplayOrbitFeed() override;
    /* Opens the recording at path.  False with the reason. */
    bool open(const std::string &path, std::string &error);
    /* Reads on until the rows about host time t are held; gives no row. */
    const TelemetryRow *advance(double t) override;
    const TruthSource *truth() const override { return this; }

  private:
    bool truth_at(double t, TrueState &state) const override;
    bool read_state(TelemetryRow &row);

    int fd_ = -1;
    std::unique_ptr<TelemetryCsvReader> reader_;
    TelemetryRow before_, after_;
    bool have_before_ = false, have_after_ = false, ended_ = false;
};

/* True when a recording's columns hold the whole J2000 position and
 * velocity (columns: the channel of each column after "time"). */
bool has_state_columns(const std::vector<int> &columns);

} // namespace tavri_run

#endif
