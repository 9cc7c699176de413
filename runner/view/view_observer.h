/*
 * view_observer.h - the frame observer of a viewed run: it hands every
 * finished frame and host-log entry over to the viewer without waiting
 * and without allocating, and notes when the run has ended.
 */
#ifndef TAVRI_RUN_VIEW_OBSERVER_H
#define TAVRI_RUN_VIEW_OBSERVER_H

#include <atomic>
#include <mutex>

#include "model/frame_observer.h"
#include "view_handover.h"
#include "view_log_ring.h"
#include "view_marks.h"

namespace tavri_run
{

class ViewObserver : public FrameObserver
{
  public:
    void on_start(const RunInfo &info) override;
    void on_log(std::int64_t frame, double time, const tavri_host::LogEntry &entry) override;
    void on_frame(const FrameRecord &record, const FrameCounts &counts) override;
    bool finish(std::string &error) override;

    /* The viewer's side. */
    FrameHandover &frames() { return handover_; }
    const ViewLogRing &log() const { return log_; }
    const ViewMarks &marks() const { return marks_; }
    /* The run's description, once on_start came (false before), and how
     * often it came (a run begun again from frame 0 starts anew). */
    bool run_info(RunInfo &info, std::uint64_t &starts) const;
    /* True once the last frame has been handed over. */
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    /* Ends the stream of a run that never started or ran its frames. */
    void end() { ended_.store(true, std::memory_order_release); }

  private:
    FrameHandover handover_;
    ViewLogRing log_;
    ViewMarks marks_;
    ViewFrame scratch_;
    bool telemetry_sun_ = false;
    mutable std::mutex info_mutex_;
    RunInfo info_;
    std::uint64_t starts_ = 0;
    std::atomic<bool> ended_{false};
};

} // namespace tavri_run

#endif
