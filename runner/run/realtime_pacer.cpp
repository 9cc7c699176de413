/*
 * realtime_pacer.cpp - waiting for the wall clock.
 */
#include "realtime_pacer.h"

#include <algorithm>
#include <thread>

#include "io/run_signals.h"

namespace tavri_run
{

Pace RealtimePacer::wait_until(double t)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (!started_) {
        started_ = true;
        start_ = now;
    }
    /* Host times beyond about 290 years of wall time are never due. */
    constexpr double LONGEST_WAIT = 9e9;
    const auto due = start_ + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(std::min(t, LONGEST_WAIT)));
    constexpr auto SLICE = std::chrono::milliseconds(100);
    while (!run_signals::stop_requested()) {
        const Clock::time_point at = Clock::now();
        if (at >= due)
            return Pace::go;
        std::this_thread::sleep_for(std::min<Clock::duration>(due - at, SLICE));
    }
    return Pace::stop;
}

} // namespace tavri_run
