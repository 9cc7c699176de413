/*
 * view_server.cpp - the viewer's requests read by libmicrohttpd, answered
 * by the router.
 */
#include "view_server.h"

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "io/start_thread.h"
#include "view_answer.h"
#include "view_bind.h"
#include "view_body.h"
#include "view_head.h"
#include "view_listen.h"

namespace tavri_run
{

namespace
{

using Clock = std::chrono::steady_clock;

/* The largest piece of a stream handed to the library at once. */
constexpr std::size_t STREAM_PIECE = 16 * 1024;

/* One request while it is read: the target as sent (split into path and
 * query here, neither decoded) and the body kept so far. */
struct Call {
    std::string target;
    bool started = false;
    ViewBody body; /* of request.body */
    ViewRequest request;
    explicit Call(const ViewServer::Settings &s) : body(s.body_limit, s.drain_limit) {}
};

/* One connection as the server counts it, to make room when full. */
struct Kept {
    int fd = -1;
    Clock::time_point since; /* idle or reading a head since */
    bool busy = false;       /* a request is being answered */
    bool shut = false;       /* shut down to make room */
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

int connection_fd(MHD_Connection *c)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info != nullptr ? info->connect_fd : -1;
}

/* The address a connection came in on ("127.0.0.1", "::1"). */
std::string local_address(MHD_Connection *c)
{
    const int fd = connection_fd(c);
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) != 0)
        return "";
    return address_text(local);
}

MHD_Result collect_header(void *cls, MHD_ValueKind, const char *name, const char *value)
{
    auto &headers = *static_cast<std::vector<std::pair<std::string, std::string>> *>(cls);
    headers.emplace_back(name, value != nullptr ? value : "");
    return MHD_YES;
}

/* Leaves every escape of the path as sent: the router compares paths
 * byte for byte and decodes form values itself. */
size_t keep_escapes(void *, MHD_Connection *, char *s)
{
    return std::strlen(s);
}

/* The server's own refusal: plain text with the headers of every answer. */
ViewResponse refusal(int status, const std::string &reason)
{
    ViewResponse r = view_text_answer(status, reason + "\n");
    view_guard_headers(r);
    return r;
}

} // namespace

/* One stream being sent: the events not yet handed over, and where the
 * browser is in the broadcast. */
struct Stream {
    ViewServer::Impl *server = nullptr;
    MHD_Connection *connection = nullptr;
    ViewResponse answer; /* holds the stream's place */
    ViewCursor cursor;
    std::string out;
    std::size_t at = 0;
    bool over = false;      /* the end is in out */
    bool suspended = false; /* waiting for news; guarded by Impl::mutex */
    Clock::time_point sent;
};

struct ViewServer::Impl {
    ViewServer &owner;
    ViewRouter &router;
    ViewBroadcast &broadcast;
    MHD_Daemon *daemon = nullptr;
    int listener = -1;

    std::mutex mutex; /* the streams' suspension, stopping, the kept connections */
    std::set<Stream *> streams;
    std::map<MHD_Connection *, Kept> kept;
    int shut = 0;
    long connections_served = 0;
    long made_room = 0;
    bool stopping = false;
    std::condition_variable beat_wake;
    std::thread beat;

    Impl(ViewServer &o, ViewRouter &r, ViewBroadcast &b) : owner(o), router(r), broadcast(b) {}

    /* Resumes every stream waiting for news (the lock held). */
    void resume_all()
    {
        for (Stream *s : streams)
            if (s->suspended) {
                s->suspended = false;
                MHD_resume_connection(s->connection);
            }
    }

    /* Makes room for a new connection: the one idle or reading a head
     * longest is shut down (the library then sees it end and closes it;
     * its descriptor stays the library's).  The lock held. */
    void make_room(MHD_Connection *fresh)
    {
        if (static_cast<int>(kept.size()) - shut <= owner.settings_.max_connections)
            return;
        Kept *oldest = nullptr;
        for (auto &[c, k] : kept)
            if (c != fresh && !k.busy && !k.shut && (oldest == nullptr || k.since < oldest->since))
                oldest = &k;
        if (oldest == nullptr)
            return;
        ::shutdown(oldest->fd, SHUT_RDWR);
        oldest->shut = true;
        ++shut;
        ++made_room;
    }

    MHD_Result queue(MHD_Connection *c, Call &call, ViewResponse answer);
    MHD_Result access(MHD_Connection *c, const char *method, const char *version,
                      const char *upload, size_t *upload_size, Call &call);
    ssize_t read_stream(Stream &s, char *buffer, size_t max);
};

namespace
{

ssize_t stream_reader(void *cls, uint64_t, char *buffer, size_t max)
{
    auto &s = *static_cast<Stream *>(cls);
    return s.server->read_stream(s, buffer, max);
}

void stream_gone(void *cls)
{
    auto *s = static_cast<Stream *>(cls);
    {
        const std::lock_guard<std::mutex> lock(s->server->mutex);
        s->server->streams.erase(s);
    }
    delete s; /* gives the stream's place back */
}

} // namespace

ssize_t ViewServer::Impl::read_stream(Stream &s, char *buffer, size_t max)
{
    if (s.at == s.out.size()) {
        s.out.clear();
        s.at = 0;
        if (s.over)
            return MHD_CONTENT_READER_END_OF_STREAM;
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return MHD_CONTENT_READER_END_WITH_ERROR;
        /* Looked at under the lock the publishing thread's resume takes,
         * so that news published now is either read here or wakes the
         * stream once suspended. */
        if (!broadcast.next(s.cursor, s.out, std::chrono::milliseconds(0)))
            s.over = true;
        const auto now = Clock::now();
        if (s.out.empty() && now - s.sent >= owner.settings_.beat)
            s.out = ": waiting\n\n"; /* a quiet stream shows it is alive */
        if (s.out.empty()) {
            s.suspended = true;
            ++owner.empty_reads_;
            MHD_suspend_connection(s.connection);
            return 0;
        }
        s.sent = now;
    }
    const std::size_t n = std::min(max, s.out.size() - s.at);
    std::memcpy(buffer, s.out.data() + s.at, n);
    s.at += n;
    return static_cast<ssize_t>(n);
}

MHD_Result ViewServer::Impl::queue(MHD_Connection *c, Call &, ViewResponse answer)
{
    MHD_Response *response = nullptr;
    const int status = answer.status;
    if (answer.slot) {
        auto *s = new Stream;
        s->server = this;
        s->connection = c;
        s->sent = Clock::now();
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, STREAM_PIECE, stream_reader,
                                                     s, stream_gone);
        if (response == nullptr) {
            delete s;
            return MHD_NO;
        }
        for (const auto &[name, value] : answer.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        s->answer = std::move(answer);
        const std::lock_guard<std::mutex> lock(mutex);
        streams.insert(s);
    } else if (answer.endless) {
        /* The head of a stream (HEAD): neither a length nor a body.  Sent
         * as HTTP/1.0 sends a stream, unchunked and closed after, since
         * the library would end a chunked body HEAD does not have. */
        response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, STREAM_PIECE,
            [](void *, uint64_t, char *, size_t) -> ssize_t {
                return MHD_CONTENT_READER_END_OF_STREAM;
            },
            nullptr, nullptr);
        if (response == nullptr)
            return MHD_NO;
        for (const auto &[name, value] : answer.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        MHD_set_response_options(response, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
    } else {
        const std::string_view body = answer.content();
        response = MHD_create_response_from_buffer(
            body.size(), const_cast<char *>(body.data()),
            answer.shared_body != nullptr ? MHD_RESPMEM_PERSISTENT : MHD_RESPMEM_MUST_COPY);
        if (response == nullptr)
            return MHD_NO;
        for (const auto &[name, value] : answer.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        /* A refused request's connection is not read on. */
        if (status >= 400)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result ViewServer::Impl::access(MHD_Connection *c, const char *method, const char *version,
                                    const char *upload, size_t *upload_size, Call &call)
{
    ViewRequest &r = call.request;
    if (!call.started) {
        call.started = true;
        r.method = method;
        const std::size_t q = call.target.find('?');
        r.path = call.target.substr(0, q);
        r.query = q == std::string::npos ? "" : call.target.substr(q + 1);
        r.minor = std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0 ? 0 : 1;
        MHD_get_connection_values(c, MHD_HEADER_KIND, collect_header, &r.headers);
        r.local = local_address(c);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            const auto k = kept.find(c);
            if (k != kept.end())
                k->second.busy = true;
        }
        /* What the head alone decides, answered at once without reading a
         * body. */
        const ViewHead verdict = view_head(r, owner.settings_.body_limit);
        if (verdict.status != 0)
            return queue(c, call, refusal(verdict.status, verdict.reason));
        return MHD_YES;
    }
    if (*upload_size != 0) {
        /* The library takes an answer only once the body is read, so 413
         * comes at its end, and a body that goes on beyond DRAIN_LIMIT ends
         * the connection without one. */
        const bool more = call.body.take(std::string_view(upload, *upload_size), r.body);
        *upload_size = 0;
        return more ? MHD_YES : MHD_NO;
    }
    if (call.body.refused())
        return queue(c, call,
                     refusal(413, "a request body is at most " +
                                      std::to_string(owner.settings_.body_limit) + " bytes"));
    return queue(c, call, router.handle(r));
}

namespace
{

ViewServer::Impl &impl_of(void *cls)
{
    return *static_cast<ViewServer::Impl *>(cls);
}

void *request_begun(void *cls, const char *uri, MHD_Connection *)
{
    auto *call = new Call(impl_of(cls).owner.settings());
    call->target = uri != nullptr ? uri : "";
    return call;
}

MHD_Result access_handler(void *cls, MHD_Connection *c, const char *, const char *method,
                          const char *version, const char *upload, size_t *upload_size,
                          void **request)
{
    auto *call = static_cast<Call *>(*request);
    if (call == nullptr) /* not through request_begun: never expected */
        *request = call = new Call(impl_of(cls).owner.settings());
    return impl_of(cls).access(c, method, version, upload, upload_size, *call);
}

void request_ended(void *cls, MHD_Connection *c, void **request, MHD_RequestTerminationCode)
{
    delete static_cast<Call *>(*request);
    *request = nullptr;
    ViewServer::Impl &impl = impl_of(cls);
    const std::lock_guard<std::mutex> lock(impl.mutex);
    const auto k = impl.kept.find(c);
    if (k != impl.kept.end()) {
        k->second.busy = false;
        k->second.since = Clock::now();
    }
}

void connection_event(void *cls, MHD_Connection *c, void **, MHD_ConnectionNotificationCode code)
{
    ViewServer::Impl &impl = impl_of(cls);
    const std::lock_guard<std::mutex> lock(impl.mutex);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        impl.kept[c] = Kept{connection_fd(c), Clock::now(), false, false};
        ++impl.connections_served;
        impl.make_room(c);
    } else {
        /* Told before the library closes the descriptor, so that a shut
         * down never reaches a descriptor used again. */
        const auto k = impl.kept.find(c);
        if (k != impl.kept.end()) {
            if (k->second.shut)
                --impl.shut;
            impl.kept.erase(k);
        }
    }
}

} // namespace

ViewServer::ViewServer(ViewRouter &router, ViewBroadcast &broadcast)
    : impl_(std::make_unique<Impl>(*this, router, broadcast))
{
}

ViewServer::~ViewServer()
{
    stop();
}

bool ViewServer::start(const std::string &address, int port, const std::string &token,
                       const Settings &settings, std::string &error)
{
    settings_ = settings;
    /* A browser that goes away while its answer is written must end that
     * write with an error, not the process. */
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = view_listen(address, port, port_, error);
    if (fd < 0)
        return false;
    address_ = address;
    token_ = token;
    impl_->router.set_access(ViewAccess{token, address, port_});
    Impl *impl = impl_.get();
    impl_->broadcast.set_notify([impl] {
        const std::lock_guard<std::mutex> lock(impl->mutex);
        impl->resume_all();
    });
    /* The connection limit of the library is above the kept ones, so that
     * a new connection is taken and room made for it (make_room). */
    impl_->daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr,
        nullptr, access_handler, impl, MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(fd),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(settings.timeout.count()),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(settings.max_connections + 64),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, settings.memory_limit, MHD_OPTION_URI_LOG_CALLBACK,
        request_begun, impl, MHD_OPTION_NOTIFY_COMPLETED, request_ended, impl,
        MHD_OPTION_NOTIFY_CONNECTION, connection_event, impl, MHD_OPTION_UNESCAPE_CALLBACK,
        keep_escapes, impl, MHD_OPTION_STRICT_FOR_CLIENT, 0, MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1,
        MHD_OPTION_END);
    if (impl_->daemon == nullptr) {
        ::close(fd);
        impl_->broadcast.set_notify(nullptr);
        error = "--view: the HTTP server (libmicrohttpd) did not start on " + address + " port " +
                std::to_string(port_);
        return false;
    }
    impl_->listener = fd;
    /* Once a beat every waiting stream is woken, to send a comment on a
     * quiet stream (and so notice a browser gone). */
    const auto beat_loop = [impl, beat = settings.beat] {
        std::unique_lock<std::mutex> lock(impl->mutex);
        while (!impl->stopping) {
            impl->beat_wake.wait_for(lock, beat);
            if (!impl->stopping)
                impl->resume_all();
        }
    };
    std::string why;
    if (!start_thread(impl_->beat, beat_loop, "wakes the viewer's quiet streams", why)) {
        stop();
        error = "--view: " + why;
        return false;
    }
    return true;
}

namespace
{

std::string page_url(const std::string &address, int port, const std::string &token)
{
    const bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port) +
           "/?token=" + token;
}

} // namespace

std::string ViewServer::url() const
{
    return page_url(address_, port_, token_);
}

std::vector<std::string> ViewServer::urls() const
{
    std::vector<std::string> all;
    for (const std::string &address : view_reachable_addresses(address_))
        all.push_back(page_url(address, port_, token_));
    return all;
}

std::chrono::milliseconds ViewServer::end_delivery_limit()
{
    /* A waiting stream is woken by the end at once and sends it in
     * milliseconds; the rest is for a loaded machine and a browser that
     * reads slowly.  One that has not taken it by then is closed. */
    return std::chrono::milliseconds(5000);
}

void ViewServer::stop()
{
    if (impl_->daemon == nullptr)
        return;
    /* No new connection; every stream woken to end (the library must
     * not be stopped with a connection suspended). */
    MHD_quiesce_daemon(impl_->daemon);
    {
        const std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
        impl_->resume_all();
    }
    impl_->beat_wake.notify_all();
    if (impl_->beat.joinable())
        impl_->beat.join();
    impl_->broadcast.set_notify(nullptr);
    MHD_stop_daemon(impl_->daemon);
    impl_->daemon = nullptr;
    ::close(impl_->listener);
    impl_->listener = -1;
}

ViewServer::Counters ViewServer::counters() const
{
    Counters n;
    {
        const std::lock_guard<std::mutex> lock(impl_->mutex);
        n.connections = static_cast<int>(impl_->kept.size()) - impl_->shut;
        n.waiting_streams =
            static_cast<int>(std::count_if(impl_->streams.begin(), impl_->streams.end(),
                                           [](const Stream *s) { return s->suspended; }));
        n.connections_served = impl_->connections_served;
        n.made_room = impl_->made_room;
    }
    const ViewBroadcast::Places places = impl_->broadcast.places();
    n.streams = places.held;
    n.streams_served = places.made;
    n.empty_reads = empty_reads_.load();
    return n;
}

} // namespace tavri_run
