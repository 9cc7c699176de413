/*
 * view_pacer.cpp - waiting for the wall clock at a viewer's speed.
 */
#include "view_pacer.h"

#include <algorithm>

#include "io/run_signals.h"

namespace
{

/* Longest single sleep: how late a stopping signal may be noticed. */
constexpr auto SLICE = std::chrono::milliseconds(50);

} // namespace

ViewPacer::ViewPacer(double speed) : speed_(speed) {}

bool ViewPacer::wait_until(double t)
{
    /* Unpaced and running: no lock, no clock. */
    if (speed_.load(std::memory_order_relaxed) == 0.0 && !paused_.load(std::memory_order_relaxed) &&
        t < pause_at_.load(std::memory_order_relaxed))
        return !released_.load(std::memory_order_relaxed) && !run_signals::stop_requested();
    std::unique_lock<std::mutex> lock(mutex_);
    if (t >= pause_at_.load()) {
        pause_at_.store(HUGE_VAL);
        paused_.store(true);
        anchored_ = false;
        changed();
    }
    for (;;) {
        if (released_.load() || run_signals::stop_requested())
            return false;
        if (paused_.load()) {
            anchored_ = false;
            wake_.wait_for(lock, SLICE);
            continue;
        }
        const double speed = speed_.load();
        const Clock::time_point now = Clock::now();
        if (speed == 0.0 || !anchored_) {
            anchored_ = speed != 0.0;
            anchor_time_ = t, anchor_wall_ = now;
            return true;
        }
        /* Host times beyond about 290 years of wall time are never due. */
        const double ahead = std::min((t - anchor_time_) / speed, 9e9);
        const Clock::time_point due = anchor_wall_ + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(ahead));
        if (now >= due)
            return true;
        wake_.wait_until(lock, std::min(due, now + SLICE));
    }
}

void ViewPacer::set_speed(double speed)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        speed_.store(speed);
        anchored_ = false;
    }
    changed();
}

void ViewPacer::set_paused(bool paused)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        paused_.store(paused);
        anchored_ = false;
    }
    changed();
}

void ViewPacer::changed()
{
    changes_.fetch_add(1, std::memory_order_acq_rel);
    wake_.notify_all();
}

void ViewPacer::release()
{
    released_.store(true);
    wake_.notify_all();
}
