/*
 * view_pump.cpp - the viewer's publishing thread.
 */
#include "view_pump.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "io/start_thread.h"
#include "view_events.h"
#include "view_passes.h"

namespace tavri_run
{

namespace
{

constexpr auto ROUND = std::chrono::microseconds(16667); /* 60 per second */

/* The track ahead is found anew once the run has gone this far past the
 * last one (host seconds), or went back before it; and at most this often
 * in wall-clock time, however fast the run goes. */
constexpr double FUTURE_AGE_S = 60.0;
constexpr auto FUTURE_SPACING = std::chrono::milliseconds(500);
/* A track predicted from the newest sample is made whole again this often
 * (host seconds), from the sample newest then. */
constexpr double PREDICTED_AGE_S = 30.0;
/* The passes likewise, found anew from the current time by a fresh orbit
 * (over a recording, read on from the place marked nearest before it):
 * after 5 minutes of host time, at most every 2 s of the wall clock; at
 * once for a new place. */
constexpr double PASSES_AGE_S = 300.0;
constexpr auto PASSES_SPACING = std::chrono::seconds(2);

} // namespace

ViewPump::ViewPump(ViewObserver &stream, const ViewPacer &pacer, ViewBroadcast &broadcast)
    : stream_(stream), pacer_(pacer), broadcast_(broadcast)
{
}

ViewPump::~ViewPump()
{
    join();
}

bool ViewPump::start(std::string &error)
{
    return start_thread(
        thread_, [this] { run(); }, "sends the frames to the viewer", error);
}

void ViewPump::join()
{
    if (thread_.joinable())
        thread_.join();
}

void ViewPump::set_future(ViewFutureSource source, std::string how, double dut1, bool predicted)
{
    future_ = std::move(source);
    future_predicted_ = predicted;
    future_how_ = std::move(how);
    future_earth_ = EarthOrientation(dut1);
    passes_earth_ = EarthOrientation(dut1);
}

void ViewPump::find_passes(double t)
{
    if (!future_ || place_ == nullptr)
        return;
    ObserverSite site;
    const std::uint64_t changes = place_->get(site);
    if (changes == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    const bool moved = changes != place_seen_ || passes_due_;
    const bool aged = t >= passes_from_ + PASSES_AGE_S || t < passes_from_;
    if (!moved && (!aged || now - passes_made_ < PASSES_SPACING))
        return;
    place_seen_ = changes;
    passes_due_ = false;
    passes_from_ = t;
    passes_made_ = now;
    double until = t;
    const std::vector<Pass> passes =
        view_passes(future_(), passes_earth_, epoch_ms_, t, site, until);
    broadcast_.publish_passes(view_passes_event(site, epoch_ms_ + std::llround(t * 1000.0),
                                                epoch_ms_ + std::llround(until * 1000.0), passes));
}

/* The ticks ahead lie on a grid from the host time the run was first
 * seen at: those passed are dropped, those newly in reach added, so that
 * the source is asked each tick once, in growing time. */
void ViewPump::look_ahead(double t, std::int64_t epoch_ms)
{
    if (!future_)
        return;
    const auto now = std::chrono::steady_clock::now();
    /* The source is asked in growing time: a run gone back starts anew. */
    if (t < future_from_)
        future_due_ = true;
    const bool aged = t >= future_from_ + (future_predicted_ ? PREDICTED_AGE_S : FUTURE_AGE_S);
    if (!future_due_ && (!aged || now - future_made_ < FUTURE_SPACING))
        return;
    /* A prediction is made anew from the newest sample. */
    if (future_predicted_)
        future_due_ = true;
    const bool greeted = future_due_;
    if (future_due_) {
        positions_ = future_();
        ahead_.clear();
        future_known_ = static_cast<bool>(positions_);
    }
    future_due_ = false;
    future_from_ = t;
    future_made_ = now;
    while (!ahead_.empty() && ahead_.front().time < t)
        ahead_.pop_front();
    double next = ahead_.empty() ? t : ahead_.back().time + VIEW_FUTURE_STEP_S;
    while (future_known_ && next <= t + VIEW_FUTURE_SPAN_S) {
        ViewFuturePoint p;
        future_known_ = view_future_point(positions_, future_earth_, epoch_ms, next, p);
        if (future_known_)
            ahead_.push_back(p);
        next += VIEW_FUTURE_STEP_S;
    }
    /* A source that does not know its future says so once, with no ticks. */
    if (positions_ || greeted)
        broadcast_.publish_future(view_future_event(ahead_, positions_ ? future_how_ : ""));
}

void ViewPump::run()
{
    auto due = std::chrono::steady_clock::now();
    while (round()) {
        due += ROUND;
        const auto now = std::chrono::steady_clock::now();
        if (due < now)
            due = now;
        std::this_thread::sleep_until(due);
    }
}

void ViewPump::greet()
{
    /* A run begun again from frame 0 is greeted anew, its track empty. */
    RunInfo info;
    std::uint64_t starts = 0;
    if (stream_.run_info(info, starts) && starts != run_starts_) {
        broadcast_.set_run(info);
        run_starts_ = starts;
        marks_taken_ = 0;
        epoch_ms_ = info.epoch_ms;
        future_due_ = true;
        passes_due_ = true;
        have_time_ = false;
    }
}

bool ViewPump::round()
{
    /* Looked at before the frames, so that the last frame handed over is
     * taken in the round that sees the end. */
    const bool ended = stream_.ended();
    greet();
    const unsigned changes = pacer_.changes();
    if (changes != last_state_) {
        last_state_ = changes;
        broadcast_.publish_state(state_event(pacer_.state()));
    }
    std::vector<ViewLogEntry> entries;
    last_log_ = stream_.log().since(last_log_, entries);
    for (const ViewLogEntry &e : entries)
        broadcast_.publish_log(e.number, log_event(e));
    std::vector<ViewMark> marks;
    marks_taken_ = stream_.marks().since(run_starts_, marks_taken_, marks);
    broadcast_.publish_marks(marks);
    const ViewFrame *f = stream_.frames().take();
    if (f != nullptr && f->run != run_starts_)
        greet(); /* the run began again since the greeting above */
    /* A frame of the run before it began again is not shown. */
    if (f != nullptr && f->run == run_starts_) {
        last_frame_ = f->frame;
        const bool on_ground = f->kind == FrameKind::fresh || f->kind == FrameKind::stale;
        double sun[3];
        if (!f->telemetry_sun)
            sun_.itrs(f->utc_ms, sun);
        broadcast_.publish_frame(frame_event(*f, f->telemetry_sun ? nullptr : sun), on_ground,
                                 f->values[NodeValue::earth_p], f->values[NodeValue::earth_y],
                                 f->utc_ms, f->values[NodeValue::horizon_z]);
        last_time_ = f->time;
        have_time_ = true;
    }
    /* Also while paused: a track ahead left behind by a fast run is
     * brought up to the frame shown. */
    if (have_time_) {
        look_ahead(last_time_, epoch_ms_);
        find_passes(last_time_);
    }
    if (!ended)
        return true;
    broadcast_.close(end_event(last_frame_));
    return false;
}

} // namespace tavri_run
