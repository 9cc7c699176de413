/*
 * view_server.h - the viewer's HTTP server.  It answers
 *   GET  /, /index.html, /app/NAME, /vendor/..., /scene.json  the assets
 *   GET  /events                        the stream (server-sent events)
 *   POST /control/pause, /control/resume
 *   POST /control/speed?value=X         (or value=X in a form body)
 *   POST /control/step?frames=N, /control/step?seconds=S, /control/go?frame=N
 *                                       the timeline (view_timeline.h)
 * and 404 to every other path.  Requests are bounded (a request line and
 * headers of 8 KiB each, a body of 1 KiB), connections time out, and a
 * bad control value gets 400 with the reason and changes nothing.
 */
#ifndef TAVRI_RUN_VIEW_SERVER_H
#define TAVRI_RUN_VIEW_SERVER_H

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "view_assets.h"
#include "view_broadcast.h"
#include "view_pacer.h"

namespace httplib
{
class Server;
}

class ViewServer
{
  public:
    ViewServer(const ViewAssets &assets, ViewBroadcast &broadcast, ViewPacer &pacer);
    ~ViewServer();
    /* Binds address and port (0: any free port) and serves on a thread
     * of its own.  False with the reason in error. */
    bool start(const std::string &address, int port, std::string &error);
    /* The port bound. */
    int port() const { return port_; }
    /* http://ADDRESS:PORT/ */
    std::string url() const;
    /* The longest a stream still connected at the end takes to send the
     * end or give up: a browser that reads gets it at once; one that
     * stalls is dropped when its write times out, twice at most (the
     * write under way, then the end's). */
    static std::chrono::milliseconds end_delivery_limit();
    /* Stops listening and ends every connection. */
    void stop();

  private:
    void routes();

    const ViewAssets &assets_;
    ViewBroadcast &broadcast_;
    ViewPacer &pacer_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string address_;
    int port_ = 0;
};

#endif
