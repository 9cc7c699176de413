/*
 * telemetry_feed.cpp - recorded and simulated telemetry feeds.
 */
#include "telemetry_feed.h"

const TelemetryRow *ReplayFeed::advance(double t)
{
    const std::size_t first = next_;
    while (next_ < table_.rows.size() && table_.rows[next_].time <= t)
        ++next_;
    return next_ == first ? nullptr : &table_.rows[next_ - 1];
}

const TelemetryRow *SimulationFeed::advance(double t)
{
    const TelemetryRow *row = nullptr;
    while (simulation_.next_sample_time() <= t)
        row = &simulation_.next_sample();
    return row;
}
