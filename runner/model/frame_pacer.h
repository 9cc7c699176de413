/*
 * frame_pacer.h - how the frames of a run follow the wall clock: not at
 * all (as fast as the machine allows), in real time, or as a viewer asks
 * (a speed, paused or running, stepped, sent to a frame or back to the
 * start).
 */
#ifndef TAVRI_RUN_FRAME_PACER_H
#define TAVRI_RUN_FRAME_PACER_H

#include <cstdint>

namespace tavri_run
{

/* The pacer's answer to the frame loop at the end of a wait. */
enum class Pace {
    go,      /* the frame runs (after the last frame: the run ends there) */
    stop,    /* the run ends now (an interrupt, or the waits released) */
    restart, /* the run begins again from frame 0 with a fresh plug-in */
};

class FramePacer
{
  public:
    virtual ~FramePacer() = default;
    /* Waits until the frame at host time t (seconds) is due, and says
     * whether it runs (go), the run stops instead (stop: an interrupt came
     * while waiting) or begins again (restart).  t does not decrease from
     * call to call, except after a restart. */
    virtual Pace wait_until(double t) = 0;
    /* The frame loop's wait before frame number frame (0, 1, ...) at host
     * time t; a pacer that counts frames overrides it.  The numbers grow
     * by one from call to call, and start at 0 again after a restart. */
    virtual Pace wait_for_frame(std::int64_t frame, double t)
    {
        (void)frame;
        return wait_until(t);
    }
    /* The run's frames are numbered 0 to frames - 1 (INT64_MAX: no end
     * known); told before the first wait and after each restart. */
    virtual void set_frames(std::int64_t frames) { (void)frames; }
    /* After the last frame (frame) has run, before the run ends: a pacer
     * may hold the run there.  go and stop end the run; restart begins it
     * again from frame 0. */
    virtual Pace at_end(std::int64_t frame)
    {
        (void)frame;
        return Pace::go;
    }
};

} // namespace tavri_run

#endif
