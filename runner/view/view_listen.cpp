/*
 * view_listen.cpp - binding and listening for the viewer.
 */
#include "view_listen.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "view_bind.h"

namespace tavri_run
{

// The address is parsed and checked before a socket is opened, so the early returns have nothing
// to close. On success the caller owns the descriptor; bound_port is written only then.
int view_listen(const std::string &address, int port, int &bound_port, std::string &error)
{
    // Room for either family, zeroed so that the fields not set below, such as the IPv6 scope, are
    // 0. v4 and v6 are two readings of this same storage.
    sockaddr_storage where{};
    socklen_t length = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&where);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&where);
    // inet_pton takes numeric addresses only, so a host name such as "localhost" ends in the error
    // below and no name is looked up.
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v6;
    } else {
        error = "--view: '" + address + "' is not an IPv4 or IPv6 address";
        return -1;
    }
    const std::string problem = view_bind_problem(address);
    if (!problem.empty()) {
        error = "--view: " + problem;
        return -1;
    }
    const int fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("--view: cannot open a socket: ") + std::strerror(errno);
        return -1;
    }
    // Both options must be set before bind, which is where they take effect.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Without this, a socket on "::" could also take IPv4 connections, depending on the system's
    // setting.
    if (where.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&where), length) != 0 || ::listen(fd, 511) != 0) {
        // Saved at once, since close may overwrite errno before the message is made.
        const int e = errno;
        ::close(fd);
        if (e == EADDRINUSE)
            error = "--view: port " + std::to_string(port) +
                    " is in use (another run or program listens there; --port 0 picks a free port)";
        else if (e == EADDRNOTAVAIL)
            error = "--view: " + address + " is not an address of this machine";
        else
            error = "--view: cannot listen on " + address + " port " + std::to_string(port) + ": " +
                    std::strerror(e);
        return -1;
    }
    // Reads the address back from the kernel, because with port 0 the number is chosen during bind
    // and is not known before.
    socklen_t got = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&where), &got);
    bound_port = ntohs(where.ss_family == AF_INET6 ? v6->sin6_port : v4->sin_port);
    return fd;
}

} // namespace tavri_run
