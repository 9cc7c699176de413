/*
 * view_pump.h - the viewer's own thread between the frame loop and the
 * browsers: some sixty times a wall-clock second it takes the newest
 * frame and the new log entries from the stream, and the pacer's state,
 * writes them as events and publishes them.  All formatting and
 * allocation of the viewer happens here or in the browsers' threads,
 * never in the frame loop.
 */
#ifndef TAVRI_RUN_VIEW_PUMP_H
#define TAVRI_RUN_VIEW_PUMP_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "view_broadcast.h"
#include "view_future.h"
#include "view_observer.h"
#include "view_pacer.h"
#include "view_place.h"
#include "view_sun.h"

namespace tavri_run
{

class ViewPump
{
  public:
    ViewPump(ViewObserver &stream, const ViewPacer &pacer, ViewBroadcast &broadcast);
    ~ViewPump();
    /* Starts the pump's thread; false with the reason when the system
     * refuses it. */
    bool start(std::string &error);
    /* Returns once the stream has ended and its last frame and the end
     * event are published (call ViewObserver::end first when the run did
     * not run its frames). */
    void join();
    /* Where the station goes next (view_future.h), said to be found "how";
     * dut1: UT1 - UTC, s.  Before start. */
    void set_future(ViewFutureSource source, std::string how, double dut1, bool predicted = false);

    /* The observer's place the passes are found for.  Before start. */
    void set_place(const ViewPlace *place) { place_ = place; }

  private:
    /* Publishes the passes over the observer from host time t when due. */
    void find_passes(double t);
    /* Publishes the track ahead of host time t when it is due. */
    void look_ahead(double t, std::int64_t epoch_ms);
    void run();
    /* Publishes the run's description when it (re)started. */
    void greet();
    /* One round; false once the end is published. */
    bool round();

    ViewObserver &stream_;
    const ViewPacer &pacer_;
    ViewBroadcast &broadcast_;
    std::thread thread_;
    std::uint64_t run_starts_ = 0;
    std::uint64_t marks_taken_ = 0; /* of the run greeted */
    std::int64_t last_log_ = 0;
    unsigned last_state_ = ~0u;
    std::int64_t last_frame_ = -1;
    double last_time_ = 0.0; /* host time of the last frame of the run greeted */
    bool have_time_ = false;
    ViewSun sun_;
    ViewFutureSource future_;
    ViewFuturePositions positions_; /* of the run greeted */
    std::deque<ViewFuturePoint> ahead_;
    bool future_known_ = false; /* the source still knows the ticks asked */
    std::string future_how_;
    bool future_predicted_ = false; /* made anew from the newest sample */
    EarthOrientation future_earth_;
    std::int64_t epoch_ms_ = 0;
    bool future_due_ = true;   /* for the run greeted */
    double future_from_ = 0.0; /* host time of the last track ahead */
    std::chrono::steady_clock::time_point future_made_{};
    const ViewPlace *place_ = nullptr;
    EarthOrientation passes_earth_;
    std::uint64_t place_seen_ = 0;
    bool passes_due_ = true;
    double passes_from_ = 0.0;
    std::chrono::steady_clock::time_point passes_made_{};
};

} // namespace tavri_run

#endif
