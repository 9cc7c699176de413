/*
 * ground_track_observer.cpp - the ground track of the frames.
 */
#include "ground_track_observer.h"

#include <cerrno>

#include "ground_track_svg.h"
#include "io/output_file.h"

namespace tavri_run
{

// The file is opened and closed at once, so no handle is held during the run; finish() has the map
// open the same path again to write the whole picture.
bool GroundTrackObserver::open(std::string &error)
{
    OutputFile file;
    if (!file.open(path_, error))
        return false;
    if (file.close())
        return true;
    // Read errno here, before another call can change it.
    error = creation_failure(path_, errno);
    return false;
}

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

} // namespace tavri_run
