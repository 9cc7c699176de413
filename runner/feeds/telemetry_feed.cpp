/*
 * telemetry_feed.cpp - recorded and simulated telemetry feeds.
 */
#include "telemetry_feed.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "io/run_signals.h"

// Replays a recording from one open descriptor in two passes, and hands out simulated samples,
// both as host time grows. open() parses the whole file, rewinds it and starts a second reader;
// until it succeeds, advance() gives null. read_ahead() keeps one row beyond the current one, so
// advance() knows when the current row is superseded. Should the file differ from what was
// checked, end_changed() stops the replay and records the line for ended() and input_events(). The
// simulation needs no row ahead, since it can tell the time of its next sample.
ReplayFeed::~ReplayFeed()
{
    if (fd_ >= 0)
        close(fd_);
}

bool ReplayFeed::open(const std::string &path, std::string &error)
{
    fd_ = open_telemetry_input(path, true, error);
    if (fd_ < 0)
        return false;
    TelemetryCsvReader check(path);
    TelemetryRow row;
    for (;;) {
        const TelemetryCsvReader::Next n = read_next_row(fd_, check, row, error);
        if (n == TelemetryCsvReader::Next::malformed)
            return false;
        if (n == TelemetryCsvReader::Next::end)
            break;
        if (rows_++ == 0)
            first_time_ = row.time;
        last_time_ = row.time;
    }
    if (!check.have_header()) {
        error = check.parser().missing_header_error();
        return false;
    }
    if (lseek(fd_, 0, SEEK_SET) != 0) {
        error = path + ": cannot read it again from the start: " + std::strerror(errno);
        return false;
    }
    reader_ = std::make_unique<TelemetryCsvReader>(path);
    read_ahead();
    return true;
}

/* The next row into next_.  A line that is malformed now (the file changed
 * since it was checked) is reported and ends the rows. */
void ReplayFeed::read_ahead()
{
    std::string error;
    const TelemetryCsvReader::Next n = read_next_row(fd_, *reader_, next_, error);
    have_next_ = n == TelemetryCsvReader::Next::row;
    if (n == TelemetryCsvReader::Next::malformed)
        report_.report(error + " (the file changed since it was checked)");
}

const TelemetryRow *ReplayFeed::advance(double t)
{
    if (!have_next_ || next_.time > t)
        return nullptr;
    // Rows overtaken between two frames are passed over. With rows at 0, 0.5, 1 and 2,
    // advance(1.2) gives the one at 1, and advance(1.4) then gives null. The copy comes first
    // because read_ahead() overwrites next_.
    do {
        current_ = next_;
        read_ahead();
    } while (have_next_ && next_.time <= t);
    return &current_;
}

const TelemetryRow *SimulationFeed::advance(double t)
{
    const TelemetryRow *row = nullptr;
    /* Many samples may fall between two frames: a stopping signal ends the
     * generation (and the run) early. */
    while (simulation_.next_sample_time() <= t && !run_signals::stop_requested())
        row = &simulation_.next_sample();
    return row;
}

bool SimulationFeed::truth_at(double t, TrueState &state) const
{
    // Infinite and NaN times have no state to compute.
    if (!std::isfinite(t))
        return false;
    const OrbitState s = simulation_.true_state_at(t);
    for (int k = 0; k < 3; ++k)
        state.position[k] = s.r[k], state.velocity[k] = s.v[k];
    return true;
}
