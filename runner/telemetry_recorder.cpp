/*
 * telemetry_recorder.cpp - the telemetry of a run written as it is used.
 */
#include "telemetry_recorder.h"

bool TelemetryRecorder::open(const std::string &path, std::string &error)
{
    path_ = path;
    return writer_.open(path, error);
}

void TelemetryRecorder::on_frame(const FrameRecord &record, const FrameCounts &)
{
    if (record.sample != nullptr)
        writer_.write(*record.sample);
}

bool TelemetryRecorder::finish(std::string &error)
{
    if (writer_.close())
        return true;
    error = path_ + ": writing the telemetry failed";
    return false;
}
