/*
 * view_broadcast.cpp - fan-out of the viewer's events.
 */
#include "view_broadcast.h"

#include <algorithm>

#include "view_events.h"

namespace tavri_run
{

// Keeps the latest events and bounded histories under one mutex and lets each connection catch up
// at its own pace. A publisher such as publish_state() stores its event, raises a sequence number
// and calls told() once the lock is released. next() compares these numbers with the caller's
// cursor, appends what differs and moves the cursor on. A successful attach() must come before
// streaming and be matched by one detach(), which is what wait_drained() waits for after close().
void ViewBroadcast::set_run(const RunInfo &info)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    run_ = info;
    ++run_seq_;
    track_.clear();
    marks_.clear();
    // The count can now be below a cursor's. next() handles the change of run first and resets the
    // cursor's marks, so its later subtraction cannot wrap.
    marks_made_ = 0;
    // Only the texts are emptied and the sequence numbers stand, so a browser that had not yet got
    // the old event appends nothing and just moves its cursor on.
    frame_event_.clear(); /* of the run before it began again */
    future_event_.clear();
    passes_event_.clear();
}

void ViewBroadcast::publish_frame(std::string event, bool on_ground, double lat, double lon,
                                  std::int64_t utc_ms, double distance)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        frame_event_ = std::move(event);
        ++frame_seq_;
        if (on_ground) {
            // At 16384 points, entries 0, 2, 4 and so on move to the front and 8192 remain. The
            // track thus still reaches back to its start, only with wider spacing, where dropping
            // the oldest would cut it off.
            if (track_.size() >= TRACK_KEPT) {
                std::size_t kept = 0;
                for (std::size_t i = 0; i < track_.size(); i += 2)
                    track_[kept++] = track_[i];
                track_.resize(kept);
            }
            track_.push_back({lat, lon, utc_ms, distance});
        }
    }
    told();
}

void ViewBroadcast::publish_log(std::int64_t number, std::string event)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        logs_.emplace_back(number, std::move(event));
        if (logs_.size() > LOG_KEPT)
            logs_.pop_front();
    }
    told();
}

void ViewBroadcast::publish_marks(const std::vector<ViewMark> &marks)
{
    if (marks.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const ViewMark &m : marks) {
            marks_.push_back(m);
            if (marks_.size() > ViewMarks::MARKS_KEPT)
                marks_.pop_front();
        }
        marks_made_ += marks.size();
    }
    told();
}

void ViewBroadcast::publish_state(std::string event)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        state_event_ = std::move(event);
        ++state_seq_;
    }
    told();
}

void ViewBroadcast::publish_future(std::string event)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        future_event_ = std::move(event);
        ++future_seq_;
    }
    told();
}

void ViewBroadcast::publish_passes(std::string event)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        passes_event_ = std::move(event);
        ++passes_seq_;
    }
    told();
}

void ViewBroadcast::close(std::string end_event)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        end_event_ = std::move(end_event);
        closed_ = true;
    }
    told();
}

bool ViewBroadcast::wait_drained(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition variable is shared with the publishers, so the count is tested anew at each
    // wake-up; the result is false if streams remain when the time is up.
    return news_.wait_for(lock, timeout, [this] { return clients_ == 0; });
}

ViewBroadcast::Attach ViewBroadcast::attach(std::uint64_t *stream)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_)
        return Attach::ended;
    if (clients_ >= MAX_CLIENTS)
        return Attach::full;
    ++clients_;
    streams_.push_back(++streams_made_);
    if (stream != nullptr)
        *stream = streams_made_;
    return Attach::attached;
}

void ViewBroadcast::detach(std::uint64_t stream)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The count falls even when the number is not found, so a detach() without its attach()
        // would free a place somebody holds. Numbers start at 1, so the default 0 matches none.
        --clients_;
        const auto held = std::find(streams_.begin(), streams_.end(), stream);
        if (held != streams_.end())
            streams_.erase(held);
    }
    // Wakes wait_drained(); notify_ is left alone, since no event was published.
    news_.notify_all();
}

bool ViewBroadcast::streaming(std::uint64_t stream) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::find(streams_.begin(), streams_.end(), stream) != streams_.end();
}

// To be called with the mutex released: notify_ may then call back into this object, which would
// deadlock on the non-recursive mutex otherwise.
void ViewBroadcast::told()
{
    news_.notify_all();
    if (notify_)
        notify_();
}

ViewBroadcast::Places ViewBroadcast::places() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return Places{clients_, static_cast<long>(streams_made_)};
}

// The caller must hold the mutex. Only the newest log entry is looked at, so log numbers have to
// rise. After the close this stays true and next() no longer waits.
bool ViewBroadcast::has_news(const ViewCursor &c) const
{
    return closed_ || c.run != run_seq_ || c.frame != frame_seq_ || c.state != state_seq_ ||
           c.marks != marks_made_ || c.future != future_seq_ || c.passes != passes_seq_ ||
           (!logs_.empty() && logs_.back().first > c.log);
}

bool ViewBroadcast::next(ViewCursor &c, std::string &out, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // If the time passes without news, the steps below append nothing and the call returns true,
    // so the caller can simply ask again.
    news_.wait_for(lock, timeout, [&] { return has_news(c); });
    // The hello carries the marks still kept, so the cursor's mark count moves with it, or they
    // would be sent twice. The log position is left as it is, and kept entries the browser lacks
    // follow.
    if (c.run != run_seq_) {
        out += hello_event(run_, track_, marks_);
        c.run = run_seq_;
        c.marks = marks_made_;
    }
    if (c.state != state_seq_) {
        out += state_event_;
        c.state = state_seq_;
    }
    for (const auto &[number, event] : logs_)
        if (number > c.log) {
            out += event;
            c.log = number;
        }
    if (c.marks != marks_made_) {
        /* Those the browser lacks, as far as they are still kept. */
        const std::uint64_t lacking = std::min<std::uint64_t>(marks_made_ - c.marks, marks_.size());
        // With 10 made, 10 kept and the cursor at 7, lacking is 3 and the list starts at index 7.
        // If more were missed than are kept, it starts at 0.
        out += marks_event(marks_, marks_.size() - lacking);
        c.marks = marks_made_;
    }
    if (c.future != future_seq_) {
        out += future_event_;
        c.future = future_seq_;
    }
    if (c.passes != passes_seq_) {
        out += passes_event_;
        c.passes = passes_seq_;
    }
    if (c.frame != frame_seq_) {
        out += frame_event_;
        c.frame = frame_seq_;
    }
    if (closed_) {
        out += end_event_;
        return false;
    }
    return true;
}

} // namespace tavri_run
