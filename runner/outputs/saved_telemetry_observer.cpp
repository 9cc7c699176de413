/*
 * saved_telemetry_observer.cpp - the telemetry of a run written as it is used.
 */
#include "saved_telemetry_observer.h"

#include <cerrno>
#include <cstring>

bool SavedTelemetryObserver::open(const std::string &path, std::string &error)
{
    path_ = path;
    errno = 0;
    if (writer_.open(path, error))
        return true;
    if (errno != 0)
        error += std::string(": ") + std::strerror(errno);
    return false;
}

void SavedTelemetryObserver::on_frame(const FrameRecord &record, const FrameCounts &)
{
    if (record.sample != nullptr)
        writer_.write(*record.sample);
}

bool SavedTelemetryObserver::finish(std::string &error)
{
    errno = 0;
    if (writer_.close())
        return true;
    /* The writer's close leaves the reason of the first failure. */
    const int why = errno;
    error = path_ + ": writing the telemetry failed: " + std::strerror(why != 0 ? why : EIO) +
            "; the file is incomplete";
    return false;
}
