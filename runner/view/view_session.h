/*
 * view_session.h - what --view adds to a run: the stream observer, the
 * pacer the page controls, the publishing thread and the HTTP server,
 * started before the first frame and stopped after the last.
 */
#ifndef TAVRI_RUN_VIEW_SESSION_H
#define TAVRI_RUN_VIEW_SESSION_H

#include <memory>
#include <string>

#include "model/frame_observer.h"
#include "model/frame_pacer.h"
#include "run_options.h"
#include "view_assets.h"
#include "view_broadcast.h"
#include "view_observer.h"
#include "view_pacer.h"
#include "view_place.h"
#include "view_pump.h"
#include "view_router.h"
#include "view_server.h"

namespace tavri_run
{

class ViewSession
{
  public:
    ViewSession();
    ~ViewSession();
    /* Reads the assets, listens on --bind and --port, prints the URL
     * (with the run's token) to standard output, and a warning to standard
     * error when the address is reachable from other machines.  False
     * with the reason in error. */
    bool start(const Options &options, std::string &error);
    FrameObserver *observer() { return &stream_; }
    FramePacer *pacer() { return &pacer_; }
    /* Whether the page's jump back may begin the run again from frame 0. */
    void allow_going_back(bool allowed) { pacer_.allow_going_back(allowed); }
    /* Where the station goes next, from the source (view_future.h), said
     * on the page to be found "how"; dut1: UT1 - UTC, s.  Before start. */
    void set_future(ViewFutureSource source, std::string how, double dut1, bool predicted = false)
    {
        pump_.set_future(std::move(source), std::move(how), dut1, predicted);
    }
    /* Ends the stream (after the last frame, or when the run failed to
     * start), waits until every browser still connected has the end or
     * has been dropped (ViewServer::end_delivery_limit at most), and
     * stops the server. */
    void stop();
    /* The server's health (ViewServer::Counters) for the run's summary:
     * "\n  viewer     ..." once started, else empty. */
    std::string summary_lines() const;

  private:
    ViewPlace place_;
    ViewAssets assets_;
    ViewObserver stream_;
    ViewPacer pacer_;
    ViewBroadcast broadcast_;
    ViewPump pump_;
    ViewRouter router_;
    ViewServer server_;
    bool started_ = false;
    bool served_ = false;
};

} // namespace tavri_run

#endif
