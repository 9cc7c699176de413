/*
 * view_router.h - the viewer's answer to each whole request read: the
 * server reads a request from a connection, hands it to handle() and
 * writes back what it returns.  What the transport alone decides is
 * refused by the server before a request gets here (view_server.h: a head
 * view_head refuses, 411, 501, a body beyond its bound, 413), and a few
 * answers are libmicrohttpd's own (docs/viewer.md).  It answers
 *   GET  /, /index.html, /app/NAME, /vendor/..., /scene.json  the assets
 *   GET  /events                 the stream (server-sent events); the token needed
 *   POST /control/NAME           the controls (view_controls.h); the token
 *                                header needed, and no other site's Origin
 * 403 to a request whose Host does not name this server or that lacks
 * the token, 503 to a stream beyond the most viewers served (with
 * Retry-After), 410 to a stream after the run's end, 404 to every other
 * path and 405 to other methods.  HEAD is answered as GET (the server
 * sends the head alone; a stream's head takes no place).
 */
#ifndef TAVRI_RUN_VIEW_ROUTER_H
#define TAVRI_RUN_VIEW_ROUTER_H

#include "view_access.h"
#include "view_assets.h"
#include "view_broadcast.h"
#include "view_http.h"
#include "view_pacer.h"
#include "view_place.h"

namespace tavri_run
{

class ViewRouter
{
  public:
    ViewRouter(const ViewAssets &assets, ViewBroadcast &broadcast, ViewPacer &pacer)
        : assets_(assets), broadcast_(broadcast), pacer_(pacer)
    {
    }
    virtual ~ViewRouter() = default;
    /* Who may read and drive the run; set before the first request. */
    void set_access(ViewAccess access) { access_ = std::move(access); }
    const ViewAccess &access() const { return access_; }
    /* Where POST /control/observer sets the observer's place (view_place.h). */
    void set_place(ViewPlace *place) { place_ = place; }

    /* The answer to request.  A stream answer holds one of the viewer's
     * places (response.slot) until it is dropped.  Virtual for the server's
     * fuzz target, which sees what the server hands it. */
    virtual ViewResponse handle(const ViewRequest &request);

  private:
    ViewResponse events(const ViewRequest &request);
    ViewResponse control(const ViewRequest &request);
    static bool from_a_page(const ViewRequest &request);
    bool streams_to(const ViewRequest &request) const;

    const ViewAssets &assets_;
    ViewBroadcast &broadcast_;
    ViewPacer &pacer_;
    ViewPlace *place_ = nullptr;
    ViewAccess access_;
};

/* The seconds a page refused for too many viewers is told to wait. */
inline constexpr int VIEW_RETRY_AFTER_S = 1;

} // namespace tavri_run

#endif
