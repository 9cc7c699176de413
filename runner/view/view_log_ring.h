/*
 * view_log_ring.h - the last host-log entries of a run, for the viewer:
 * a fixed ring of fixed-size entries, filled by the frame loop without
 * allocating and read by the viewer's pump.  The lock is held only for
 * the copy of one entry or of the ring, never while anything waits.
 */
#ifndef TAVRI_RUN_VIEW_LOG_RING_H
#define TAVRI_RUN_VIEW_LOG_RING_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tavri_host.h"

namespace tavri_run
{

/* One entry as the viewer shows it; longer texts are cut. */
struct ViewLogEntry {
    std::int64_t number = 0; /* 1, 2, ... in the order logged */
    std::int64_t frame = -1; /* -1: while the plug-in loaded */
    double time = 0.0;       /* host seconds */
    bool warning = false;
    std::int32_t line = 0;
    char file[48] = {};
    char text[256] = {};
};

class ViewLogRing
{
  public:
    static constexpr int CAPACITY = 64;

    void add(std::int64_t frame, double time, const tavri_host::LogEntry &entry);
    /* The entries numbered above after, oldest first (at most CAPACITY);
     * returns the number of the newest entry logged. */
    std::int64_t since(std::int64_t after, std::vector<ViewLogEntry> &out) const;

  private:
    mutable std::mutex mutex_;
    ViewLogEntry ring_[CAPACITY];
    std::int64_t count_ = 0;
};

} // namespace tavri_run

#endif
