/*
 * view_pacer.h - frame pacing that a viewer controls: a speed (host
 * seconds per wall-clock second, or 0 for as fast as the machine allows),
 * paused or running, and the timeline: a step of some frames, a jump to a
 * frame ahead (at full speed, then paused), a jump back (the run begins
 * again from frame 0 with a fresh plug-in, at full speed to the frame,
 * then paused).  Changes come from the viewer's threads; the frame loop
 * waits in wait_for_frame, which a change or a stopping signal (Ctrl-C)
 * ends at once or within a twentieth of a second, with the answer: go,
 * stop (the signal, or the waits released), or restart for a jump back.
 */
#ifndef TAVRI_RUN_VIEW_PACER_H
#define TAVRI_RUN_VIEW_PACER_H

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "model/frame_pacer.h"

namespace tavri_run
{

/* What the viewer shows of the pacer. */
struct ViewPacerState {
    double speed = 1.0;
    bool paused = false;
    std::int64_t frame = -1;  /* the last frame let run (-1: none yet) */
    std::int64_t target = -1; /* the frame a jump or step runs to (-1: none) */
    bool restarting = false;  /* a jump back is beginning the run again */
    bool can_go_back = false; /* the run can begin again (not live telemetry) */
    std::int64_t last = -1;   /* the run's last frame (-1: no end known) */
    bool at_end = false;      /* held on the last frame after a jump or step to it */
};

class ViewPacer : public FramePacer
{
  public:
    /* No frame number. */
    static constexpr std::int64_t NO_FRAME = -1;

    explicit ViewPacer(double speed);

    /* The frame loop's waits.  After any change of speed or a resume, the
     * frame waited for next runs at once and host time goes on from it at
     * the new speed.  A stopping signal or release answers stop, before
     * all else; a jump back asked for answers restart, and is then taken:
     * no frame counts as run, and the next wait is for frame 0.
     * wait_until is the wait of a loop that does not number its frames
     * (no step or jump applies to it). */
    Pace wait_until(double t) override;
    Pace wait_for_frame(std::int64_t frame, double t) override;
    void set_frames(std::int64_t frames) override;
    /* A jump or step that lands on the last frame holds the run there,
     * paused, until it is resumed (go: the run ends), sent back (restart)
     * or stopped (stop); a run that plays to its end ends (go), unless a
     * jump back came during its last frame (restart). */
    Pace at_end(std::int64_t frame) override;

    /* From any thread.  speed must satisfy view_speed_valid. */
    void set_speed(double speed);
    /* Pausing or resuming ends a step or jump under way. */
    void set_paused(bool paused);
    /* Pauses the run once, before the first frame at host time t or later
     * (before the run starts only). */
    void pause_at(double t) { pause_at_.store(t); }
    /* Whether a jump back may begin the run again (not for live telemetry). */
    void allow_going_back(bool allowed);
    /* Frames per host second of the run, for steps given in seconds. */
    void set_frame_rate(double rate) { rate_.store(rate); }
    double frame_rate() const { return rate_.load(); }

    /* The timeline.  go_to runs at full speed until frame has run, then
     * pauses; a frame not after the last one run begins the run again from
     * frame 0 (false, nothing changed, when that is not allowed).  A frame
     * the loop has passed before it saw the jump is reached by beginning
     * again too, when allowed.  step goes frames (at least one) ahead of
     * the frame a jump under way lands on, else of the last frame run, up
     * to frame INT64_MAX - 1 at most. */
    bool go_to(std::int64_t frame);
    bool step(std::int64_t frames);
    /* The run's last frame (INT64_MAX while no end is known): a jump or
     * step beyond it is refused (false, nothing changed). */
    std::int64_t last_frame_of_run() const { return last_of_run_.load(); }

    /* Ends every wait, now and later: the waits answer stop. */
    void release();

    double speed() const { return speed_.load(std::memory_order_relaxed); }
    bool paused() const { return paused_.load(std::memory_order_relaxed); }
    ViewPacerState state() const;
    /* Counts changes of speed, pause or timeline, for those who show the state. */
    unsigned changes() const { return changes_.load(std::memory_order_acquire); }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t NO_TARGET = INT64_MAX;

    /* Under mutex_: the shortcut flag from the state, then the news. */
    void changed();
    bool go_to_locked(std::int64_t frame);
    Pace paced_wait(std::unique_lock<std::mutex> &lock, double t);
    /* Under mutex_: the answer of a wait that ends now.  stop when the
     * waits are released or a stopping signal came; else restart when a
     * jump back asked for it (taken: the run begins again, no frame run
     * yet); else go. */
    Pace answer();

    std::atomic<double> speed_;
    std::atomic<double> rate_{60.0};
    std::atomic<bool> paused_{false};
    std::atomic<double> pause_at_{HUGE_VAL}; /* host time of the pause to come */
    std::atomic<bool> released_{false};
    std::atomic<unsigned> changes_{0};
    /* Frames may pass without the lock: running, unpaced or jumping, no
     * restart asked for.  A frame beyond stop_after_ or at pause_at_ takes
     * the lock all the same. */
    std::atomic<bool> free_running_{false};
    std::atomic<std::int64_t> stop_after_{NO_TARGET};  /* the frame a jump runs to */
    std::atomic<std::int64_t> last_frame_{NO_FRAME};   /* the last frame let run */
    std::atomic<std::int64_t> last_of_run_{INT64_MAX}; /* the run's last frame */
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool restart_asked_ = false;      /* under mutex_ */
    bool can_go_back_ = false;        /* under mutex_ */
    bool at_end_ = false;             /* under mutex_: held on the last frame */
    bool anchored_ = false;           /* under mutex_: anchor_time_ and anchor_wall_ hold */
    double anchor_time_ = 0.0;        /* host seconds ... */
    Clock::time_point anchor_wall_{}; /* ... due at this wall time */
};

} // namespace tavri_run

#endif
