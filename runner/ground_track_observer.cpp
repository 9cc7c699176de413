/*
 * ground_track_observer.cpp - the ground track of the frames.
 */
#include "ground_track_observer.h"

void GroundTrackObserver::on_start(const RunInfo &info)
{
    map_.start(info);
}

void GroundTrackObserver::on_frame(const FrameRecord &r, const FrameCounts &)
{
    map_.add(r);
}

bool GroundTrackObserver::finish(std::string &error)
{
    return map_.write(path_, error);
}
