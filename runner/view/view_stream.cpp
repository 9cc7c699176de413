/*
 * view_stream.cpp - frames and log entries handed to the viewer.
 */
#include "view_stream.h"

#include <cstring>

// Turns the run's callbacks into what the viewer reads: each frame is copied into one reused
// scratch record, stamped with the number of the current start, and put into the handover. That
// record is filled without a lock, so on_start and on_frame must not overlap.
void ViewStream::on_start(const RunInfo &info)
{
    const std::lock_guard<std::mutex> lock(info_mutex_);
    info_ = info;
    scratch_.run = ++starts_;
}

void ViewStream::on_log(std::int64_t frame, double time, const tavri_host::LogEntry &entry)
{
    log_.add(frame, time, entry);
}

void ViewStream::on_frame(const FrameRecord &record, const FrameCounts &counts)
{
    scratch_.frame = record.frame;
    scratch_.time = record.time;
    scratch_.utc_ms = record.utc_ms;
    scratch_.kind = record.kind;
    std::memcpy(scratch_.values, record.values, sizeof scratch_.values);
    scratch_.counts = counts;
    handover_.put(scratch_);
}

bool ViewStream::finish(std::string &)
{
    end();
    return true;
}

bool ViewStream::run_info(RunInfo &info, std::uint64_t &starts) const
{
    const std::lock_guard<std::mutex> lock(info_mutex_);
    // Before the first start, info is left untouched.
    if (starts_ > 0)
        info = info_;
    starts = starts_;
    return starts_ > 0;
}
