/*
 * replay_orbit_reference.h - a recording's orbit as it was read before
 * its places were marked: from the recording's start every time, through
 * the replay's own reader (TelemetryCsvReader), the reference of the
 * orbits read on from a mark; and recordings of a circular orbit to read.
 */
#ifndef TAVRI_RUN_TEST_REPLAY_ORBIT_REFERENCE_H
#define TAVRI_RUN_TEST_REPLAY_ORBIT_REFERENCE_H

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "astro/ephemeris_interpolation.h"
#include "feeds/replay_orbit.h"
#include "feeds/telemetry_csv_reader.h"

namespace replay_orbit_reference
{

using namespace tavri_run;

/* The orbit read from the recording's start, as advance and truth_at of
 * the replay's orbit did before the marks: the two rows with a whole state
 * about the time asked, the Hermite polynomial between them. */
class FromTheStart
{
  public:
    explicit FromTheStart(const std::string &path) : reader_(path)
    {
        std::string error;
        fd_ = open_telemetry_input(path, true, error);
    }
    ~FromTheStart()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FromTheStart(const FromTheStart &) = delete;
    FromTheStart &operator=(const FromTheStart &) = delete;
    bool opened() const { return fd_ >= 0; }

    void advance(double t)
    {
        if (!have_after_)
            have_after_ = read_state(after_);
        while (have_after_ && after_.time < t) {
            before_ = after_;
            have_before_ = true;
            have_after_ = read_state(after_);
        }
    }

    bool truth_at(double t, TrueState &state) const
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

  private:
    bool read_state(TelemetryRow &row)
    {
        std::string error;
        while (!ended_) {
            const TelemetryCsvReader::Next next = read_next_row(fd_, reader_, row, error);
            if (next == TelemetryCsvReader::Next::end)
                ended_ = true;
            else if (next == TelemetryCsvReader::Next::row &&
                     (row.readable & POSVEL_CHANNELS) == POSVEL_CHANNELS)
                return true;
        }
        return false;
    }

    int fd_ = -1;
    TelemetryCsvReader reader_;
    TelemetryRow before_, after_;
    bool have_before_ = false, have_after_ = false, ended_ = false;
};

/* Its positions as the viewer asks them (ViewFuturePositions). */
inline std::function<bool(double, double[3])> positions_from_the_start(const std::string &path)
{
    auto orbit = std::make_shared<FromTheStart>(path);
    return [orbit](double t, double position[3]) {
        orbit->advance(t);
        TrueState state;
        if (!orbit->truth_at(t, state))
            return false;
        for (int k = 0; k < 3; ++k)
            position[k] = state.position[k];
        return true;
    };
}

/* A circular orbit of radius r (m) inclined inc (rad), phase u0 (rad) at
 * t = 0: the J2000 position (m) and velocity (m/s) at t (s). */
inline void circular_state(double t, double r, double inc, double u0, double p[3], double v[3])
{
    const double n = std::sqrt(3.986004418e14 / (r * r * r)), u = u0 + n * t;
    p[0] = r * std::cos(u);
    p[1] = r * std::sin(u) * std::cos(inc);
    p[2] = r * std::sin(u) * std::sin(inc);
    v[0] = -r * n * std::sin(u);
    v[1] = r * n * std::cos(u) * std::cos(inc);
    v[2] = r * n * std::cos(u) * std::sin(inc);
}

/* The cells "px,py,pz,vx,vy,vz" of that state, %.17g. */
inline std::string state_cells(double t, double r = 6778137.0, double inc = 0.9006, double u0 = 0.0)
{
    double p[3], v[3];
    circular_state(t, r, inc, u0, p, v);
    char text[200];
    std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", p[0], p[1], p[2], v[0],
                  v[1], v[2]);
    return text;
}

/* "time,POS_X,POS_Y,POS_Z,VEL_X,VEL_Y,VEL_Z" with the channels' names. */
inline std::string state_header()
{
    std::string h = "time";
    for (int k = 0; k < 3; ++k)
        h += std::string(",") + channel_name(Channel::pos_x + k);
    for (int k = 0; k < 3; ++k)
        h += std::string(",") + channel_name(Channel::vel_x + k);
    return h;
}

} // namespace replay_orbit_reference

#endif
