/*
 * view_listen.h - the viewer's listening socket, made here rather than by
 * the HTTP library so that a port another program listens on is refused
 * as such: SO_REUSEADDR (a port of a run just ended, in TIME_WAIT, can be
 * taken again) but never SO_REUSEPORT (two runs would share the port).
 */
#ifndef TAVRI_RUN_VIEW_LISTEN_H
#define TAVRI_RUN_VIEW_LISTEN_H

#include <string>

namespace tavri_run
{

/* A non-blocking socket listening on address (an IPv4 or IPv6 address in
 * numeric form) and port (0: any free port), with the port bound in
 * bound_port; -1 with the reason in error ("--view: port N is in use ..."
 * when another socket listens there). */
int view_listen(const std::string &address, int port, int &bound_port, std::string &error);

} // namespace tavri_run

#endif
