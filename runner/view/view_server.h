/*
 * view_server.h - the viewer's HTTP server: GNU libmicrohttpd on a socket
 * made here, one internal thread polling every connection with epoll, so
 * that no connection (slow, idle, half-open or stalled) holds a thread or
 * keeps another from being served.  Every whole request read is handed
 * to ViewRouter::handle, which decides its answer; what the transport
 * alone decides (a head view_head refuses, a body beyond its bound) is
 * refused here, before the router sees it.  Bounds (Settings): at most
 * max_connections kept at once (the one idle or reading a head longest is
 * shut down for a new one); a connection that moves no byte for timeout is
 * closed; a request body is at most body_limit bytes however it is sent
 * (more is counted and dropped, never kept, and refused with 413 once
 * read; a body going on beyond drain_limit ends the connection without an
 * answer); a POST without a length or chunking is answered 411 at once; a
 * connection's head, headers and buffers live in memory_limit bytes.  A
 * stream (/events) is sent as it comes: its connection is suspended while
 * there is nothing to send and resumed by the publishing thread's news or
 * once a beat, so that a waiting stream costs no polling; over HTTP/1.0 it
 * is sent without chunked coding and ends with the connection.
 */
#ifndef TAVRI_RUN_VIEW_SERVER_H
#define TAVRI_RUN_VIEW_SERVER_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "view_broadcast.h"
#include "view_router.h"

namespace tavri_run
{

class ViewServer
{
  public:
    /* The server's bounds; the defaults are those of tavri-run --view
     * (docs/viewer.md), which passes them unchanged.  A test sets the beat
     * long, so that only news can wake a stream. */
    struct Settings {
        int max_connections = 512;                 /* kept at once */
        std::chrono::seconds timeout{5};           /* a connection moving no byte is closed */
        std::chrono::milliseconds beat{1000};      /* a waiting stream is woken without news */
        std::size_t body_limit = 1024;             /* bytes of a request body kept */
        std::size_t drain_limit = 4 * 1024 * 1024; /* bytes of a body read before the end */
        std::size_t memory_limit = 16 * 1024;      /* a connection's head, headers and buffers */
    };

    /* The server's health at one moment: what is held now, and what has
     * been done since start (the connections shut to make room; the times
     * a stream had nothing to send, each followed by its suspension, so
     * never a busy loop). */
    struct Counters {
        int connections = 0;         /* kept now, not counting those shut to make room */
        int streams = 0;             /* viewers' places held now (ViewBroadcast) */
        int waiting_streams = 0;     /* streams suspended now, waiting for news */
        long connections_served = 0; /* since start */
        long streams_served = 0;     /* since start */
        long made_room = 0;          /* connections shut for a new one */
        long empty_reads = 0;
    };

    ViewServer(ViewRouter &router, ViewBroadcast &broadcast);
    ~ViewServer();
    /* Binds address (an IPv4 or IPv6 address in numeric form) and port (0:
     * any free port), tells the router who may use it (token) and serves
     * on a thread of its own within settings.  False with the reason in
     * error: "port N is in use" when another listens there. */
    bool start(const std::string &address, int port, const std::string &token,
               const Settings &settings, std::string &error);
    /* The settings given to start. */
    const Settings &settings() const { return settings_; }
    /* The port bound. */
    int port() const { return port_; }
    /* http://ADDRESS:PORT/?token=TOKEN, the page's address. */
    std::string url() const;
    /* The page's addresses a browser can use: url() but, for a wildcard
     * address (0.0.0.0, ::), one for each address of this machine's
     * interfaces (view_reachable_addresses), those beyond loopback first. */
    std::vector<std::string> urls() const;
    /* The longest the end of the run waits for the streams still connected
     * to send the end: a browser that reads gets it at once; one that
     * stalls is closed when the server stops. */
    static std::chrono::milliseconds end_delivery_limit();
    /* Stops listening, ends every stream and connection, and returns once
     * the server's thread is gone. */
    void stop();
    /* The counters now (also after stop, for the run's summary). */
    Counters counters() const;

    /* The library's side (view_server.cpp). */
    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    std::atomic<long> empty_reads_{0};
    Settings settings_;
    std::string address_;
    std::string token_;
    int port_ = 0;
};

} // namespace tavri_run

#endif
