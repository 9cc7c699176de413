/*
 * view_pacer.h - frame pacing that a viewer controls: a speed (host
 * seconds per wall-clock second, or 0 for as fast as the machine allows),
 * paused or running.  Changes come from the viewer's threads; the frame
 * loop waits in wait_until, which a change or a stopping signal (Ctrl-C)
 * ends at once or within a twentieth of a second.
 */
#ifndef TAVRI_RUN_VIEW_PACER_H
#define TAVRI_RUN_VIEW_PACER_H

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "frame/frame_pacer.h"

class ViewPacer : public FramePacer
{
  public:
    explicit ViewPacer(double speed);

    /* The frame loop's wait.  After any change of speed or a resume, the
     * frame waited for next runs at once and host time goes on from it at
     * the new speed. */
    bool wait_until(double t) override;

    /* From any thread.  speed must satisfy view_speed_valid. */
    void set_speed(double speed);
    void set_paused(bool paused);
    /* Pauses the run once, before the first frame at host time t or later
     * (before the run starts only). */
    void pause_at(double t) { pause_at_.store(t); }
    /* Ends every wait, now and later: wait_until returns false. */
    void release();

    double speed() const { return speed_.load(std::memory_order_relaxed); }
    bool paused() const { return paused_.load(std::memory_order_relaxed); }
    /* Counts changes of speed or pause, for those who show the state. */
    unsigned changes() const { return changes_.load(std::memory_order_acquire); }

  private:
    using Clock = std::chrono::steady_clock;
    void changed();

    std::atomic<double> speed_;
    std::atomic<bool> paused_{false};
    std::atomic<double> pause_at_{HUGE_VAL}; /* host time of the pause to come */
    std::atomic<bool> released_{false};
    std::atomic<unsigned> changes_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool anchored_ = false;           /* under mutex_: anchor_time_ and anchor_wall_ hold */
    double anchor_time_ = 0.0;        /* host seconds ... */
    Clock::time_point anchor_wall_{}; /* ... due at this wall time */
};

#endif
