/*
 * view_future.h - where the station goes next, for the viewer: its ground
 * track over the next orbits from the source's own knowledge of its state
 * (the simulation, an element set, an ephemeris know it at any host time;
 * a recording by its rows ahead; live input by a prediction from its
 * newest sample),
 * each tick with its UTC, height and whether the station is in sunlight.
 */
#ifndef TAVRI_RUN_VIEW_FUTURE_H
#define TAVRI_RUN_VIEW_FUTURE_H

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "astro/erfa_earth_orientation.h"

namespace tavri_run
{

/* The station's J2000 position (m) at host time t (s) as the source knows
 * it; false where it does not know it.  Asked with t never decreasing. */
using ViewFuturePositions = std::function<bool(double t, double position[3])>;
/* Positions from the start of the run, made anew when the run begins again;
 * empty where the source does not know its future. */
using ViewFutureSource = std::function<ViewFuturePositions()>;

/* One tick of the track ahead. */
struct ViewFuturePoint {
    double time = 0.0;       /* host seconds */
    std::int64_t utc_ms = 0; /* UTC of that host time, Unix ms */
    double lat = 0.0;        /* WGS 84 geodetic latitude, degrees */
    double lon = 0.0;        /* east longitude, degrees, [-180, 180) */
    double height_km = 0.0;  /* above the WGS 84 ellipsoid */
    bool sunlit = false;     /* outside the Earth's cylindrical shadow */
};

/* How far ahead and how densely: two orbits of the station (92.9 min
 * each) and a bit, a tick every 30 s (about 230 km of ground). */
constexpr double VIEW_FUTURE_SPAN_S = 3.25 * 3600.0;
constexpr double VIEW_FUTURE_STEP_S = 30.0;

/* The tick at host time t of a run whose host time 0 is UTC epoch_ms: the
 * J2000 position taken to GCRS (frame bias) and to the Earth-fixed frame by
 * earth, the Sun from ERFA's ephemeris.  False where the source does not
 * know the position. */
bool view_future_point(const ViewFuturePositions &positions, EarthOrientation &earth,
                       std::int64_t epoch_ms, double t, ViewFuturePoint &point);

/* The "future" event: the ticks as [time, utc_ms, lat, lon, height_km,
 * sunlit (1/0)] and how the track was found. */
std::string view_future_event(const std::deque<ViewFuturePoint> &ticks, const std::string &how);

} // namespace tavri_run

#endif
