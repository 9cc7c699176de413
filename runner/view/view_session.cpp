/*
 * view_session.cpp - starting and stopping the viewer around a run.
 */
#include "view_session.h"

#include <cstdio>

ViewSession::ViewSession()
    : pacer_(1.0), pump_(stream_, pacer_, broadcast_), server_(assets_, broadcast_, pacer_)
{
}

ViewSession::~ViewSession()
{
    stop();
}

bool ViewSession::start(const Options &o, std::string &error)
{
    if (!assets_.load(default_web_dir(), default_node_modules(), default_scene_description(),
                      error))
        return false;
    pacer_.set_speed(o.speed);
    pacer_.set_frame_rate(o.rate);
    if (o.pause_at >= 0.0)
        pacer_.pause_at(o.pause_at);
    if (!server_.start(o.bind, o.port, error))
        return false;
    pump_.start();
    started_ = true;
    std::printf("tavri-run: viewer at %s (the run starts now; Ctrl-C stops it)\n",
                server_.url().c_str());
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
