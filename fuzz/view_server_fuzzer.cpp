/*
 * view_server_fuzzer.cpp - libFuzzer target of the viewer's HTTP server
 * itself: the input's bytes go to the real ViewServer (libmicrohttpd) on a
 * loopback socket, as one connection, and the answers are read back.  The
 * router behind the server is one of this harness: it records every
 * request the server hands it and answers 200 with a body of its own, so
 * that what the server does before the router and what it hands over are
 * seen apart from the router's decisions (view_request_fuzzer.cpp).
 *
 * Input: a byte of flags (bits 0-1: 1 pads the first request's target, 2
 * adds a header to it, each of 20000 bytes, beyond the connection's
 * 16 KiB), then the connection's bytes.  A reader of this harness
 * (Reference below) reads them as RFC 9112 writes requests, strictly: a
 * request line METHOD SP /TARGET SP HTTP/1.0|1 CRLF, header lines
 * NAME: VALUE CRLF without obs-fold or blanks at the value's end, a blank
 * line, and a body of its Content-Length (digits) or chunks (hexadecimal
 * sizes, no extensions, no trailers).  For each request so read it works
 * out the outcome the viewer's documentation gives:
 *   414 / 431  a request line / head beyond the connection's memory (431,
 *              or no answer, also allowed for a head of over 96 headers or
 *              over half that memory, which the library's own accounting
 *              can fill)
 *   400        HTTP/1.1 without Host; two Host fields; two Content-Lengths
 *              that differ; Content-Length beside Transfer-Encoding;
 *              Transfer-Encoding in HTTP/1.0
 *   501        a transfer coding other than chunked (in any case)
 *   411        a POST with neither length nor chunks
 *   413        a Content-Length beyond 1 KiB, or chunks beyond it in all
 *   else       handed to the router: method, path and query (split at the
 *              first '?', not decoded), version, every header as sent
 *              (name, value without its leading blanks) and the body
 *              (de-chunked).
 * Compared with what the server did, request after request: each answer's
 * status, the request the router got (field by field), and after a
 * refusal the connection closed with nothing more sent.  Where the
 * reader meets bytes outside its strict grammar (the library is more
 * lenient: bare LF, folding, other versions) it stops, and only what came
 * before is compared.  Each request also goes on only while the
 * connection is kept: HTTP/1.0, a Connection or Expect header, end what is
 * compared.
 * A failing input replays with build-fuzz/fuzz/view_server_fuzz FILE;
 * TAVRI_FUZZ_TRACE=1 prints each outcome and answer.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "view/view_answer.h"
#include "view/view_assets.h"
#include "view/view_broadcast.h"
#include "view/view_pacer.h"
#include "view/view_router.h"
#include "view/view_server.h"

using namespace tavri_run;

namespace
{

constexpr std::size_t BODY_LIMIT = 1024;   /* the documented bound of a body */
constexpr std::size_t HEAD_MEMORY = 16384; /* a connection's memory */
constexpr std::size_t PAD = 20000;         /* well beyond it */
constexpr int WAIT_MS = 3000;              /* far above an answer's time, below 5 s */

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "view_server_fuzz: %s\n", what.c_str());
    std::abort();
}

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/* ---- the router of this harness */

class Recorder : public ViewRouter
{
  public:
    using ViewRouter::ViewRouter;
    ViewResponse handle(const ViewRequest &request) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(request);
        ViewResponse r = view_text_answer(200, "seen " + std::to_string(seen_.size()) + "\n");
        view_guard_headers(r);
        return r;
    }
    std::vector<ViewRequest> seen()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    std::vector<ViewRequest> take()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<ViewRequest> all;
        all.swap(seen_);
        return all;
    }

  private:
    std::mutex mutex_;
    std::vector<ViewRequest> seen_;
};

struct Server {
    ViewAssets assets;
    ViewBroadcast broadcast;
    ViewPacer pacer{1.0};
    Recorder router{assets, broadcast, pacer};
    ViewServer server{router, broadcast};
    Server()
    {
        std::string error;
        if (!server.start("127.0.0.1", 0, "0123456789abcdef0123456789abcdef",
                          ViewServer::Settings{}, error))
            fail("the server does not start: " + error);
    }
};

Server &server()
{
    static Server *s = new Server; /* lives as long as the process */
    return *s;
}

/* ---- the harness's strict reader of requests */

bool tchar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool token(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c != 0 && tchar(c); });
}

struct Outcome {
    bool routed = false;
    int status = 0;       /* of a refusal */
    bool head = false;    /* HEAD: the answer has no body */
    bool last = false;    /* nothing after it is compared */
    bool may_431 = false; /* the head is near the library's memory */
    ViewRequest request;
};

/* Reads one request at in[at...]; nullopt when the bytes there are not
 * one whole request of the strict grammar. */
std::optional<Outcome> read_request(const std::string &in, std::size_t &at)
{
    const std::size_t line_end = in.find("\r\n", at);
    if (line_end == std::string::npos)
        return std::nullopt;
    const std::string_view line(in.data() + at, line_end - at);
    Outcome o;
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!token(method) || method.size() > 20 || target.empty() || target[0] != '/' ||
        !std::all_of(target.begin(), target.end(),
                     [](char c) { return c > 0x20 && c < 0x7f && c != '#'; }) ||
        (version != "HTTP/1.0" && version != "HTTP/1.1"))
        return std::nullopt;
    if (line.size() > HEAD_MEMORY) {
        o.status = 414;
        return o;
    }
    ViewRequest &r = o.request;
    r.method = std::string(method);
    const std::size_t q = target.find('?');
    r.path = std::string(target.substr(0, q));
    r.query = q == std::string_view::npos ? "" : std::string(target.substr(q + 1));
    r.minor = version == "HTTP/1.0" ? 0 : 1;
    o.head = method == "HEAD";
    o.last = r.minor == 0;

    std::size_t from = line_end + 2;
    for (;;) {
        const std::size_t end = in.find("\r\n", from);
        if (end == std::string::npos)
            return std::nullopt;
        if (end == from)
            break;
        const std::string_view h(in.data() + from, end - from);
        const std::size_t colon = h.find(':');
        if (colon == std::string_view::npos || !token(h.substr(0, colon)) || colon > 40)
            return std::nullopt;
        std::string_view value = h.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        if (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            return std::nullopt;
        if (!std::all_of(value.begin(), value.end(),
                         [](char c) { return (c >= 0x20 && c < 0x7f) || c == '\t'; }))
            return std::nullopt;
        const std::string name = lowered(h.substr(0, colon));
        if (name == "expect" || name == "connection" || name == "upgrade" || name == "keep-alive" ||
            name == "proxy-connection" || name == "trailer")
            return std::nullopt;
        r.headers.emplace_back(std::string(h.substr(0, colon)), std::string(value));
        from = end + 2;
    }
    const std::size_t body_at = from + 2;
    if (body_at - at > HEAD_MEMORY) {
        o.status = 431;
        return o;
    }
    /* The library keeps each header in its 16 KiB beside the bytes read
     * (about 60 bytes a header, the read buffer at least half of it): a
     * head of many headers or over half the memory may be refused 431. */
    o.may_431 = body_at - at > HEAD_MEMORY / 2 || r.headers.size() > 96;
    auto all = [&](const char *name) {
        std::vector<std::string> v;
        for (const auto &[n, value] : r.headers)
            if (lowered(n) == name)
                v.push_back(value);
        return v;
    };
    const std::vector<std::string> hosts = all("host"), lengths = all("content-length"),
                                   codings = all("transfer-encoding");
    at = body_at;
    /* A length not of digits: the library's own refusal, before the
     * server sees the head. */
    for (const std::string &l : lengths)
        if (l.empty() || l.size() > 6 || l.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
    if (hosts.size() > 1 || (hosts.empty() && r.minor == 1)) {
        o.status = 400;
        return o;
    }
    if (!codings.empty()) {
        if (!lengths.empty() || r.minor == 0) {
            o.status = 400;
            return o;
        }
        if (codings.size() != 1 || !token(codings[0]))
            return std::nullopt; /* lists: not read here */
        if (lowered(codings[0]) != "chunked") {
            o.status = 501;
            return o;
        }
        /* chunks: 1 to 4 hexadecimal digits, CRLF, the bytes, CRLF; 0 ends,
         * then the blank line */
        for (;;) {
            const std::size_t size_end = in.find("\r\n", at);
            if (size_end == std::string::npos || size_end == at || size_end - at > 4)
                return std::nullopt;
            std::size_t size = 0;
            for (std::size_t k = at; k < size_end; ++k) {
                const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(in[k])));
                const char *digits = "0123456789abcdef";
                const char *d = c != 0 ? std::strchr(digits, c) : nullptr;
                if (d == nullptr)
                    return std::nullopt;
                size = size * 16 + static_cast<std::size_t>(d - digits);
            }
            at = size_end + 2;
            if (size == 0) {
                if (in.compare(at, 2, "\r\n") != 0)
                    return std::nullopt;
                at += 2;
                break;
            }
            if (in.size() < at + size + 2 || in.compare(at + size, 2, "\r\n") != 0)
                return std::nullopt;
            r.body += in.substr(at, size);
            at += size + 2;
        }
        if (r.body.size() > BODY_LIMIT) {
            o.status = 413;
            return o;
        }
        o.routed = true;
        return o;
    }
    for (const std::string &l : lengths)
        if (std::stoul(l) != std::stoul(lengths[0]) || l != lengths[0]) {
            o.status = 400;
            return o;
        }
    if (lengths.empty()) {
        if (r.method == "POST") {
            o.status = 411;
            return o;
        }
        o.routed = true;
        return o;
    }
    const std::size_t length = std::stoul(lengths[0]);
    if (length > BODY_LIMIT) {
        o.status = 413;
        return o;
    }
    if (in.size() < at + length)
        return std::nullopt;
    r.body = in.substr(at, length);
    at += length;
    o.routed = true;
    return o;
}

/* ---- the connection */

int connect_to(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    /* Millions of connections in a campaign, each one the server closes
     * leaving its side in TIME_WAIT for a minute: they come from many
     * loopback addresses (127.0.0.2 to 127.0.0.251), so that the local
     * ports of one do not run out; a moment without one passes. */
    static unsigned next_source = 0;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    int error = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + next_source++ % 250);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0 &&
            ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return fd;
        error = errno;
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fail(std::string("cannot connect to the server: ") + std::strerror(error));
}

/* Reads more of the connection into text; false once it is closed (or
 * nothing comes within WAIT_MS). */
bool read_more(int fd, std::string &text, bool &closed)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, WAIT_MS) != 1)
        return false;
    char piece[65536];
    const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
    if (n <= 0) {
        closed = true;
        return false;
    }
    text.append(piece, static_cast<std::size_t>(n));
    return true;
}

struct Answer {
    int status = 0;
    bool close = false;
};

/* The next answer at text[at...], read on as needed; nullopt when none
 * comes whole. */
std::optional<Answer> next_answer(int fd, std::string &text, std::size_t &at, bool head,
                                  bool &closed)
{
    std::size_t end;
    while ((end = text.find("\r\n\r\n", at)) == std::string::npos)
        if (!read_more(fd, text, closed))
            return std::nullopt;
    const std::string h = text.substr(at, end - at);
    if (h.compare(0, 9, "HTTP/1.1 ") != 0 || h.size() < 12)
        fail("not an answer's status line: " + h.substr(0, 60));
    Answer a;
    a.status = std::atoi(h.c_str() + 9);
    a.close = lowered(h).find("\r\nconnection: close") != std::string::npos;
    std::size_t length = 0;
    const std::size_t cl = lowered(h).find("\r\ncontent-length: ");
    if (cl != std::string::npos && !head)
        length = std::stoul(h.substr(cl + 18));
    while (text.size() < end + 4 + length)
        if (!read_more(fd, text, closed))
            return std::nullopt;
    at = end + 4 + length;
    return a;
}

std::string described(const ViewRequest &r)
{
    std::string s = r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query) + " HTTP/1." +
                    std::to_string(r.minor);
    for (const auto &[n, v] : r.headers)
        s += " | " + n + ": " + v;
    return s + " | body " + std::to_string(r.body.size()) + " bytes";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const bool trace = std::getenv("TAVRI_FUZZ_TRACE") != nullptr;
    Server &s = server();
    std::string in(reinterpret_cast<const char *>(data) + 1, size - 1);
    /* The pads, into the first request. */
    const std::size_t first_line = in.find("\r\n");
    if ((data[0] & 3u) == 1 && first_line != std::string::npos) {
        const std::size_t slash = in.find('/');
        if (slash < first_line)
            in.insert(slash + 1, std::string(PAD, 'a'));
    } else if ((data[0] & 3u) == 2 && first_line != std::string::npos) {
        in.insert(first_line + 2, "X-Pad: " + std::string(PAD, 'a') + "\r\n");
    }

    /* What the bytes say, as far as the strict reader goes. */
    std::vector<Outcome> expected;
    for (std::size_t at = 0; at < in.size();) {
        std::optional<Outcome> o = read_request(in, at);
        if (!o)
            break;
        expected.push_back(*o);
        if (!o->routed || o->last)
            break;
    }

    /* The last input's connection gone (the library closes a reset one
     * at once), and what it handed the router dropped. */
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (s.server.counters().connections != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    s.router.take();
    const int fd = connect_to(s.server.port());
    std::size_t sent = 0;
    while (sent < in.size()) {
        const ssize_t n = ::send(fd, in.data() + sent, in.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; /* the server closed: what it answered is read below */
        sent += static_cast<std::size_t>(n);
    }
    std::string text;
    std::size_t at = 0;
    bool closed = false;
    bool refused = false;
    std::size_t routed = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const Outcome &o = expected[k];
        const std::optional<Answer> a = next_answer(fd, text, at, o.head, closed);
        if (!a && o.may_431)
            break; /* the library's memory may not hold even the answer */
        if (!a)
            fail("request " + std::to_string(k + 1) + " (" + described(o.request) +
                 ") got no answer; expected " +
                 (o.routed ? "the router's" : std::to_string(o.status)));
        if (trace)
            std::fprintf(stderr, "request %zu: %s -> expected %d, answered %d\n", k + 1,
                         described(o.request).c_str(), o.routed ? 200 : o.status, a->status);
        if (o.may_431 && a->status == 431)
            break; /* refused for the library's memory, which is not counted here */
        if (!o.routed) {
            if (a->status != o.status)
                fail("request " + std::to_string(k + 1) + " answered " + std::to_string(a->status) +
                     ", not refused before the router with " + std::to_string(o.status) + ": " +
                     described(o.request));
            /* Refused: closed, nothing more sent. */
            while (read_more(fd, text, closed)) {
            }
            if (!closed)
                fail("the connection is kept after a refusal " + std::to_string(o.status));
            if (text.size() != at)
                fail("bytes after a refusal " + std::to_string(o.status) + ": " +
                     text.substr(at, 80));
            refused = true;
            break;
        }
        if (a->status != 200)
            fail("request " + std::to_string(k + 1) + " was for the router, answered " +
                 std::to_string(a->status) + ": " + described(o.request));
        /* The router is called before the answer is sent; pipelined
         * requests after it may have reached it too. */
        const std::vector<ViewRequest> got = s.router.seen();
        if (got.size() <= routed)
            fail("answered 200 with no request handed to the router");
        const ViewRequest &r = got[routed++];
        if (r.method != o.request.method || r.path != o.request.path ||
            r.query != o.request.query || r.minor != o.request.minor ||
            r.headers != o.request.headers || r.body != o.request.body)
            fail("the router got " + described(r) + "\n  the request said " + described(o.request));
        if (a->close)
            break;
    }
    /* Reset rather than closed: the library notices a reset at once but
     * waits out its timeout for a connection closed while it reads a body. */
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    /* A request refused before the router never reached it, nor any
     * after it. */
    const std::vector<ViewRequest> got = s.router.take();
    if (refused && got.size() != routed)
        fail("a request refused before the router was handed to it: " + described(got.back()));
    return 0;
}
