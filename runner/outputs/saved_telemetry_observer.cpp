/*
 * saved_telemetry_observer.cpp - the telemetry of a run written as it is used.
 */
#include "saved_telemetry_observer.h"

namespace tavri_run
{

bool SavedTelemetryObserver::open(const std::string &path, std::string &error)
{
    return writer_.open(path, error);
}

void SavedTelemetryObserver::on_frame(const FrameRecord &record, const FrameCounts &)
{
    if (record.sample != nullptr)
        writer_.write(*record.sample);
}

bool SavedTelemetryObserver::finish(std::string &error)
{
    if (writer_.close())
        return true;
    error = writer_.failure_line(SAVED_TELEMETRY);
    return false;
}

} // namespace tavri_run
