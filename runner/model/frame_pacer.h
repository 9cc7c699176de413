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

class FramePacer
{
  public:
    virtual ~FramePacer() = default;
    /* Waits until the frame at host time t (seconds) is due.  Returns
     * false when the run is to stop instead (an interrupt came while
     * waiting).  t does not decrease from call to call. */
    virtual bool wait_until(double t) = 0;
    /* The frame loop's wait before frame number frame (0, 1, ...) at host
     * time t; a pacer that counts frames overrides it.  The numbers grow
     * by one from call to call, and start at 0 again after a restart. */
    virtual bool wait_for_frame(std::int64_t frame, double t)
    {
        (void)frame;
        return wait_until(t);
    }
    /* After a wait returned false: true (once) when the run is to begin
     * again from frame 0 with a fresh plug-in instead of stopping. */
    virtual bool take_restart() { return false; }
    /* The run's frames are numbered 0 to frames - 1 (INT64_MAX: no end
     * known); told before the first wait and after each restart. */
    virtual void set_frames(std::int64_t frames) { (void)frames; }
    /* After the last frame (frame) has run, before the run ends: a pacer
     * may hold the run there.  A wait after it that returns false is
     * followed by take_restart as after any wait. */
    virtual void at_end(std::int64_t frame) { (void)frame; }
};

} // namespace tavri_run

#endif
