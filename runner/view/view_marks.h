/*
 * view_marks.h - the marks of a viewed run on its ground track: a rejected
 * sample, or a telemetry fault (ISS_STATE's attrib flag 4, the page's red
 * lamp), each at the last place the station was shown on the ground.  They
 * are found from every frame, in the frame loop, so that a page that joins
 * later (a reconnect, a reload, another tab) is given them all, and a page
 * that cannot keep up with the frames misses none.
 *
 * A mark of the kind of the one before, within MARK_NEAR_DEG of it in
 * latitude and in longitude, is not made again; the newest MARKS_KEPT are
 * kept.  The frame loop never allocates here and takes the lock only to
 * add a mark; the pump copies what is new.
 */
#ifndef TAVRI_RUN_VIEW_MARKS_H
#define TAVRI_RUN_VIEW_MARKS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "model/frame_observer.h"
#include "model/node_values.h"

namespace tavri_run
{

struct ViewMark {
    double lat = 0.0, lon = 0.0; /* degrees */
    bool fault = false;          /* else a rejected sample */
};

class ViewMarks
{
  public:
    static constexpr std::size_t MARKS_KEPT = 400;
    static constexpr double MARK_NEAR_DEG = 0.5;
    static constexpr long long FAULT_FLAG = 4;

    /* The frame loop: a run (begun again: run counts the starts) starts
     * with no mark. */
    void begin(std::uint64_t run)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        run_ = run, count_ = 0;
        have_ground_ = have_last_ = false;
    }

    /* The frame loop: the marks of one finished frame. */
    void note(const FrameRecord &r)
    {
        if (r.kind == FrameKind::fresh || r.kind == FrameKind::stale) {
            ground_lat_ = r.values[NodeValue::earth_p], ground_lon_ = r.values[NodeValue::earth_y];
            have_ground_ = true;
        }
        if (!have_ground_ || !std::isfinite(ground_lat_) || !std::isfinite(ground_lon_))
            return;
        if (r.kind == FrameKind::rejected)
            add({ground_lat_, ground_lon_, false});
        const double attrib = r.values[NodeValue::iss_state_attrib];
        if (std::isfinite(attrib) && std::fabs(attrib) < 9e15 &&
            (static_cast<long long>(attrib) & FAULT_FLAG) != 0)
            add({ground_lat_, ground_lon_, true});
    }

    /* The pump: the marks of the run numbered run made after the first
     * after of them (those still kept, oldest first) appended to out;
     * returns how many that run has made.  A run other than the present
     * one gives nothing and after back. */
    std::uint64_t since(std::uint64_t run, std::uint64_t after, std::vector<ViewMark> &out) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (run != run_)
            return after;
        const std::uint64_t oldest = count_ > MARKS_KEPT ? count_ - MARKS_KEPT : 0;
        for (std::uint64_t k = std::max(after, oldest); k < count_; ++k)
            out.push_back(ring_[k % MARKS_KEPT]);
        return count_;
    }

  private:
    void add(const ViewMark &m)
    {
        if (have_last_ && last_.fault == m.fault && std::fabs(last_.lat - m.lat) < MARK_NEAR_DEG &&
            std::fabs(last_.lon - m.lon) < MARK_NEAR_DEG)
            return;
        last_ = m, have_last_ = true;
        const std::lock_guard<std::mutex> lock(mutex_);
        ring_[count_ % MARKS_KEPT] = m;
        ++count_;
    }

    /* The frame loop's own. */
    double ground_lat_ = 0.0, ground_lon_ = 0.0;
    bool have_ground_ = false;
    ViewMark last_;
    bool have_last_ = false;
    /* Under mutex_. */
    mutable std::mutex mutex_;
    ViewMark ring_[MARKS_KEPT];
    std::uint64_t count_ = 0;
    std::uint64_t run_ = 0;
};

} // namespace tavri_run

#endif
