/*
 * view_server.cpp - the viewer's connections on one thread, with poll(2).
 */
#include "view_server.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <list>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "view_request_parser.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr auto BEAT = std::chrono::milliseconds(1000);   /* a comment on a quiet stream */
constexpr auto LINGER = std::chrono::milliseconds(1000); /* reading on after a refusal */
constexpr std::size_t READ_PIECE = 4096;
constexpr auto ACCEPT_PAUSE = std::chrono::milliseconds(100); /* after running out of descriptors */

/* One connection and where it is in its request and answer. */
struct Connection {
    enum Phase { reading, writing, streaming, closing } phase = reading;
    int fd = -1;
    std::string local;    /* the address it came in on */
    std::string in;       /* bytes read, not yet a whole request (bounded) */
    bool started = false; /* in holds part of a request */
    std::string out;      /* bytes to write ... */
    std::size_t out_at = 0;
    ViewResponse answer; /* ... then answer.shared_body, and the stream's slot */
    std::size_t shared_at = 0;
    bool keep_alive = false;
    bool stream_over = false; /* the end has been added to out */
    ViewCursor cursor;
    Clock::time_point deadline; /* reading: the request; writing: progress; closing: the close */
    Clock::time_point beat;     /* streaming: the last bytes added */

    bool pending() const
    {
        return out_at < out.size() ||
               (answer.shared_body != nullptr && shared_at < answer.shared_body->size());
    }
};

std::string address_text(const sockaddr_storage &a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(a);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
            inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    } else {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(a).sin_addr, text, sizeof text);
    }
    return text;
}

} // namespace

struct ViewServer::Loop {
    int listener = -1;
    int wake = -1; /* eventfd: news in the broadcast, or stopping */
    std::list<Connection> connections;
};

ViewServer::ViewServer(ViewRouter &router, ViewBroadcast &broadcast)
    : router_(router), broadcast_(broadcast), loop_(std::make_unique<Loop>())
{
}

ViewServer::~ViewServer()
{
    stop();
    broadcast_.set_notify(nullptr);
    if (loop_->listener >= 0)
        ::close(loop_->listener);
    if (loop_->wake >= 0)
        ::close(loop_->wake);
}

bool ViewServer::start(const std::string &address, int port, const std::string &token,
                       std::string &error)
{
    /* A browser that goes away while its answer is written must end that
     * write with an error, not the process. */
    std::signal(SIGPIPE, SIG_IGN);
    sockaddr_storage where{};
    socklen_t length = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&where);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&where);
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
        return false;
    }
    const int fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("--view: cannot open a socket: ") + std::strerror(errno);
        return false;
    }
    /* SO_REUSEADDR lets a new run take the port of one just ended (in
     * TIME_WAIT) but never one that another socket listens on; no
     * SO_REUSEPORT, which would let two runs share it. */
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (where.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&where), length) != 0 || ::listen(fd, 511) != 0) {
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
        return false;
    }
    socklen_t got = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&where), &got);
    port_ = ntohs(where.ss_family == AF_INET6 ? v6->sin6_port : v4->sin_port);
    loop_->listener = fd;
    loop_->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (loop_->wake < 0) {
        error = std::string("--view: cannot make an event descriptor: ") + std::strerror(errno);
        return false;
    }
    address_ = address;
    token_ = token;
    router_.set_access(ViewAccess{token, address, port_});
    const int wake = loop_->wake;
    broadcast_.set_notify([wake] {
        const std::uint64_t n = 1;
        [[maybe_unused]] const ssize_t w = ::write(wake, &n, sizeof n);
    });
    thread_ = std::thread([this] { run(); });
    return true;
}

std::string ViewServer::url() const
{
    const bool v6 = address_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_) +
           "/?token=" + token_;
}

std::chrono::milliseconds ViewServer::end_delivery_limit()
{
    /* A stream that had just begun waiting is woken by the end at once;
     * the second of margin is for a loaded machine's scheduling. */
    return 2 * WRITE_TIMEOUT + std::chrono::milliseconds(1000);
}

void ViewServer::stop()
{
    if (!thread_.joinable())
        return;
    stopping_.store(true);
    const std::uint64_t n = 1;
    [[maybe_unused]] const ssize_t w = ::write(loop_->wake, &n, sizeof n);
    thread_.join();
}

namespace
{

void close_connection(Connection &c)
{
    if (c.fd >= 0)
        ::close(c.fd);
    c.fd = -1;
    c.answer = ViewResponse{}; /* gives a stream's place back */
}

/* Writes what is pending; false when the connection has failed. */
bool write_pending(Connection &c, Clock::time_point now)
{
    while (c.pending()) {
        const bool head = c.out_at < c.out.size();
        const char *data =
            head ? c.out.data() + c.out_at : c.answer.shared_body->data() + c.shared_at;
        const std::size_t size =
            head ? c.out.size() - c.out_at : c.answer.shared_body->size() - c.shared_at;
        const ssize_t n = ::send(c.fd, data, size, MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        (head ? c.out_at : c.shared_at) += static_cast<std::size_t>(n);
        c.deadline = now + ViewServer::WRITE_TIMEOUT;
    }
    c.out.clear();
    c.out_at = 0;
    return true;
}

/* Starts the answer to a refused request: a short text, then the close. */
void refuse(Connection &c, int status, const char *reason, Clock::time_point now)
{
    ViewResponse r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    r.body = std::string(reason) + "\n";
    c.out = response_head(r, false) + r.body;
    c.out_at = 0;
    c.answer = ViewResponse{};
    c.keep_alive = false;
    c.phase = Connection::writing;
    c.deadline = now + ViewServer::WRITE_TIMEOUT;
}

} // namespace

void ViewServer::run()
{
    Loop &loop = *loop_;
    std::vector<pollfd> fds;
    Clock::time_point accept_again{};
    std::vector<Connection *> polled;
    char piece[READ_PIECE];

    /* Reads a whole request from c.in if it is there and starts its answer. */
    auto take_request = [&](Connection &c, Clock::time_point now) {
        ViewRequest request;
        const ViewParse p = parse_view_request(c.in, request);
        if (p.state == ViewParse::incomplete)
            return;
        if (p.state == ViewParse::refused) {
            c.in.clear();
            refuse(c, p.status, p.reason, now);
            return;
        }
        c.in.erase(0, p.used);
        request.local = c.local;
        c.answer = router_.handle(request);
        const std::string *connection = find_header(request, "Connection");
        const bool close_asked =
            connection != nullptr && connection->find("close") != std::string::npos;
        c.keep_alive =
            request.minor == 1 && !close_asked && !c.answer.slot && c.answer.status < 400;
        c.out = response_head(c.answer, c.keep_alive);
        if (c.answer.shared_body == nullptr)
            c.out += c.answer.body;
        c.out_at = c.shared_at = 0;
        c.phase = c.answer.slot ? Connection::streaming : Connection::writing;
        c.deadline = now + WRITE_TIMEOUT;
        c.beat = now;
        c.cursor = ViewCursor{};
        c.stream_over = false;
    };

    /* A new connection; when all places are taken, the one idle or reading
     * longest makes room. */
    auto accept_all = [&](Clock::time_point now) {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t size = sizeof peer;
            const int fd = ::accept4(loop.listener, reinterpret_cast<sockaddr *>(&peer), &size,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                /* Out of descriptors: the listener stays readable, so it is
                 * left alone for a while instead of being polled at once
                 * again and again. */
                if (errno == EMFILE || errno == ENFILE)
                    accept_again = now + ACCEPT_PAUSE;
                return;
            }
            const auto live = std::count_if(loop.connections.begin(), loop.connections.end(),
                                            [](const Connection &c) { return c.fd >= 0; });
            if (live >= MAX_CONNECTIONS) {
                Connection *oldest = nullptr;
                for (Connection &c : loop.connections)
                    if (c.fd >= 0 && c.phase == Connection::reading &&
                        (oldest == nullptr || c.deadline < oldest->deadline))
                        oldest = &c;
                if (oldest == nullptr) {
                    ::close(fd);
                    continue;
                }
                close_connection(*oldest);
            }
            Connection c;
            c.fd = fd;
            sockaddr_storage local{};
            socklen_t local_size = sizeof local;
            if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &local_size) == 0)
                c.local = address_text(local);
            c.deadline = now + IDLE_TIMEOUT;
            loop.connections.push_back(std::move(c));
        }
    };

    /* Adds the stream's news to out once the last is written. */
    auto feed_stream = [&](Connection &c, Clock::time_point now) {
        if (c.pending() || c.stream_over)
            return;
        const bool more = broadcast_.next(c.cursor, c.out, std::chrono::milliseconds(0));
        if (!more)
            c.stream_over = true;
        if (c.out.empty() && now - c.beat >= BEAT)
            c.out = ": waiting\n\n";
        if (!c.out.empty()) {
            c.beat = now;
            c.deadline = now + WRITE_TIMEOUT;
        }
    };

    while (!stopping_.load()) {
        Clock::time_point now = Clock::now();
        for (Connection &c : loop.connections)
            if (c.phase == Connection::streaming)
                feed_stream(c, now);
        fds.clear();
        polled.clear();
        fds.push_back({loop.wake, POLLIN, 0});
        fds.push_back({loop.listener, static_cast<short>(now >= accept_again ? POLLIN : 0), 0});
        Clock::time_point next = now + BEAT;
        if (accept_again > now)
            next = std::min(next, accept_again);
        for (Connection &c : loop.connections) {
            short events = 0;
            if (c.phase == Connection::reading || c.phase == Connection::closing)
                events = POLLIN;
            else if (c.pending())
                events = POLLOUT;
            else
                events = POLLIN; /* a stream waiting for news: notices a close */
            fds.push_back({c.fd, events, 0});
            polled.push_back(&c);
            if (c.phase != Connection::streaming || c.pending())
                next = std::min(next, c.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        const int ready = ::poll(fds.data(), fds.size(),
                                 static_cast<int>(std::clamp<long long>(wait + 1, 0, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        now = Clock::now();
        if (fds[0].revents & POLLIN) {
            std::uint64_t n;
            [[maybe_unused]] const ssize_t r = ::read(loop.wake, &n, sizeof n);
        }
        if (fds[1].revents & POLLIN)
            accept_all(now);
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Connection &c = *polled[i];
            const short got = fds[i + 2].revents;
            if (c.fd < 0 || got == 0)
                continue;
            if (got & POLLIN) {
                if (c.phase == Connection::reading || c.phase == Connection::closing ||
                    c.phase == Connection::streaming) {
                    const std::size_t room =
                        c.phase == Connection::reading
                            ? VIEW_REQUEST_LIMIT - std::min(c.in.size(), VIEW_REQUEST_LIMIT)
                            : sizeof piece;
                    const ssize_t n = ::recv(c.fd, piece, std::min(room, sizeof piece), 0);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                        close_connection(c);
                        continue;
                    }
                    if (n > 0 && c.phase == Connection::reading) {
                        if (!c.started) {
                            c.started = true;
                            c.deadline = now + REQUEST_TIMEOUT;
                        }
                        c.in.append(piece, static_cast<std::size_t>(n));
                        if (c.in.size() > largest_.load())
                            largest_.store(c.in.size());
                        take_request(c, now);
                    }
                    /* a stream's or a refused connection's further bytes are dropped */
                }
            } else if (got & (POLLERR | POLLHUP | POLLNVAL)) {
                close_connection(c);
                continue;
            }
        }
        /* Writes, and what follows a written answer. */
        for (Connection &c : loop.connections) {
            if (c.fd < 0 || c.phase == Connection::reading || c.phase == Connection::closing)
                continue;
            if (c.phase == Connection::streaming)
                feed_stream(c, now);
            if (!write_pending(c, now)) {
                close_connection(c);
                continue;
            }
            if (c.pending())
                continue;
            if (c.phase == Connection::streaming) {
                if (c.stream_over)
                    close_connection(c);
            } else if (c.keep_alive) {
                c.answer = ViewResponse{};
                c.phase = Connection::reading;
                c.started = !c.in.empty();
                c.deadline = now + (c.started ? REQUEST_TIMEOUT : IDLE_TIMEOUT);
                if (c.started)
                    take_request(c, now);
            } else {
                /* Reads on briefly, dropping what comes, so that the answer
                 * is not lost to a reset while the client still sends. */
                ::shutdown(c.fd, SHUT_WR);
                c.answer = ViewResponse{};
                c.phase = Connection::closing;
                c.deadline = now + LINGER;
            }
        }
        /* Timeouts; closed connections go. */
        for (auto it = loop.connections.begin(); it != loop.connections.end();) {
            Connection &c = *it;
            const bool waiting_stream = c.phase == Connection::streaming && !c.pending();
            if (c.fd >= 0 && !waiting_stream && now >= c.deadline)
                close_connection(c);
            if (c.fd < 0)
                it = loop.connections.erase(it);
            else
                ++it;
        }
        open_.store(static_cast<int>(loop.connections.size()));
    }
    for (Connection &c : loop.connections)
        close_connection(c);
    loop.connections.clear();
    open_.store(0);
}
