/*
 * view_session.cpp - starting and stopping the viewer around a run.
 */
#include "view_session.h"

#include <cstdio>

#include "io/install_layout.h"
#include "view_bind.h"

namespace tavri_run
{

ViewSession::ViewSession()
    : pacer_(1.0), pump_(stream_, pacer_, broadcast_), router_(assets_, broadcast_, pacer_),
      server_(router_, broadcast_)
{
}

ViewSession::~ViewSession()
{
    stop();
}

bool ViewSession::start(const Options &o, std::string &error)
{
    if (!assets_.load(default_web_dir(), default_vendor_dir(), default_scene_description(),
                      error)) {
        error += "; " + data_dir_note();
        return false;
    }
    /* The passes over --observer's place, or over the one the page gives. */
    if (o.observer_given)
        place_.set(o.observer);
    pump_.set_place(&place_);
    router_.set_place(&place_);
    pacer_.set_speed(o.speed);
    pacer_.set_frame_rate(o.rate);
    if (o.pause_at >= 0.0)
        pacer_.pause_at(o.pause_at);
    /* Before the attempt, so that it is seen also when the address is
     * refused. */
    if (!is_loopback_address(o.bind))
        std::fprintf(stderr,
                     "tavri-run: warning: --bind %s is beyond this machine's loopback: anyone "
                     "who can reach that address and has the URL can watch and drive the run\n",
                     o.bind.c_str());
    if (!server_.start(o.bind, o.port, make_view_token(), ViewServer::Settings{}, error))
        return false;
    served_ = true;
    if (!pump_.start(error)) {
        error = "--view: " + error;
        server_.stop();
        return false;
    }
    started_ = true;
    /* For a wildcard address, the page at each address of this machine,
     * those another machine can reach first. */
    const std::vector<std::string> urls = server_.urls();
    std::printf("tavri-run: viewer at %s (the run starts now; Ctrl-C stops it)\n",
                urls.empty() ? server_.url().c_str() : urls.front().c_str());
    for (std::size_t k = 1; k < urls.size(); ++k)
        std::printf("tavri-run: viewer also at %s\n", urls[k].c_str());
    std::fflush(stdout);
    return true;
}

void ViewSession::stop()
{
    if (!started_)
        return;
    started_ = false;
    stream_.end();
    pacer_.release();
    pump_.join();
    /* Every browser still connected gets the end before the server goes:
     * the wait ends as soon as all have it, and at the latest when a
     * stalled one has been dropped. */
    broadcast_.wait_drained(ViewServer::end_delivery_limit());
    server_.stop();
}

namespace
{

/* "1 connection", "2 connections". */
std::string counted(long n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string ViewSession::summary_lines() const
{
    if (!served_)
        return "";
    const ViewServer::Counters n = server_.counters();
    return "\n  viewer     " + counted(n.connections_served, "connection", "connections") + ", " +
           counted(n.streams_served, "stream", "streams") + ", " +
           counted(n.made_room, "connection", "connections") + " shut to make room";
}

} // namespace tavri_run
