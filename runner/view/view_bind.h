/*
 * view_bind.h - the address the viewer listens on (--bind): an IPv4 or
 * IPv6 address in numeric form, nothing else (no name, no empty text).
 */
#ifndef TAVRI_RUN_VIEW_BIND_H
#define TAVRI_RUN_VIEW_BIND_H

#include <string>
#include <vector>

namespace tavri_run
{

/* True when text is an IPv4 address (127.0.0.1) or an IPv6 address
 * (::1) in numeric form. */
bool view_bind_valid(const std::string &text);

/* True when text is a loopback address: 127.0.0.0/8 or ::1 (also as
 * ::ffff:127.x.y.z); such an address is reachable from this machine only. */
bool is_loopback_address(const std::string &text);

/* The addresses a browser can reach a server listening on bound at: for
 * a wildcard (0.0.0.0, ::) those of this machine's interfaces that are up,
 * of bound's family (the IPv6 wildcard listens on IPv6 only), those
 * beyond loopback first, without link-local IPv6 ones (a URL cannot carry
 * their zone); else bound itself.  From getifaddrs(3). */
std::vector<std::string> view_reachable_addresses(const std::string &bound);

/* Why bound cannot be listened on although it is an address in numeric
 * form, or "" when nothing is known against it: an IPv4-mapped IPv6
 * address (::ffff:a.b.c.d), which the viewer's IPv6 socket (IPv6 only)
 * cannot bind. */
std::string view_bind_problem(const std::string &bound);

} // namespace tavri_run

#endif
