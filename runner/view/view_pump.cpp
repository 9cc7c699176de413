/*
 * view_pump.cpp - the viewer's publishing thread.
 */
#include "view_pump.h"

#include <chrono>
#include <vector>

#include "io/start_thread.h"
#include "view_events.h"

namespace
{

constexpr auto ROUND = std::chrono::microseconds(16667); /* 60 per second */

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
                                 f->values[EARTH_P], f->values[EARTH_Y], f->utc_ms,
                                 f->values[HORIZON_Z]);
    }
    if (!ended)
        return true;
    broadcast_.close(end_event(last_frame_));
    return false;
}
