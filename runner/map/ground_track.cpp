/*
 * ground_track.cpp - the ground track's lines on the map.
 */
#include "ground_track.h"

#include <cmath>

namespace tavri_run
{

namespace
{

constexpr double KEEP_DISTANCE = TRACK_KEEP_PIXELS / MAP_SCALE; /* degrees */

} // namespace

void GroundTrack::break_track()
{
    if (have_last_ && !last_kept_ && !broken_)
        segments_.back().points.push_back(last_);
    last_kept_ = true;
    broken_ = true;
}

void GroundTrack::add(double lat, double lon, bool sunlit)
{
    if (!std::isfinite(lat) || !std::isfinite(lon)) {
        break_track();
        return;
    }
    const GroundPoint p{lat, lon};
    if (!have_last_)
        start_ = p;
    if (broken_) {
        segments_.push_back({sunlit, {p}});
        broken_ = false;
        last_kept_ = true;
    } else if (std::fabs(lon - last_.lon) > 180.0) {
        /* Crossing the 180th meridian: end the piece at the edge where the
         * straight line between the two points meets it, go on from the
         * other edge. */
        if (!last_kept_)
            segments_.back().points.push_back(last_);
        const double edge = last_.lon > 0.0 ? 180.0 : -180.0;
        const double unwrapped = lon + (last_.lon > 0.0 ? 360.0 : -360.0);
        const double f = (edge - last_.lon) / (unwrapped - last_.lon);
        const double crossing = last_.lat + f * (lat - last_.lat);
        segments_.back().points.push_back({crossing, edge});
        segments_.push_back({sunlit, {{crossing, -edge}, p}});
        last_kept_ = true;
    } else if (sunlit != segments_.back().sunlit) {
        /* Into or out of the shadow: the line reaches this point, the
         * next piece starts from it. */
        if (!last_kept_)
            segments_.back().points.push_back(last_);
        segments_.back().points.push_back(p);
        segments_.push_back({sunlit, {p}});
        last_kept_ = true;
    } else if (map_distance(p, segments_.back().points.back()) >= KEEP_DISTANCE) {
        segments_.back().points.push_back(p);
        last_kept_ = true;
    } else {
        last_kept_ = false;
    }
    last_ = p;
    have_last_ = true;
}

std::vector<GroundTrack::Segment> GroundTrack::segments() const
{
    std::vector<Segment> all = segments_;
    if (have_last_ && !last_kept_ && !broken_)
        all.back().points.push_back(last_);
    return all;
}

} // namespace tavri_run
