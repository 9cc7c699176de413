/*
 * view_observer.cpp - frames and log entries handed to the viewer.
 */
#include "view_observer.h"

namespace tavri_run
{

void ViewObserver::on_start(const RunInfo &info)
{
    const std::lock_guard<std::mutex> lock(info_mutex_);
    info_ = info;
    // Counts from 1 and travels in each frame: the pump drops a frame whose number is not that of
    // the run it last greeted.
    scratch_.run = ++starts_;
    marks_.begin(starts_);
    telemetry_sun_ = false;
}

void ViewObserver::on_log(std::int64_t frame, double time, const tavri_host::LogEntry &entry)
{
    log_.add(frame, time, entry);
}

void ViewObserver::on_frame(const FrameRecord &record, const FrameCounts &counts)
{
    scratch_.frame = record.frame;
    scratch_.time = record.time;
    scratch_.utc_ms = record.utc_ms;
    scratch_.kind = record.kind;
    scratch_.values = record.values;
    scratch_.counts = counts;
    /* The Sun line of sight and the attitude it is turned back with. */
    constexpr std::uint32_t SUN_CHANNELS = J2000_CHANNELS | channel_bit(Channel::sun_x) |
                                           channel_bit(Channel::sun_y) |
                                           channel_bit(Channel::sun_z);
    // One record with all these channels readable sets the flag until the next on_start, even if a
    // channel drops out later; the pump then computes no Sun itself.
    if ((record.readable & SUN_CHANNELS) == SUN_CHANNELS)
        telemetry_sun_ = true;
    scratch_.telemetry_sun = telemetry_sun_;
    marks_.note(record);
    handover_.put(scratch_);
}

bool ViewObserver::finish(std::string &)
{
    // Must follow the last on_frame: the pump reads this flag before it takes a frame, so the
    // round that sees the end still gets the last one.
    end();
    return true;
}

bool ViewObserver::run_info(RunInfo &info, std::uint64_t &starts) const
{
    const std::lock_guard<std::mutex> lock(info_mutex_);
    if (starts_ > 0)
        info = info_;
    starts = starts_;
    return starts_ > 0;
}

} // namespace tavri_run
