/*
 * ground_track_observer.cpp - the ground track of the frames.
 */
#include "ground_track_observer.h"

void GroundTrackObserver::on_start(const RunInfo &info)
{
    title_ = info.title;
    note_ = info.source;
}

void GroundTrackObserver::on_frame(const FrameRecord &r, const FrameCounts &)
{
    if (r.kind == FrameKind::fresh || r.kind == FrameKind::stale)
        track_.add(r.values[EARTH_P], r.values[EARTH_Y]);
}

bool GroundTrackObserver::finish(std::string &error)
{
    return track_.write_svg(path_, title_, note_, error);
}
