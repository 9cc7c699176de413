/*
 * frame_pacer.h - how the frames of a run follow the wall clock: not at
 * all (as fast as the machine allows), in real time, or as a viewer asks
 * (a speed, paused or running).
 */
#ifndef TAVRI_RUN_FRAME_PACER_H
#define TAVRI_RUN_FRAME_PACER_H

class FramePacer
{
  public:
    virtual ~FramePacer() = default;
    /* Waits until the frame at host time t (seconds) is due.  Returns
     * false when the run is to stop instead (an interrupt came while
     * waiting).  t does not decrease from call to call. */
    virtual bool wait_until(double t) = 0;
};

#endif
