/*
 * view_bind.h - the address the viewer listens on (--bind): an IPv4 or
 * IPv6 address in numeric form, nothing else (no name, no empty text).
 */
#ifndef TAVRI_RUN_VIEW_BIND_H
#define TAVRI_RUN_VIEW_BIND_H

#include <string>

/* True when text is an IPv4 address (127.0.0.1) or an IPv6 address
 * (::1) in numeric form. */
bool view_bind_valid(const std::string &text);

/* True when text is a loopback address: 127.0.0.0/8 or ::1 (also as
 * ::ffff:127.x.y.z); such an address is reachable from this machine only. */
bool is_loopback_address(const std::string &text);

#endif
