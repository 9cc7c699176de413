/*
 * view_bind.cpp - checking the viewer's listening address.
 */
#include "view_bind.h"

#include <arpa/inet.h>
#include <netinet/in.h>

// Has inet_pton parse the text, which accepts numeric addresses only and returns 1 on success;
// IPv4 is tried before IPv6.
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
    // The last four bytes of a mapped address hold the IPv4 address, so byte 12 is its first
    // number.
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}
