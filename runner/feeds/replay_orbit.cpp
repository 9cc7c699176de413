/*
 * replay_orbit.cpp - a recording's own orbit, between its rows.
 */
#include "replay_orbit.h"

#include <unistd.h>

#include "astro/ephemeris_interpolation.h"

namespace tavri_run
{

ReplayOrbitFeed::~ReplayOrbitFeed()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ReplayOrbitFeed::open(const std::string &path, std::string &error)
{
    fd_ = open_telemetry_input(path, true, error);
    if (fd_ < 0)
        return false;
    reader_ = std::make_unique<TelemetryCsvReader>(path);
    return true;
}

/* The next row with a whole state; false at the end (a malformed line,
 * already reported by the replay itself, is passed over). */
bool ReplayOrbitFeed::read_state(TelemetryRow &row)
{
    std::string error;
    while (!ended_) {
        const TelemetryCsvReader::Next next = read_next_row(fd_, *reader_, row, error);
        if (next == TelemetryCsvReader::Next::end)
            ended_ = true;
        else if (next == TelemetryCsvReader::Next::row &&
                 (row.readable & POSVEL_CHANNELS) == POSVEL_CHANNELS)
            return true;
    }
    return false;
}

const TelemetryRow *ReplayOrbitFeed::advance(double t)
{
    if (!have_after_)
        have_after_ = read_state(after_);
    while (have_after_ && after_.time < t) {
        before_ = after_;
        have_before_ = true;
        have_after_ = read_state(after_);
    }
    return nullptr;
}

/*
 * Given: t, host seconds, with advance(t) called.  Returned: state, the
 * J2000 position (m) and velocity (m/s) of the Hermite polynomial through
 * the two rows about t (a row's own state at its time); false before the
 * first row, after the last or across a gap longer than
 * REPLAY_ORBIT_LONGEST_GAP_S.
 * Reference: Burden and Faires, Numerical Analysis, section 3.4.
 */
bool ReplayOrbitFeed::truth_at(double t, TrueState &state) const
{
    if (!have_after_ || after_.time < t)
        return false;
    if (after_.time == t || !have_before_ || before_.time > t) {
        if (after_.time != t)
            return false;
        for (int k = 0; k < 3; ++k) {
            state.position[k] = after_.value[Channel::pos_x + k];
            state.velocity[k] = after_.value[Channel::vel_x + k];
        }
        return true;
    }
    if (after_.time - before_.time > REPLAY_ORBIT_LONGEST_GAP_S)
        return false;
    const double times[2] = {before_.time, after_.time};
    double p[2][3], v[2][3];
    for (int k = 0; k < 3; ++k) {
        p[0][k] = before_.value[Channel::pos_x + k];
        p[1][k] = after_.value[Channel::pos_x + k];
        v[0][k] = before_.value[Channel::vel_x + k];
        v[1][k] = after_.value[Channel::vel_x + k];
    }
    hermite_interpolate(2, times, p, v, t, state.position, state.velocity);
    return true;
}

bool has_state_columns(const std::vector<int> &columns)
{
    std::uint32_t held = 0;
    for (int c : columns)
        if (c >= 0 && c < CHANNEL_COUNT)
            held |= 1u << c;
    return (held & POSVEL_CHANNELS) == POSVEL_CHANNELS;
}

} // namespace tavri_run
