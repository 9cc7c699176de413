/*
 * realtime_pacer.h - frames paced to the wall clock: the frame at host
 * time t runs no earlier than t seconds after the first wait.
 */
#ifndef TAVRI_RUN_REALTIME_PACER_H
#define TAVRI_RUN_REALTIME_PACER_H

#include <chrono>

#include "model/frame_pacer.h"

namespace tavri_run
{

class RealtimePacer : public FramePacer
{
  public:
    /* Waits in short slices, so that a stopping signal ends the wait
     * (stop) within a tenth of a second; never asks for a restart. */
    Pace wait_until(double t) override;
    /* Host time 0 at the given instant instead of the first wait. */
    void start_at(std::chrono::steady_clock::time_point zero)
    {
        start_ = zero;
        started_ = true;
    }

  private:
    std::chrono::steady_clock::time_point start_{};
    bool started_ = false;
};

} // namespace tavri_run

#endif
