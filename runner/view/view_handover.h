/*
 * view_handover.h - the hand-over of finished frames from the frame loop
 * to the viewer: one writer (the frame loop), one reader (the viewer's
 * pump).  The writer never waits and never allocates; the reader gets the
 * newest frame written since it last looked, and frames it did not look at
 * in time are replaced by newer ones.
 *
 * A triple buffer: the writer fills its own slot, then swaps it with the
 * middle slot, marking that slot new; the reader swaps its slot with the
 * middle one when the mark is there.
 */
#ifndef TAVRI_RUN_VIEW_HANDOVER_H
#define TAVRI_RUN_VIEW_HANDOVER_H

#include <atomic>
#include <cstdint>

#include "model/frame_observer.h"

namespace tavri_run
{

/* What the viewer shows of one frame. */
struct ViewFrame {
    std::uint64_t run = 0;   /* which start of the run (1, 2, ...: begun again) */
    std::int64_t frame = -1; /* -1: none yet */
    double time = 0.0;       /* host seconds */
    std::int64_t utc_ms = 0; /* the plug-in clock's reading during the frame */
    FrameKind kind = FrameKind::no_update;
    NodeValues values = {};     /* frames-CSV order */
    bool telemetry_sun = false; /* a sample so far gave the Sun line of sight */
    FrameCounts counts;
};

class FrameHandover
{
  public:
    /* Writer: hands over a copy of frame. */
    void put(const ViewFrame &frame)
    {
        slots_[back_] = frame;
        back_ = middle_.exchange(back_ | NEW, std::memory_order_acq_rel) & INDEX;
    }
    /* Reader: the newest frame handed over since the last take, or null
     * when there is none.  The frame stays valid until the next take. */
    const ViewFrame *take()
    {
        if ((middle_.load(std::memory_order_acquire) & NEW) == 0)
            return nullptr;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & INDEX;
        return &slots_[front_];
    }

  private:
    static constexpr unsigned INDEX = 3u, NEW = 4u;
    ViewFrame slots_[3];
    unsigned back_ = 0; /* the writer's */
    alignas(64) std::atomic<unsigned> middle_{1};
    alignas(64) unsigned front_ = 2; /* the reader's */
};

} // namespace tavri_run

#endif
