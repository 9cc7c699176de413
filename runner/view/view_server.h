/*
 * view_server.h - the viewer's HTTP server: GNU libmicrohttpd on a socket
 * made here, one internal thread polling every connection with epoll, so
 * that no connection (slow, idle, half-open or stalled) holds a thread or
 * keeps another from being served.  Every request read is handed to
 * ViewRouter::handle, the one place that decides the answer; this file
 * only moves bytes.  Bounds: MAX_CONNECTIONS kept at once (the one idle
 * or reading a head longest is shut down for a new one); a connection that
 * moves no byte for TIMEOUT is closed; a request body is at most
 * BODY_LIMIT bytes however it is sent (more is counted and dropped, never
 * kept, and refused with 413 once read; a body going on beyond DRAIN_LIMIT
 * ends the connection without an answer); a POST without a length or chunking is
 * answered 411 at once; a connection's head, headers and buffers live in
 * MEMORY_LIMIT bytes.  A stream (/events) is sent as it comes: its
 * connection is suspended while there is nothing to send and resumed by
 * the publishing thread's news or once a BEAT, so that a waiting stream
 * costs no polling; over HTTP/1.0 it is sent without chunked coding and
 * ends with the connection.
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

class ViewServer
{
  public:
    static constexpr int MAX_CONNECTIONS = 512;
    static constexpr std::chrono::seconds TIMEOUT{5};
    static constexpr std::chrono::milliseconds BEAT{1000};
    static constexpr std::size_t BODY_LIMIT = 1024;
    static constexpr std::size_t DRAIN_LIMIT = 4 * 1024 * 1024;
    static constexpr std::size_t MEMORY_LIMIT = 16 * 1024;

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
    /* Connections kept now (not counting those shut down to make room;
     * for tests). */
    int connections() const;
    /* How often a waiting stream is woken without news (BEAT; tests set
     * it long, so that only news can wake a stream).  Before start(). */
    void set_beat(std::chrono::milliseconds beat) { beat_ = beat; }
    /* Streams suspended now, waiting for news, and the times a stream had
     * nothing to send (each followed by its suspension: never a busy
     * loop; for tests). */
    int waiting_streams() const;
    long empty_reads() const { return empty_reads_.load(); }

    /* The library's side (view_server.cpp). */
    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    std::atomic<long> empty_reads_{0};
    std::chrono::milliseconds beat_ = BEAT;
    std::string address_;
    std::string token_;
    int port_ = 0;
};

#endif
