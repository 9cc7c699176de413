/*
 * view_server.h - the viewer's HTTP server: one thread that accepts the
 * connections, reads each request within the parser's bounds, asks the
 * router for the answer and writes it, all on non-blocking sockets, so
 * that no connection (slow, idle, half-open or stalled) holds a thread
 * or keeps another from being served.  Bounds: MAX_CONNECTIONS at once
 * (the one idle or reading longest is dropped for a new one); a request
 * must be complete within REQUEST_TIMEOUT of its first byte, an idle
 * connection is closed after IDLE_TIMEOUT, and one that takes no bytes of
 * an answer for WRITE_TIMEOUT is dropped.  A stream is written without
 * chunked coding and ends with the connection (fine for HTTP/1.0 too).
 */
#ifndef TAVRI_RUN_VIEW_SERVER_H
#define TAVRI_RUN_VIEW_SERVER_H

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "view_broadcast.h"
#include "view_router.h"

class ViewServer
{
  public:
    static constexpr int MAX_CONNECTIONS = 512;
    static constexpr std::chrono::milliseconds REQUEST_TIMEOUT{5000};
    static constexpr std::chrono::milliseconds IDLE_TIMEOUT{5000};
    static constexpr std::chrono::milliseconds WRITE_TIMEOUT{2000};

    ViewServer(ViewRouter &router, ViewBroadcast &broadcast);
    ~ViewServer();
    /* Binds address (an IPv4 or IPv6 address in numeric form) and port (0:
     * any free port), tells the router who may use it (token) and serves
     * on a thread of its own.  False with the reason in error: "port N is
     * in use" when another listens there. */
    bool start(const std::string &address, int port, const std::string &token, std::string &error);
    /* The port bound. */
    int port() const { return port_; }
    /* http://ADDRESS:PORT/?token=TOKEN, the page's address. */
    std::string url() const;
    /* The longest a stream still connected at the end takes to send the
     * end or give up: a browser that reads gets it at once; one that
     * stalls is dropped when its write times out, twice at most (the
     * write under way, then the end's). */
    static std::chrono::milliseconds end_delivery_limit();
    /* Stops listening and ends every connection. */
    void stop();
    /* Connections open now (for tests). */
    int connections() const { return open_.load(); }
    /* The most bytes of a request any connection has held (for tests). */
    std::size_t largest_buffer() const { return largest_.load(); }

  private:
    struct Loop;
    void run();

    ViewRouter &router_;
    ViewBroadcast &broadcast_;
    std::unique_ptr<Loop> loop_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> open_{0};
    std::atomic<std::size_t> largest_{0};
    std::string address_;
    std::string token_;
    int port_ = 0;
};

#endif
