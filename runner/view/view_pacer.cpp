/*
 * view_pacer.cpp - waiting for the wall clock at a viewer's speed, and the
 * steps and jumps of the viewer's timeline.
 */
#include "view_pacer.h"

#include <algorithm>

#include "io/run_signals.h"

namespace tavri_run
{

namespace
{

/* Longest single sleep: how late a stopping signal may be noticed. */
constexpr auto SLICE = std::chrono::milliseconds(50);

} // namespace

// changed() works out free_running_ for the first speed; its callers hold mutex_.
ViewPacer::ViewPacer(double speed) : speed_(speed)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    changed();
}

Pace ViewPacer::wait_until(double t)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return paced_wait(lock, t);
}

Pace ViewPacer::wait_for_frame(std::int64_t frame, double t)
{
    /* Running free: no lock, no clock, no restart asked for. */
    if (free_running_.load(std::memory_order_acquire) &&
        frame <= stop_after_.load(std::memory_order_relaxed) &&
        t < pause_at_.load(std::memory_order_relaxed)) {
        last_frame_.store(frame, std::memory_order_relaxed);
        return released_.load(std::memory_order_relaxed) || run_signals::stop_requested()
                   ? Pace::stop
                   : Pace::go;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (restart_asked_)
        return answer();
    const std::int64_t target = stop_after_.load();
    if (frame > target) {
        /* The jump's frame has run: pause.  A loop that ran past it before
         * it saw the jump goes back to it when it can. */
        if (last_frame_.load() > target && can_go_back_) {
            restart_asked_ = true;
            changed();
            return answer();
        }
        stop_after_.store(NO_TARGET);
        paused_.store(true);
        anchored_ = false;
        changed();
    }
    if (stop_after_.load() != NO_TARGET && !paused_.load()) {
        /* Jumping: at full speed, whatever the speed. */
        anchored_ = false;
        last_frame_.store(frame);
        return answer();
    }
    /* A jump back asked for while this wait went on ends it (restart). */
    const Pace pace = paced_wait(lock, t);
    if (pace == Pace::go)
        last_frame_.store(frame);
    return pace;
}

Pace ViewPacer::paced_wait(std::unique_lock<std::mutex> &lock, double t)
{
    if (t >= pause_at_.load()) {
        pause_at_.store(HUGE_VAL);
        paused_.store(true);
        anchored_ = false;
        changed();
    }
    for (;;) {
        if (released_.load() || run_signals::stop_requested() || restart_asked_)
            return answer();
        if (paused_.load()) {
            anchored_ = false;
            wake_.wait_for(lock, SLICE);
            continue;
        }
        if (stop_after_.load() != NO_TARGET) {
            anchored_ = false;
            return Pace::go;
        }
        const double speed = speed_.load();
        const Clock::time_point now = Clock::now();
        if (speed == 0.0 || !anchored_) {
            anchored_ = speed != 0.0;
            anchor_time_ = t, anchor_wall_ = now;
            return Pace::go;
        }
        /* Host times beyond about 290 years of wall time are never due. */
        const double ahead = std::min((t - anchor_time_) / speed, 9e9);
        const Clock::time_point due = anchor_wall_ + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(ahead));
        if (now >= due)
            return Pace::go;
        wake_.wait_until(lock, std::min(due, now + SLICE));
    }
}

Pace ViewPacer::answer()
{
    if (released_.load() || run_signals::stop_requested())
        return Pace::stop;
    if (!restart_asked_)
        return Pace::go;
    restart_asked_ = false;
    last_frame_.store(NO_FRAME);
    anchored_ = false;
    changed();
    return Pace::restart;
}

void ViewPacer::set_frames(std::int64_t frames)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    last_of_run_.store(frames == INT64_MAX ? INT64_MAX : frames - 1);
    changed();
}

Pace ViewPacer::at_end(std::int64_t frame)
{
    std::unique_lock<std::mutex> lock(mutex_);
    /* Only a jump or step under way holds the run: it lands here. */
    if (stop_after_.load() == NO_TARGET || restart_asked_)
        return answer();
    last_frame_.store(frame);
    stop_after_.store(NO_TARGET);
    paused_.store(true);
    at_end_ = true;
    anchored_ = false;
    changed();
    while (paused_.load() && !released_.load() && !run_signals::stop_requested() && !restart_asked_)
        wake_.wait_for(lock, SLICE);
    at_end_ = false;
    changed();
    return answer();
}

void ViewPacer::set_speed(double speed)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    speed_.store(speed);
    // With the old anchor, the new speed would apply to time already past: after 100 s at speed 1,
    // a change to 2 would make the next 50 s of wall time's worth of frames overdue.
    anchored_ = false;
    changed();
}

void ViewPacer::set_paused(bool paused)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    paused_.store(paused);
    // Pausing and resuming both give up a jump under way.
    stop_after_.store(NO_TARGET);
    anchored_ = false;
    changed();
}

void ViewPacer::allow_going_back(bool allowed)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    can_go_back_ = allowed;
    changed();
}

bool ViewPacer::go_to(std::int64_t frame)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return go_to_locked(frame);
}

bool ViewPacer::step(std::int64_t frames)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    /* From the frame a jump under way lands on, else from the last one run. */
    const std::int64_t target = stop_after_.load();
    const std::int64_t from = target != NO_TARGET ? target : last_frame_.load();
    const std::int64_t by = std::max<std::int64_t>(frames, 1);
    const std::int64_t end = last_of_run_.load();
    if (end != INT64_MAX && by > end - from)
        return false;
    /* No further than the last frame a jump may name: a step from a jump
     * to the far end must not wrap round to frame 0. */
    const std::int64_t room = (NO_TARGET - 1) - from;
    return go_to_locked(from + std::min(by, room));
}

bool ViewPacer::go_to_locked(std::int64_t frame)
{
    frame = std::max<std::int64_t>(frame, 0);
    if (frame > last_of_run_.load())
        return false;
    const std::int64_t last = last_frame_.load();
    if (frame == last && paused_.load() && !restart_asked_) {
        stop_after_.store(NO_TARGET);
        changed();
        return true;
    }
    if (frame <= last) {
        if (!can_go_back_)
            return false;
        restart_asked_ = true;
    }
    stop_after_.store(frame);
    paused_.store(false);
    anchored_ = false;
    changed();
    return true;
}

ViewPacerState ViewPacer::state() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ViewPacerState s;
    s.speed = speed_.load();
    s.paused = paused_.load();
    s.frame = last_frame_.load();
    const std::int64_t target = stop_after_.load();
    s.target = target == NO_TARGET ? NO_FRAME : target;
    s.restarting = restart_asked_;
    s.can_go_back = can_go_back_;
    const std::int64_t end = last_of_run_.load();
    s.last = end == INT64_MAX ? NO_FRAME : end;
    s.at_end = at_end_;
    return s;
}

void ViewPacer::changed()
{
    // Must be worked out again after each change to these fields, since wait_for_frame skips the
    // lock on its word. The release store pairs with the acquire load there, making the new target
    // visible too.
    free_running_.store(!paused_.load() && !restart_asked_ && !released_.load() &&
                            (speed_.load() == 0.0 || stop_after_.load() != NO_TARGET),
                        std::memory_order_release);
    changes_.fetch_add(1, std::memory_order_acq_rel);
    wake_.notify_all();
}

void ViewPacer::release()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set before changed(), which then turns free running off and wakes a sleeping wait to return
    // false.
    released_.store(true);
    changed();
}

} // namespace tavri_run
