/*
 * ground_track_observer.cpp - the ground track of the frames.
 */
#include "ground_track_observer.h"

#include <cerrno>
#include <cstring>

#include "io/output_file.h"

bool GroundTrackObserver::open(std::string &error)
{
    OutputFile file;
    if (!file.open(path_, error))
        return false;
    if (file.close())
        return true;
    error = path_ + ": cannot create the file: " + std::strerror(errno);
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
    errno = 0;
    if (map_.write(path_, error))
        return true;
    /* A failed write leaves its reason in errno (a failed creation names
     * its own). */
    const int why = errno;
    if (error.find("cannot create") == std::string::npos)
        error +=
            std::string(": ") + std::strerror(why != 0 ? why : EIO) + "; the picture is incomplete";
    return false;
}
