#include "soak_schedule.h"

namespace soak
{

FrameEvent frame_event(std::int64_t n)
{
    FrameEvent e{};
    e.host_time = 1.0 + static_cast<double>(n) / FRAMES_PER_SECOND;
    e.new_sample = n % FRAMES_PER_SECOND == 0;
    const std::int64_t in_burst = n % BURST_EVERY;
    e.offset = e.new_sample && n >= BURST_EVERY &&
               in_burst < static_cast<std::int64_t>(BURST_SAMPLES) * FRAMES_PER_SECOND;
    e.tag_fault = n % TAG_FAULT_EVERY == TAG_FAULT_EVERY - 1;
    e.paused = n % PAUSE_EVERY == PAUSE_EVERY / 2;
    /* Only after a run that the cycle completed: the minimum interval counts
     * from the last completed run. */
    e.throttled = n % THROTTLE_EVERY == THROTTLE_EVERY / 2 && !e.tag_fault && !e.paused;
    return e;
}

bool pause_within(std::int64_t n, std::int64_t frames)
{
    const std::int64_t since = (n - PAUSE_EVERY / 2) % PAUSE_EVERY;
    return n >= PAUSE_EVERY / 2 && since <= frames;
}

} // namespace soak
