/*
 * view_bind.cpp - checking the viewer's listening address.
 */
#include "view_bind.h"

#include <algorithm>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace tavri_run
{

// Answers questions about a listening address given as text, parsing it with inet_pton() and
// keeping no state between calls. For a wildcard it walks the machine's interfaces, sorts their
// addresses with is_loopback_address() and joins the two lists. Text of neither family is not
// valid and not loopback, yet view_bind_problem() reports nothing against it, so that check does
// not replace view_bind_valid().
bool view_bind_valid(const std::string &text)
{
    in_addr v4;
    in6_addr v6;
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 ||
           inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

bool is_loopback_address(const std::string &text)
{
    in_addr v4;
    in6_addr v6;
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

std::vector<std::string> view_reachable_addresses(const std::string &bound)
{
    in_addr v4;
    in6_addr v6;
    const bool any4 = inet_pton(AF_INET, bound.c_str(), &v4) == 1 && v4.s_addr == INADDR_ANY;
    const bool any6 =
        !any4 && inet_pton(AF_INET6, bound.c_str(), &v6) == 1 && IN6_IS_ADDR_UNSPECIFIED(&v6);
    if (!any4 && !any6)
        return {bound};
    std::vector<std::string> outside, loopback;
    ifaddrs *list = nullptr;
    // When the interfaces cannot be listed, the loopback address of the same family is offered,
    // which a wildcard socket also covers.
    if (getifaddrs(&list) != 0)
        return {any4 ? "127.0.0.1" : "::1"};
    for (const ifaddrs *i = list; i != nullptr; i = i->ifa_next) {
        // An interface entry may have no address, so the pointer is tested before its family is
        // read.
        if (i->ifa_addr == nullptr || !(i->ifa_flags & IFF_UP))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (any4 && i->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr, text,
                      sizeof text);
        } else if (any6 && i->ifa_addr->sa_family == AF_INET6) {
            const in6_addr &a = reinterpret_cast<const sockaddr_in6 *>(i->ifa_addr)->sin6_addr;
            if (IN6_IS_ADDR_LINKLOCAL(&a))
                continue;
            inet_ntop(AF_INET6, &a, text, sizeof text);
        } else {
            continue;
        }
        std::vector<std::string> &into = is_loopback_address(text) ? loopback : outside;
        // An address found on more than one interface is listed once, at its first place.
        if (std::find(into.begin(), into.end(), text) == into.end())
            into.emplace_back(text);
    }
    // The texts were copied into strings, so nothing refers to the list any more when it is freed.
    freeifaddrs(list);
    outside.insert(outside.end(), loopback.begin(), loopback.end());
    return outside;
}

std::string view_bind_problem(const std::string &bound)
{
    in6_addr v6;
    if (inet_pton(AF_INET6, bound.c_str(), &v6) == 1 && IN6_IS_ADDR_V4MAPPED(&v6)) {
        char v4[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &v6.s6_addr[12], v4, sizeof v4);
        return bound +
               " is an IPv4 address written as IPv6 (IPv4-mapped); the viewer's IPv6 "
               "socket takes IPv6 only: give it as " +
               v4;
    }
    return "";
}

} // namespace tavri_run
