/*
 * view_http_test.cpp - the viewer's HTTP side: who may read and drive the
 * run (Host, token, Origin), the media type of each answer, and the server
 * on a loopback socket: the bounds of a request (malformed heads, bodies
 * beyond 1 KiB however sent), slow and idle connections, a 2 MB chunked
 * body, a POST without a length, a stream over HTTP/1.0, a port in use.
 * The answers are asked of ViewRouter::handle, the function the server
 * calls for every request, and then again over a socket.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "view/view_access.h"
#include "view/view_assets.h"
#include "view/view_bind.h"
#include "view/view_body.h"
#include "view/view_broadcast.h"
#include "view/view_events.h"
#include "view/view_head.h"
#include "view/view_pacer.h"
#include "view/view_router.h"
#include "view/view_server.h"

using namespace tavri_run;

namespace
{

const char *const TOKEN = "0123456789abcdef0123456789abcdef";
const int PORT = 8765;

ViewRequest request(const std::string &method, const std::string &target,
                    std::vector<std::pair<std::string, std::string>> headers = {})
{
    ViewRequest r;
    r.method = method;
    const std::size_t q = target.find('?');
    r.path = target.substr(0, q);
    r.query = q == std::string::npos ? "" : target.substr(q + 1);
    r.headers = std::move(headers);
    r.local = "127.0.0.1";
    return r;
}

/* The viewer's parts with the real assets, listening (as far as the
 * router knows) on 127.0.0.1:8765. */
struct Viewer {
    ViewAssets assets;
    ViewBroadcast broadcast;
    ViewPacer pacer{1.0};
    ViewRouter router{assets, broadcast, pacer};

    explicit Viewer(const std::string &bound = "127.0.0.1")
    {
        std::string error;
        EXPECT_TRUE(assets.load(default_web_dir(), default_vendor_dir(),
                                default_scene_description(), error))
            << error;
        router.set_access(ViewAccess{TOKEN, bound, PORT});
        RunInfo info;
        info.source = "test";
        broadcast.set_run(info);
    }
};

const std::pair<std::string, std::string> OWN_HOST{"Host", "127.0.0.1:8765"};
const std::pair<std::string, std::string> TOKEN_HEADER{"X-Tavri-Token", TOKEN};

/* ---- Host: only names of this server, with its port. */

struct HostCase {
    const char *host; /* nullptr: no Host header */
    const char *bound;
    const char *local;
    int status;
};

const HostCase HOSTS[] = {
    {"127.0.0.1:8765", "127.0.0.1", "127.0.0.1", 200},
    {"localhost:8765", "127.0.0.1", "127.0.0.1", 200},
    {"LocalHost:8765", "127.0.0.1", "127.0.0.1", 200},
    {"[::1]:8765", "::1", "::1", 200},
    {"192.0.2.7:8765", "0.0.0.0", "192.0.2.7",
     200}, /* the address a wildcard listener was reached at */
    {"evil.example", "127.0.0.1", "127.0.0.1", 403},
    {"evil.example:8765", "127.0.0.1", "127.0.0.1", 403}, /* a rebound name */
    {"127.0.0.1", "127.0.0.1", "127.0.0.1", 403},         /* port 80 implied */
    {"127.0.0.1:8766", "127.0.0.1", "127.0.0.1", 403},
    {"localhost.:8765", "127.0.0.1", "127.0.0.1", 403},
    {"127.0.0.1:8765@evil.example", "127.0.0.1", "127.0.0.1", 403},
    {"", "127.0.0.1", "127.0.0.1", 403},
    {nullptr, "127.0.0.1", "127.0.0.1", 403},
    {"192.0.2.7:8765", "0.0.0.0", "127.0.0.1", 403},
};

TEST(ViewAccessHost, OnlyThisServersNamesAreAnswered)
{
    for (const HostCase &c : HOSTS) {
        Viewer v(c.bound);
        ViewRequest r = request("GET", "/");
        if (c.host != nullptr)
            r.headers.emplace_back("Host", c.host);
        r.local = c.local;
        EXPECT_EQ(v.router.handle(r).status, c.status) << (c.host ? c.host : "(none)");
        /* The stream and the controls as well, even with the token. */
        ViewRequest e = r;
        e.path = "/events";
        e.headers.push_back(TOKEN_HEADER);
        if (c.status == 403) {
            EXPECT_EQ(v.router.handle(e).status, 403) << c.host;
        }
    }
}

/* ---- The token: the stream (header or query) and every control (header only). */

struct TokenCase {
    const char *method;
    const char *target;
    bool header; /* the token header sent */
    int status;
};

const TokenCase TOKENS[] = {
    {"GET", "/events", false, 403},
    {"GET", "/events?token=0123456789abcdef0123456789abcdee", false, 403},
    {"GET", "/events?token=0123456789abcdef", false, 403},
    {"GET", "/events?token=", false, 403},
    {"GET", "/events?token=0123456789abcdef0123456789abcdef", false, 200},
    {"GET", "/events", true, 200},
    {"POST", "/control/pause", false, 403},
    /* in the address only, as a form's action could carry it */
    {"POST", "/control/pause?token=0123456789abcdef0123456789abcdef", false, 403},
    {"POST", "/control/resume", false, 403},
    {"POST", "/control/speed?value=60", false, 403},
    {"POST", "/control/pause", true, 200},
    {"POST", "/control/speed?value=60", true, 200},
    {"GET", "/", false, 200}, /* the page itself keeps no secret */
    {"GET", "/app/main.js", false, 200},
};

TEST(ViewAccessToken, StreamAndControlsNeedTheRunsToken)
{
    for (const TokenCase &c : TOKENS) {
        Viewer v;
        ViewRequest r = request(c.method, c.target, {OWN_HOST});
        if (c.header)
            r.headers.push_back(TOKEN_HEADER);
        const ViewResponse a = v.router.handle(r);
        EXPECT_EQ(a.status, c.status) << c.method << " " << c.target << " header " << c.header;
        if (c.status == 403 && std::string(c.method) == "POST") {
            EXPECT_FALSE(v.pacer.paused()) << "a refused control changed the run";
        }
        if (c.status == 403 && std::string(c.target).rfind("/events", 0) == 0) {
            EXPECT_EQ(a.slot, nullptr) << "a refused stream took a place";
        }
    }
}

/* ---- Controls from other sites' pages and from forms. */

struct OriginCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
};

TEST(ViewAccessOrigin, ControlsFromOtherSitesAndFormsAreRefused)
{
    const OriginCase cases[] = {
        {"own origin", {{"Origin", "http://127.0.0.1:8765"}, TOKEN_HEADER}, 200},
        {"own origin by name", {{"Origin", "http://localhost:8765"}, TOKEN_HEADER}, 200},
        {"no origin (a tool such as curl)", {TOKEN_HEADER}, 200},
        {"same-origin fetch", {{"Sec-Fetch-Site", "same-origin"}, TOKEN_HEADER}, 200},
        {"another site", {{"Origin", "http://evil.example"}, TOKEN_HEADER}, 403},
        {"another port of this machine", {{"Origin", "http://127.0.0.1:3000"}, TOKEN_HEADER}, 403},
        {"https look-alike", {{"Origin", "https://127.0.0.1:8765"}, TOKEN_HEADER}, 403},
        {"opaque origin", {{"Origin", "null"}, TOKEN_HEADER}, 403},
        {"cross-site fetch", {{"Sec-Fetch-Site", "cross-site"}, TOKEN_HEADER}, 403},
        {"same-site fetch", {{"Sec-Fetch-Site", "same-site"}, TOKEN_HEADER}, 403},
        /* A form can send neither a header of its own nor JSON: a text/plain
         * or urlencoded POST from any page lacks the token header. */
        {"text/plain form",
         {{"Origin", "http://evil.example"}, {"Content-Type", "text/plain"}},
         403},
        {"urlencoded form, no origin",
         {{"Content-Type", "application/x-www-form-urlencoded"}},
         403},
        {"no-cors fetch", {{"Origin", "http://evil.example"}, {"Sec-Fetch-Mode", "no-cors"}}, 403},
    };
    for (const OriginCase &c : cases) {
        Viewer v;
        /* A page's control comes with its stream. */
        const ViewResponse stream =
            v.router.handle(request("GET", "/events", {OWN_HOST, TOKEN_HEADER}));
        ViewRequest r = request("POST", "/control/speed", {OWN_HOST});
        r.headers.insert(r.headers.end(), c.headers.begin(), c.headers.end());
        for (const auto &[name, value] : stream.headers)
            if (name == VIEW_STREAM_HEADER)
                r.headers.emplace_back(name, value);
        r.body = "value=60";
        const ViewResponse a = v.router.handle(r);
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_EQ(v.pacer.speed(), c.status == 200 ? 60.0 : 1.0) << c.name;
    }
}

TEST(ViewControls, MinusZeroIsZeroAndBadValuesChangeNothing)
{
    Viewer v;
    ViewResponse a =
        v.router.handle(request("POST", "/control/speed?value=-0", {OWN_HOST, TOKEN_HEADER}));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "{\"speed\":0,\"paused\":false}\n");
    EXPECT_FALSE(std::signbit(v.pacer.speed()));
    for (const char *bad : {"-1", "abc", "1e7", "nan", "", "%zz"}) {
        a = v.router.handle(
            request("POST", std::string("/control/speed?value=") + bad, {OWN_HOST, TOKEN_HEADER}));
        EXPECT_EQ(a.status, 400) << bad;
    }
    EXPECT_EQ(v.pacer.speed(), 0.0);
}

/* A step from a jump to the far end stops at the last frame a jump may
 * name; it never wraps round to a jump back to frame 0. */
TEST(ViewControls, AStepFromTheFarEndDoesNotWrapRound)
{
    Viewer v;
    v.pacer.allow_going_back(true);
    const std::string far = std::to_string(INT64_MAX - 1);
    EXPECT_EQ(v.router.handle(request("POST", "/control/go?frame=" + far, {OWN_HOST, TOKEN_HEADER}))
                  .status,
              200);
    for (const char *step : {"frames=3", "frames=1000000000", "seconds=1e7"}) {
        const ViewResponse a = v.router.handle(
            request("POST", std::string("/control/step?") + step, {OWN_HOST, TOKEN_HEADER}));
        EXPECT_EQ(a.status, 200) << step;
        const ViewPacerState state = v.pacer.state();
        EXPECT_EQ(state.target, INT64_MAX - 1) << step;
        EXPECT_FALSE(state.restarting) << step << ": taken for a jump back";
    }
}

/* ---- What each answer says it is: the media type of every kind of file
 * served (IANA's names; text/javascript as RFC 9239 has it) and plain text
 * for every refusal, some of which repeat what the request said, with
 * sniffing off, so that no browser takes a refusal for a page. */
struct TypeCase {
    const char *method, *target;
    bool own_host;
    int status;
    const char *type;
};

const TypeCase TYPES[] = {
    {"GET", "/", true, 200, "text/html; charset=utf-8"},
    {"GET", "/app/main.js", true, 200, "text/javascript; charset=utf-8"},
    {"GET", "/app/viewer.css", true, 200, "text/css; charset=utf-8"},
    {"GET", "/vendor/three.module.js", true, 200, "text/javascript; charset=utf-8"},
    {"GET", "/vendor/land-110m.json", true, 200, "application/json"},
    {"GET", "/scene.json", true, 200, "application/json"},
    {"POST", "/control/pause", true, 200, "application/json"},
    {"POST", "/control/speed?value=%3Cscript%3Ealert(1)%3C/script%3E", true, 400,
     "text/plain; charset=utf-8"},
    {"GET", "/%3Cscript%3E", true, 404, "text/plain; charset=utf-8"},
    {"DELETE", "/", true, 405, "text/plain; charset=utf-8"},
    {"HEAD", "/app/viewer.css", true, 200, "text/css; charset=utf-8"},
    {"GET", "/", false, 403, "text/plain; charset=utf-8"},
};

/* The value of the header name in an answer, or "(none)". */
std::string header_value(const ViewResponse &a, const std::string &name)
{
    for (const auto &[key, value] : a.headers)
        if (key == name)
            return value;
    return "(none)";
}

TEST(ViewAnswers, EachSaysItsMediaTypeAndRefusalsArePlainText)
{
    for (const TypeCase &c : TYPES) {
        Viewer v;
        std::vector<std::pair<std::string, std::string>> headers{TOKEN_HEADER};
        headers.emplace_back("Host", c.own_host ? "127.0.0.1:8765" : "evil.example");
        const ViewResponse a = v.router.handle(request(c.method, c.target, headers));
        EXPECT_EQ(a.status, c.status) << c.target;
        EXPECT_EQ(header_value(a, "Content-Type"), c.type) << c.method << " " << c.target;
        EXPECT_EQ(header_value(a, "X-Content-Type-Options"), "nosniff") << c.target;
    }
    /* The refused speed is repeated as it came, as text. */
    Viewer v;
    const ViewResponse a =
        v.router.handle(request("POST", "/control/speed?value=%3Cb%3E", {OWN_HOST, TOKEN_HEADER}));
    EXPECT_EQ(a.body.rfind("speed: '<b>' refused", 0), 0u) << a.body;
}

/* ---- The most viewers: the 9th is told to come back, a freed place is
 * taken again, the end is said as such. */
TEST(ViewRouterStream, NinthViewerIsToldToRetryAndAFreedPlaceServesAgain)
{
    Viewer v;
    const ViewRequest r = request("GET", "/events", {OWN_HOST, TOKEN_HEADER});
    std::vector<ViewResponse> held;
    for (int i = 0; i < ViewBroadcast::MAX_CLIENTS; ++i) {
        held.push_back(v.router.handle(r));
        ASSERT_EQ(held.back().status, 200);
        EXPECT_NE(held.back().slot, nullptr);
    }
    ViewResponse ninth = v.router.handle(r);
    EXPECT_EQ(ninth.status, 503);
    EXPECT_NE(ninth.body.find("too many viewers"), std::string::npos) << ninth.body;
    bool retry = false;
    for (const auto &[name, value] : ninth.headers)
        retry = retry || (name == "Retry-After" && value == std::to_string(VIEW_RETRY_AFTER_S));
    EXPECT_TRUE(retry);
    held.pop_back(); /* a browser goes */
    EXPECT_EQ(v.broadcast.places().held, ViewBroadcast::MAX_CLIENTS - 1);
    EXPECT_EQ(v.router.handle(r).status, 200);
    held.clear();
    v.broadcast.close(end_event(5));
    const ViewResponse late = v.router.handle(r);
    EXPECT_EQ(late.status, 410);
    EXPECT_NE(late.body.find("the run has ended"), std::string::npos);
}

/* ---- The page of a browser the run streams nothing to cannot drive it. */

TEST(ViewRouterStream, APageWithoutAPlaceOnTheStreamCannotDriveTheRun)
{
    Viewer v;
    const ViewRequest events = request("GET", "/events", {OWN_HOST, TOKEN_HEADER});
    std::vector<ViewResponse> held;
    for (int i = 0; i < ViewBroadcast::MAX_CLIENTS; ++i)
        held.push_back(v.router.handle(events));
    std::vector<std::string> numbers;
    for (const ViewResponse &a : held)
        for (const auto &[name, value] : a.headers)
            if (name == VIEW_STREAM_HEADER)
                numbers.push_back(value);
    ASSERT_EQ(numbers.size(), held.size()) << "every stream names itself";
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), numbers.size());
    EXPECT_EQ(v.router.handle(events).status, 503); /* the ninth */
    const auto control = [&](std::vector<std::pair<std::string, std::string>> headers) {
        headers.push_back(OWN_HOST);
        headers.push_back(TOKEN_HEADER);
        ViewRequest r = request("POST", "/control/pause", headers);
        return v.router.handle(r);
    };
    const std::pair<std::string, std::string> page{"Sec-Fetch-Site", "same-origin"};
    const std::pair<std::string, std::string> origin{"Origin", "http://127.0.0.1:8765"};
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> headers;
        int status;
    };
    const Case cases[] = {
        {"the ninth page: no stream named", {page, origin}, 403},
        {"an empty stream number", {page, {VIEW_STREAM_HEADER, ""}}, 403},
        {"a number no stream has", {page, {VIEW_STREAM_HEADER, "99"}}, 403},
        {"not a number", {origin, {VIEW_STREAM_HEADER, "1x"}}, 403},
        {"a page with its stream", {page, origin, {VIEW_STREAM_HEADER, numbers[3]}}, 200},
        {"a program, not a page (curl)", {}, 200},
    };
    for (const Case &c : cases) {
        v.pacer.set_paused(false);
        const ViewResponse a = control(c.headers);
        EXPECT_EQ(a.status, c.status) << c.name << ": " << a.body;
        EXPECT_EQ(v.pacer.paused(), c.status == 200) << c.name;
        if (c.status == 403) {
            EXPECT_NE(a.body.find("cannot drive the run it cannot watch"), std::string::npos)
                << a.body;
        }
    }
    /* A stream that went frees its number: its page's controls stop. */
    const std::string gone = numbers[3];
    held.erase(held.begin() + 3);
    v.pacer.set_paused(false);
    EXPECT_EQ(control({page, {VIEW_STREAM_HEADER, gone}}).status, 403);
    EXPECT_FALSE(v.pacer.paused());
}

TEST(ViewBind, NumericAddressesOnlyAndLoopbackKnown)
{
    struct {
        const char *text;
        bool valid, loopback;
    } cases[] = {
        {"127.0.0.1", true, true},        {"127.8.9.10", true, true},    {"::1", true, true},
        {"::ffff:127.0.0.1", true, true}, {"0.0.0.0", true, false},      {"::", true, false},
        {"192.0.2.1", true, false},       {"128.0.0.1", true, false},    {"", false, false},
        {"localhost", false, false},      {"127.0.0.1.1", false, false}, {"[::1]", false, false},
        {" 127.0.0.1", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(view_bind_valid(c.text), c.valid) << c.text;
        EXPECT_EQ(is_loopback_address(c.text), c.loopback) << c.text;
    }
}

/* ---- Over a socket on 127.0.0.1. */

int connect_to(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/* False when the peer stopped taking the bytes. */
bool send_all(int fd, const std::string &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

/* Reads until until(text) holds, the peer closes, or the deadline passes. */
std::string read_until(int fd, std::chrono::milliseconds limit,
                       const std::function<bool(const std::string &)> &until)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char piece[65536];
    while (!until(text)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
        if (n <= 0)
            break;
        text.append(piece, static_cast<std::size_t>(n));
    }
    return text;
}

/* True once text holds a whole answer with a Content-Length. */
bool whole_answer(const std::string &text)
{
    const std::size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    const std::size_t at = text.find("Content-Length: ");
    if (at == std::string::npos || at > end)
        return false;
    return text.size() >= end + 4 + std::stoul(text.substr(at + 16));
}

/* Deadlines for answers that come at once: far above what a loaded
 * machine takes (milliseconds), below the server's own 5 s timeouts, so
 * that an answer given only when a timeout ends is told apart. */
constexpr std::chrono::milliseconds AT_ONCE{4000};

struct Served : Viewer {
    ViewServer server{router, broadcast};
    std::string get(const std::string &bytes)
    {
        const int fd = connect_to(server.port());
        send_all(fd, bytes);
        const std::string answer = read_until(fd, AT_ONCE, whole_answer);
        ::close(fd);
        return answer;
    }
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"; }
    Served()
    {
        std::string error;
        EXPECT_TRUE(server.start("127.0.0.1", 0, TOKEN, ViewServer::Settings{}, error)) << error;
    }
};

std::string chunked_post(std::size_t total, std::size_t piece)
{
    std::string s = "POST /control/pause HTTP/1.1\r\nHOST\r\nX-Tavri-Token: TOKEN\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n";
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece);
    for (std::size_t sent = 0; sent < total; sent += piece)
        s += size + std::string(piece, 'v') + "\r\n";
    return s + "0\r\n\r\n";
}

std::string blank_lines(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += "\r\n";
    return s;
}

/* A POST with its Content-Length before a dozen more headers, as a
 * browser sends it. */
std::string length_first_post()
{
    std::string text =
        "POST /control/pause HTTP/1.1\r\nHOST\r\nContent-Length: 3\r\nX-Tavri-Token: TOKEN\r\n";
    for (int k = 0; k < 12; ++k)
        text += "X-Header-" + std::to_string(k) + ": value\r\n";
    return text + "\r\nabc";
}

/* The bytes of one connection, HOST and TOKEN replaced by this server's
 * Host header and the run's token. */
std::string filled(std::string bytes, const std::string &host)
{
    for (std::size_t at; (at = bytes.find("HOST\r\n")) != std::string::npos;)
        bytes.replace(at, 6, host);
    for (std::size_t at; (at = bytes.find("TOKEN")) != std::string::npos;)
        bytes.replace(at, 5, TOKEN);
    return bytes;
}

struct BoundCase {
    const char *name;
    std::string bytes;
    int status;  /* of the first answer */
    bool paused; /* the run paused afterwards (a control answered) */
};

/* Malformed or oversized requests are refused, at once (well within the
 * server's 5 s timeout), with the status that says why; well-formed ones
 * reach the router.  Every case on a fresh connection. */
TEST(ViewServerSocket, RequestBoundsAndRefusals)
{
    const std::string get = "GET / HTTP/1.1\r\nHOST\r\n\r\n";
    const std::string pause = "POST /control/pause HTTP/1.1\r\nHOST\r\nX-Tavri-Token: TOKEN\r\n";
    const BoundCase cases[] = {
        {"a plain GET", get, 200, false},
        {"POST, no length, no chunking: at once", pause + "\r\n", 411, false},
        {"length beyond 1 KiB: at once", pause + "Content-Length: 4096\r\n\r\n", 413, false},
        {"length of many digits", pause + "Content-Length: 99999999999999999999999\r\n\r\n", 413,
         false},
        {"length not a number", pause + "Content-Length: -1\r\n\r\n", 400, false},
        {"gzip coding", pause + "Transfer-Encoding: gzip\r\n\r\n", 501, false},
        {"a length before other headers, as a browser sends it", length_first_post(), 200, true},
        {"a body within the bound", pause + "Content-Length: 1024\r\n\r\n" + std::string(1024, 'b'),
         200, true},
        {"a body one beyond the bound",
         pause + "Content-Length: 1025\r\n\r\n" + std::string(1025, 'b'), 413, false},
        {"chunked, within the bound", chunked_post(1000, 100), 200, true},
        {"chunked, one chunk beyond the bound", chunked_post(0x1000, 0x1000), 413, false},
        {"chunked, small chunks beyond the bound", chunked_post(2000, 100), 413, false},
        {"chunk size not hexadecimal", pause + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400,
         false},
        {"HTTP/2.0", "GET / HTTP/2.0\r\nHOST\r\n\r\n", 505, false},
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400, false},
        {"HTTP/1.0 without Host: no name of this server", "GET / HTTP/1.0\r\n\r\n", 403, false},
        {"head beyond the connection's memory",
         "GET / HTTP/1.1\r\nHOST\r\nX: " + std::string(ViewServer::Settings{}.memory_limit, 'a') +
             "\r\n\r\n",
         431, false},
        /* taken as one request line too long for the connection's memory */
        {"blank lines beyond the connection's memory",
         blank_lines(ViewServer::Settings{}.memory_limit), 414, false},
    };
    for (const BoundCase &c : cases) {
        Served s;
        const std::string answer = s.get(filled(c.bytes, s.host()));
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u)
            << c.name << ": " << answer.substr(0, 120);
        EXPECT_EQ(s.pacer.paused(), c.paused) << c.name;
    }
}

/* ---- What a head alone decides (view_head), case by case: the framing
 * and the fields that must be there once, with the reading it gives. */
struct HeadCase {
    const char *name;
    const char *method;
    int minor;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;       /* 0: read on */
    bool chunked;     /* when read on */
    long long length; /* when read on: -1 none given */
};

TEST(ViewHead, FramingAndSingleFields)
{
    const std::pair<std::string, std::string> host{"Host", "127.0.0.1:8765"};
    const HeadCase cases[] = {
        {"a GET", "GET", 1, {host}, 0, false, -1},
        {"HTTP/1.0 without Host (the router answers 403)", "GET", 0, {}, 0, false, -1},
        {"HTTP/1.1 without Host", "GET", 1, {}, 400, false, -1},
        {"two Hosts", "GET", 0, {host, host}, 400, false, -1},
        {"host in lower case twice", "GET", 1, {host, {"host", "x"}}, 400, false, -1},
        {"a blank in a name", "GET", 1, {host, {"Host ", "x"}}, 400, false, -1},
        {"a length", "POST", 1, {host, {"Content-Length", "12"}}, 0, false, 12},
        {"a length of leading zeros", "POST", 1, {host, {"Content-Length", "0007"}}, 0, false, 7},
        {"a length at the bound", "POST", 1, {host, {"Content-Length", "1024"}}, 0, false, 1024},
        {"a length beyond it", "POST", 1, {host, {"Content-Length", "1025"}}, 413, false, -1},
        {"a length of 40 digits",
         "POST",
         1,
         {host, {"Content-Length", "0000000000000000000000000000000000000003"}},
         0,
         false,
         3},
        {"a huge length",
         "POST",
         1,
         {host, {"Content-Length", "18446744073709551617"}},
         413,
         false,
         -1},
        {"a signed length", "POST", 1, {host, {"Content-Length", "+3"}}, 400, false, -1},
        {"a list of lengths", "POST", 1, {host, {"Content-Length", "3, 3"}}, 400, false, -1},
        {"an empty length", "POST", 1, {host, {"Content-Length", ""}}, 400, false, -1},
        {"two lengths that agree",
         "POST",
         1,
         {host, {"Content-Length", "3"}, {"content-length", "3"}},
         0,
         false,
         3},
        {"two lengths that differ",
         "POST",
         1,
         {host, {"Content-Length", "3"}, {"Content-Length", "4"}},
         400,
         false,
         -1},
        {"03 and 3 (one number, two texts)",
         "POST",
         1,
         {host, {"Content-Length", "03"}, {"Content-Length", "3"}},
         400,
         false,
         -1},
        {"chunked", "POST", 1, {host, {"Transfer-Encoding", "chunked"}}, 0, true, -1},
        {"CHUNKED", "POST", 1, {host, {"transfer-encoding", "CHUNKED"}}, 0, true, -1},
        {"chunked and a length",
         "POST",
         1,
         {host, {"Content-Length", "3"}, {"Transfer-Encoding", "chunked"}},
         400,
         false,
         -1},
        {"chunked in HTTP/1.0",
         "POST",
         0,
         {host, {"Transfer-Encoding", "chunked"}},
         400,
         false,
         -1},
        {"gzip", "POST", 1, {host, {"Transfer-Encoding", "gzip"}}, 501, false, -1},
        {"gzip, chunked",
         "POST",
         1,
         {host, {"Transfer-Encoding", "gzip, chunked"}},
         501,
         false,
         -1},
        {"chunked, gzip",
         "POST",
         1,
         {host, {"Transfer-Encoding", "chunked, gzip"}},
         400,
         false,
         -1},
        {"chunked, chunked",
         "POST",
         1,
         {host, {"Transfer-Encoding", "chunked, chunked"}},
         400,
         false,
         -1},
        {"chunked and a blank",
         "POST",
         1,
         {host, {"Transfer-Encoding", "chunked "}},
         400,
         false,
         -1},
        {"an empty coding", "POST", 1, {host, {"Transfer-Encoding", ""}}, 501, false, -1},
        {"a POST with neither", "POST", 1, {host}, 411, false, -1},
        {"a PUT with neither (405 from the router)", "PUT", 1, {host}, 0, false, -1},
    };
    for (const HeadCase &c : cases) {
        ViewRequest r = request(c.method, "/control/pause", c.headers);
        r.minor = c.minor;
        const ViewHead h = view_head(r, ViewServer::Settings{}.body_limit);
        EXPECT_EQ(h.status, c.status) << c.name << ": " << h.reason;
        if (c.status != 0) {
            EXPECT_FALSE(h.reason.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(h.chunked, c.chunked) << c.name;
        EXPECT_EQ(h.length_given, c.length >= 0) << c.name;
        if (c.length >= 0) {
            EXPECT_EQ(h.length, static_cast<unsigned long long>(c.length)) << c.name;
        }
    }
}

/* ---- The edges of HTTP/1.1 framing (RFC 9112): what a proxy in front
 * could read otherwise is refused and the connection closed, so that no
 * rest of it is taken for a request of its own; codings are read in any
 * case; HEAD is GET without the body. */

/* One answer read off a connection. */
struct Answer {
    int status = 0;
    std::string head; /* status line and headers, without the blank line */
    std::string body;
};

/* The answers at the start of text, each with the body its
 * Content-Length gives (none after a HEAD: heads_only); stops at the
 * first one not whole. */
std::vector<Answer> split_answers(const std::string &text, bool heads_only = false)
{
    std::vector<Answer> answers;
    std::size_t at = 0;
    while (text.compare(at, 9, "HTTP/1.1 ") == 0) {
        const std::size_t end = text.find("\r\n\r\n", at);
        if (end == std::string::npos)
            break;
        Answer a;
        a.status = std::atoi(text.c_str() + at + 9);
        a.head = text.substr(at, end - at);
        std::size_t length = 0;
        const std::size_t cl = a.head.find("\r\nContent-Length: ");
        if (cl != std::string::npos && !heads_only)
            length = std::stoul(a.head.substr(cl + 18));
        if (text.size() < end + 4 + length)
            break;
        a.body = text.substr(end + 4, length);
        answers.push_back(a);
        at = end + 4 + length;
    }
    return answers;
}

struct EdgeCase {
    const char *name;
    std::string bytes;         /* HOST and TOKEN filled in */
    std::vector<int> statuses; /* every answer on the connection, in order */
    bool closed;               /* the server closes after the last */
    bool paused;               /* a control answered */
};

TEST(ViewServerSocket, FramingEdgesAreRefusedAndClosedCodingsInAnyCase)
{
    const std::string pause = "POST /control/pause HTTP/1.1\r\nHOST\r\nX-Tavri-Token: TOKEN\r\n";
    /* A request hidden in what one reading takes for a body. */
    const std::string smuggled = "POST /control/pause HTTP/1.1\r\nHOST\r\nX-Tavri-Token: TOKEN\r\n"
                                 "Content-Length: 0\r\n\r\n";
    const std::string next = "GET /scene.json HTTP/1.1\r\nHOST\r\n\r\n";
    const EdgeCase cases[] = {
        {"two Host headers, the same",
         "GET / HTTP/1.1\r\nHOST\r\nHOST\r\n\r\n",
         {400},
         true,
         false},
        {"two Host headers, another name second",
         "GET / HTTP/1.1\r\nHOST\r\nHost: evil.example\r\n\r\n",
         {400},
         true,
         false},
        {"two Host headers over HTTP/1.0",
         "GET / HTTP/1.0\r\nHOST\r\nHOST\r\n\r\n",
         {400},
         true,
         false},
        {"a blank before the colon",
         "GET / HTTP/1.1\r\nHOST\r\nHost : evil.example\r\n\r\n",
         {400},
         true,
         false},
        {"HTTP/1.1 without Host: one answer, once",
         "GET / HTTP/1.1\r\n\r\n" + next,
         {400},
         true,
         false},
        {"two Content-Lengths that differ, a request after the shorter",
         pause + "Content-Length: 0\r\nContent-Length: " + std::to_string(smuggled.size() + 43) +
             "\r\n\r\n" + smuggled,
         {400},
         true,
         false},
        {"two Content-Lengths that agree",
         pause + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc",
         {200},
         false,
         true},
        {"Content-Length and chunked, a request in the chunks",
         pause + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
         {400},
         true,
         false},
        {"chunked before Content-Length",
         pause + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n",
         {400},
         true,
         false},
        {"Chunked, capitalised, then another request",
         pause + "Transfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + next,
         {200, 200},
         false,
         true},
        {"CHUNKED after blanks",
         pause + "Transfer-Encoding:  CHUNKED\r\n\r\n0\r\n\r\n",
         {200},
         false,
         true},
        /* which the library would not take for chunked: never read as such */
        {"chunked and a blank",
         pause + "Transfer-Encoding: chunked \r\n\r\n0\r\n\r\n",
         {400},
         true,
         false},
        {"gzip then chunked",
         pause + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         {501},
         true,
         false},
        {"chunked then gzip",
         pause + "Transfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n",
         {400},
         true,
         false},
        {"chunked twice in two fields",
         pause + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         {400},
         true,
         false},
        {"chunked in HTTP/1.0",
         "POST /control/pause HTTP/1.0\r\nHOST\r\nX-Tavri-Token: TOKEN\r\n"
         "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         {400},
         true,
         false},
    };
    for (const EdgeCase &c : cases) {
        Served s;
        const int fd = connect_to(s.server.port());
        send_all(fd, filled(c.bytes, s.host()));
        const std::size_t expected = c.statuses.size();
        /* A closing connection is read to its end; a kept one until the
         * answers expected are whole. */
        const std::string text = read_until(fd, AT_ONCE, [&](const std::string &t) {
            return !c.closed && split_answers(t).size() >= expected;
        });
        bool open = true;
        if (c.closed) {
            pollfd p{fd, POLLIN, 0};
            char byte;
            open = !(::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0);
        }
        ::close(fd);
        const std::vector<Answer> answers = split_answers(text);
        std::vector<int> statuses;
        for (const Answer &a : answers)
            statuses.push_back(a.status);
        EXPECT_EQ(statuses, c.statuses) << c.name << ":\n" << text.substr(0, 300);
        /* No status line but those of the answers (the library once sent
         * a refusal's head twice). */
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = text.find("HTTP/1.1 ", at)) != std::string::npos; ++at)
            lines += at == 0 || text[at - 1] == '\n';
        EXPECT_EQ(lines, answers.size()) << c.name << ":\n" << text.substr(0, 300);
        if (c.closed) {
            EXPECT_FALSE(open) << c.name << ": the connection is still open";
        }
        EXPECT_EQ(s.pacer.paused(), c.paused) << c.name;
        for (const Answer &a : answers) {
            EXPECT_NE(a.head.find("\r\nX-Content-Type-Options: nosniff"), std::string::npos)
                << c.name << ":\n"
                << a.head;
            EXPECT_NE(a.head.find("frame-ancestors 'none'"), std::string::npos) << c.name;
            EXPECT_NE(a.head.find("\r\nCache-Control: no-store"), std::string::npos) << c.name;
        }
    }
}

/* HEAD: the head of a GET, the same length, no body; the connection goes
 * on.  HEAD of the stream: its head, no body, no place taken. */
TEST(ViewServerSocket, HeadIsGetWithoutItsBody)
{
    for (const char *path : {"/", "/app/main.js", "/scene.json"}) {
        Served s;
        const std::string get =
            s.get(std::string("GET ") + path + " HTTP/1.1\r\n" + s.host() + "\r\n");
        const std::vector<Answer> full = split_answers(get);
        ASSERT_EQ(full.size(), 1u) << path;
        const int fd = connect_to(s.server.port());
        send_all(fd, std::string("HEAD ") + path + " HTTP/1.1\r\n" + s.host() +
                         "\r\nGET /scene.json HTTP/1.1\r\n" + s.host() + "\r\n");
        /* The HEAD's answer, then the GET's whole: no byte of a body
         * between them. */
        const std::string text = read_until(fd, AT_ONCE, [](const std::string &t) {
            const std::size_t second = t.find("HTTP/1.1 ", 1);
            return second != std::string::npos && whole_answer(t.substr(second));
        });
        ::close(fd);
        const std::size_t second = text.find("HTTP/1.1 ", 1);
        ASSERT_NE(second, std::string::npos) << path << ": " << text.substr(0, 200);
        const std::vector<Answer> head = split_answers(text.substr(0, second), true);
        ASSERT_EQ(head.size(), 1u) << path;
        EXPECT_EQ(head[0].status, full[0].status) << path;
        EXPECT_EQ(text.substr(0, second), head[0].head + "\r\n\r\n")
            << path << ": a body after HEAD";
        auto without_date = [](std::string h) {
            const std::size_t d = h.find("\r\nDate: ");
            return h.erase(d, h.find("\r\n", d + 2) - d);
        };
        EXPECT_EQ(without_date(head[0].head), without_date(full[0].head)) << path;
        EXPECT_EQ(split_answers(text.substr(second)).size(), 1u) << path;
    }
    Served s;
    /* A refusal: its head alone, the connection closed. */
    const std::string missing = s.get("HEAD /nowhere HTTP/1.1\r\n" + s.host() + "\r\n");
    EXPECT_EQ(missing.rfind("HTTP/1.1 404", 0), 0u) << missing;
    EXPECT_EQ(missing.size(), missing.find("\r\n\r\n") + 4) << "a body after HEAD";
    const int fd = connect_to(s.server.port());
    send_all(fd, "HEAD /events HTTP/1.1\r\n" + s.host() + "X-Tavri-Token: " + TOKEN + "\r\n\r\n");
    const std::string text = read_until(fd, AT_ONCE, [](const std::string &) { return false; });
    ::close(fd);
    const std::vector<Answer> head = split_answers(text, true);
    ASSERT_EQ(head.size(), 1u) << text;
    EXPECT_EQ(head[0].status, 200);
    EXPECT_NE(head[0].head.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_EQ(head[0].head.find("Content-Length"), std::string::npos) << head[0].head;
    EXPECT_EQ(head[0].head.find("Transfer-Encoding"), std::string::npos) << head[0].head;
    EXPECT_EQ(text, head[0].head + "\r\n\r\n") << "a body after HEAD";
    EXPECT_EQ(s.broadcast.places().held, 0) << "HEAD took a stream's place";
    /* Without the token, as GET: 403. */
    EXPECT_EQ(s.get("HEAD /events HTTP/1.1\r\n" + s.host() + "\r\n").rfind("HTTP/1.1 403", 0), 0u);
}

/* Two requests sent at once on one connection: both answered, in order. */
TEST(ViewServerSocket, PipelinedRequestsAreAnsweredInOrder)
{
    Served s;
    const int fd = connect_to(s.server.port());
    send_all(fd, "GET /scene.json HTTP/1.1\r\n" + s.host() + "\r\nGET / HTTP/1.1\r\n" + s.host() +
                     "\r\n");
    const std::string both = read_until(
        fd, AT_ONCE, [](const std::string &t) { return t.find("</html>") != std::string::npos; });
    ::close(fd);
    const std::size_t second = both.find("HTTP/1.1 200 OK\r\n", 1);
    EXPECT_EQ(both.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << both.substr(0, 100);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(both.substr(0, second).find("application/json"), std::string::npos);
    EXPECT_NE(both.substr(second).find("text/html"), std::string::npos);
}

TEST(ViewServerSocket, ForeignHostAndMissingTokenAre403)
{
    Served s;
    EXPECT_EQ(s.get("GET / HTTP/1.1\r\n" + s.host() + "\r\n").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(s.get("GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n").rfind("HTTP/1.1 403", 0), 0u);
    EXPECT_EQ(s.get("GET /events HTTP/1.1\r\n" + s.host() + "\r\n").rfind("HTTP/1.1 403", 0), 0u);
    EXPECT_EQ(s.get("POST /control/pause HTTP/1.1\r\n" + s.host() +
                    "Content-Type: text/plain\r\nContent-Length: 0\r\n\r\n")
                  .rfind("HTTP/1.1 403", 0),
              0u);
    EXPECT_FALSE(s.pacer.paused());
    EXPECT_EQ(s.get("POST /control/pause HTTP/1.1\r\n" + s.host() + "X-Tavri-Token: " + TOKEN +
                    "\r\nContent-Length: 0\r\n\r\n")
                  .rfind("HTTP/1.1 200", 0),
              0u);
    EXPECT_TRUE(s.pacer.paused());
}

TEST(ViewServerSocket, PostWithoutLengthIsAnsweredAtOnce)
{
    Served s;
    const int fd = connect_to(s.server.port());
    send_all(fd, "POST /control/pause HTTP/1.1\r\n" + s.host() + "X-Tavri-Token: " + TOKEN +
                     "\r\n\r\n");
    /* The connection stays open and sends nothing more. */
    const std::string answer = read_until(fd, AT_ONCE, whole_answer);
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 411 Length Required\r\n", 0), 0u) << answer;
    EXPECT_FALSE(s.pacer.paused());
}

/* ---- A body taken as it arrives: kept up to the limit, freed and only
 * counted beyond it, the connection ended once the bytes read pass the
 * drain bound (the server's 1 KiB and 4 MiB). */
struct BodyCase {
    const char *name;
    std::size_t total, piece; /* bytes sent, in pieces of this size */
    bool refused;
    std::size_t ends_at; /* the piece (from 1) at which reading stops; 0: none */
};

const BodyCase BODIES[] = {
    {"at_the_limit_kept_whole", ViewServer::Settings{}.body_limit, 100, false, 0},
    {"one_byte_more_refused", ViewServer::Settings{}.body_limit + 1, 1, true, 0},
    {"two_megabytes_in_chunks", 2 << 20, 4000, true, 0},
    {"at_the_drain_bound_read", ViewServer::Settings{}.drain_limit, 65536, true, 0},
    {"past_the_drain_bound_ended", 4 * ViewServer::Settings{}.drain_limit, 65536, true,
     ViewServer::Settings{}.drain_limit / 65536 + 1},
};

TEST(ViewRequestBody, KeptWithinTheLimitFreedBeyondItEndedPastTheDrainBound)
{
    for (const BodyCase &c : BODIES) {
        ViewBody body(ViewServer::Settings{}.body_limit, ViewServer::Settings{}.drain_limit);
        std::string kept;
        const std::string piece(c.piece, 'x');
        std::size_t sent = 0, pieces = 0, ended_at = 0, largest = 0;
        while (sent < c.total && ended_at == 0) {
            const std::size_t n = std::min(c.piece, c.total - sent);
            ++pieces;
            if (!body.take(std::string_view(piece).substr(0, n), kept))
                ended_at = pieces;
            sent += n;
            largest = std::max(largest, kept.size());
        }
        EXPECT_EQ(body.refused(), c.refused) << c.name;
        EXPECT_EQ(ended_at, c.ends_at) << c.name;
        EXPECT_LE(largest, ViewServer::Settings{}.body_limit) << c.name;
        if (c.refused) {
            EXPECT_EQ(kept.capacity(), std::string().capacity()) << c.name << ": not freed";
        } else {
            EXPECT_EQ(kept, std::string(c.total, 'x')) << c.name;
        }
    }
}

/* The client sends 2 MB in chunks while the server answers 413 and stops
 * reading; no connection's buffer grew beyond the parser's bound. */
TEST(ViewServerSocket, ChunkedTwoMegabytesIsRefusedWithoutBeingKept)
{
    Served s;
    const int fd = connect_to(s.server.port());
    const std::string bytes = chunked_post(2 << 20, 4000);
    std::thread sender([&] {
        send_all(fd, "POST /control/pause HTTP/1.1\r\n" + s.host() + "X-Tavri-Token: " + TOKEN +
                         "\r\nTransfer-Encoding: chunked\r\n\r\n");
        send_all(fd, bytes.substr(bytes.find("\r\n\r\n") + 4));
    });
    const std::string answer = read_until(fd, AT_ONCE, whole_answer);
    sender.join();
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    EXPECT_FALSE(s.pacer.paused());
}

/* A chunked body going on beyond what the server reads to answer 413:
 * the connection is ended, so that the sender cannot send it all, and
 * nothing of it is kept. */
TEST(ViewServerSocket, AnEndlessChunkedBodyEndsTheConnection)
{
    Served s;
    const int fd = connect_to(s.server.port());
    const std::string bytes = chunked_post(4 * ViewServer::Settings{}.drain_limit, 65536);
    bool all_sent = true;
    std::thread sender([&] { all_sent = send_all(fd, filled(bytes, s.host())); });
    const std::string answer =
        read_until(fd, std::chrono::seconds(30), [](const std::string &) { return false; });
    sender.join();
    ::close(fd);
    EXPECT_FALSE(all_sent);
    EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos) << answer.substr(0, 100);
    EXPECT_FALSE(s.pacer.paused());
}

/* The connections of clients that the server has closed (a 0-byte read). */
std::vector<std::size_t> closed_by_server(const std::vector<int> &fds)
{
    std::vector<std::size_t> closed;
    for (std::size_t k = 0; k < fds.size(); ++k) {
        pollfd p{fds[k], POLLIN, 0};
        char byte;
        if (::poll(&p, 1, 0) == 1 && ::recv(fds[k], &byte, 1, MSG_DONTWAIT) == 0)
            closed.push_back(k);
    }
    return closed;
}

/* 200 connections that send part of a head (one byte at a time) and 200
 * that send nothing: a new page request is answered in full while every
 * one of them is still held open.  A server with a thread per connection
 * answers only once its timeout has closed some of them; the read's
 * deadline (AT_ONCE, below the 5 s timeout) only keeps a hang from
 * stalling the test, what is asserted is the order of the two events. */
TEST(ViewServerSocket, SlowAndIdleConnectionsDoNotKeepAPageFromLoading)
{
    Served s;
    std::vector<int> slow, idle;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(connect_to(s.server.port()));
        idle.push_back(connect_to(s.server.port()));
        ASSERT_GE(slow.back(), 0);
        ASSERT_GE(idle.back(), 0);
    }
    const std::string part = "GET / HTTP/1.1\r\n" + s.host();
    for (std::size_t k = 0; k < 8; ++k)
        for (const int fd : slow)
            send_all(fd, part.substr(k, 1));
    const int page = connect_to(s.server.port());
    send_all(page, "GET / HTTP/1.1\r\n" + s.host() + "\r\n");
    const std::string answer = read_until(page, AT_ONCE, whole_answer);
    ASSERT_TRUE(whole_answer(answer))
        << "no whole answer within the test's deadline: " << answer.substr(0, 200);
    EXPECT_EQ(closed_by_server(slow), std::vector<std::size_t>{})
        << "the page was answered only after slow connections were closed";
    EXPECT_EQ(closed_by_server(idle), std::vector<std::size_t>{})
        << "the page was answered only after idle connections were closed";
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    /* The asset itself is whole, and a second request on the same
     * connection (kept alive) is answered too. */
    EXPECT_NE(answer.find("</html>"), std::string::npos);
    send_all(page, "GET /app/main.js HTTP/1.1\r\n" + s.host() + "\r\n");
    EXPECT_TRUE(whole_answer(read_until(page, AT_ONCE, whole_answer)));
    ::close(page);
    for (const int fd : slow)
        ::close(fd);
    for (const int fd : idle)
        ::close(fd);
}

/* An idle connection and one whose head never ends are closed by the
 * server once their time is up (5 s): neither holds its place for ever.
 * The wait allows 5 s more than that for a loaded machine. */
TEST(ViewServerSocket, IdleAndUnfinishedConnectionsAreClosed)
{
    Served s;
    const int idle = connect_to(s.server.port());
    const int unfinished = connect_to(s.server.port());
    send_all(unfinished, "GET / HTTP/1.1\r\n" + s.host());
    const auto limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(ViewServer::Settings{}.timeout) +
        std::chrono::milliseconds(5000);
    for (const int fd : {idle, unfinished}) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, static_cast<int>(limit.count())), 1) << "still open";
        char c;
        EXPECT_EQ(::recv(fd, &c, 1, 0), 0) << "not closed";
        ::close(fd);
    }
}

/* The most connections kept is the documented number exactly: that many
 * idle ones are all kept, and each one more shuts the one idle longest
 * (the first opened), so that a new page is still served.  Well within
 * the 5 s an idle connection is kept. */
TEST(ViewServerSocket, TheMostConnectionsKeptIsTheDocumentedNumber)
{
    constexpr int DOCUMENTED = 512; /* docs/viewer.md, "connections kept" */
    constexpr int MORE = 20;
    Served s;
    std::vector<int> idle;
    for (int i = 0; i < DOCUMENTED; ++i) {
        idle.push_back(connect_to(s.server.port()));
        ASSERT_GE(idle.back(), 0);
    }
    auto wait_for = [](const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + AT_ONCE;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    EXPECT_TRUE(wait_for([&] { return s.server.counters().connections == DOCUMENTED; }))
        << s.server.counters().connections << " of " << DOCUMENTED << " kept";
    EXPECT_EQ(closed_by_server(idle), std::vector<std::size_t>{}) << "one closed below the most";
    for (int i = 0; i < MORE; ++i) {
        idle.push_back(connect_to(s.server.port()));
        ASSERT_GE(idle.back(), 0);
    }
    std::vector<std::size_t> first;
    for (std::size_t k = 0; k < MORE; ++k)
        first.push_back(k);
    EXPECT_TRUE(wait_for([&] { return closed_by_server(idle).size() >= MORE; }));
    EXPECT_EQ(closed_by_server(idle), first) << "not the ones idle longest";
    EXPECT_EQ(s.server.counters().connections, DOCUMENTED);
    /* What the run's summary says of it: each connection counted once, each
     * shut one as making room. */
    EXPECT_EQ(s.server.counters().made_room, MORE);
    EXPECT_EQ(s.server.counters().connections_served, DOCUMENTED + MORE);
    const std::string answer = s.get("GET / HTTP/1.1\r\n" + s.host() + "\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 100);
    for (const int fd : idle)
        ::close(fd);
}

/* HTTP/1.0 knows no chunked coding: the stream is sent as is and ends
 * with the connection. */
TEST(ViewServerSocket, StreamOverHttp10IsNotChunkedAndEndsWithTheConnection)
{
    Served s;
    const int fd = connect_to(s.server.port());
    send_all(fd, std::string("GET /events?token=") + TOKEN + " HTTP/1.0\r\n" + s.host() + "\r\n");
    const std::string hello = read_until(fd, AT_ONCE, [](const std::string &t) {
        return t.find("event: hello") != std::string::npos;
    });
    EXPECT_EQ(hello.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << hello;
    const std::string head = hello.substr(0, hello.find("\r\n\r\n"));
    EXPECT_NE(head.find("Content-Type: text/event-stream"), std::string::npos) << head;
    EXPECT_EQ(head.find("Transfer-Encoding"), std::string::npos) << head;
    EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
    EXPECT_NE(head.find("Connection: close"), std::string::npos) << head;
    EXPECT_EQ(hello.substr(head.size() + 4, 12), "event: hello");
    s.broadcast.close(end_event(7));
    /* read_until stops at the close: the end is the last thing sent. */
    const std::string rest = read_until(fd, AT_ONCE, [](const std::string &) { return false; });
    ::close(fd);
    const std::string end = end_event(7);
    ASSERT_GE(rest.size(), end.size()) << rest;
    EXPECT_EQ(rest.substr(rest.size() - end.size()), end);
    EXPECT_TRUE(s.broadcast.wait_drained(AT_ONCE));
}

/* A stream waits for news without being polled and is woken by each
 * publication: with the beat set beyond the test's waits, every frame
 * published arrives only because the publishing side resumed the stream.
 * Over HTTP/1.1 the stream is chunked, and the end closes it. */
TEST(ViewServerSocket, EachPublicationWakesAWaitingStream)
{
    Viewer v;
    ViewServer server{v.router, v.broadcast};
    ViewServer::Settings quiet;
    quiet.beat = std::chrono::hours(1);
    std::string error;
    ASSERT_TRUE(server.start("127.0.0.1", 0, TOKEN, quiet, error)) << error;
    const int fd = connect_to(server.port());
    send_all(fd, std::string("GET /events HTTP/1.1\r\nHost: 127.0.0.1:") +
                     std::to_string(server.port()) + "\r\nX-Tavri-Token: " + TOKEN + "\r\n\r\n");
    std::string seen = read_until(fd, AT_ONCE, [](const std::string &t) {
        return t.find("event: hello") != std::string::npos;
    });
    const std::string head = seen.substr(0, seen.find("\r\n\r\n"));
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Transfer-Encoding: chunked"), std::string::npos) << head;
    /* Waits (a condition, with a deadline) until the stream is suspended. */
    auto suspended = [&] {
        const auto deadline = std::chrono::steady_clock::now() + AT_ONCE;
        while (server.counters().waiting_streams != 1 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return server.counters().waiting_streams == 1;
    };
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(suspended()) << "the stream does not wait before frame " << k;
        const std::string marker = "\"frame\":" + std::to_string(1000 + k);
        v.broadcast.publish_frame("event: frame\ndata: {" + marker + "}\n\n", false, 0.0, 0.0);
        seen = read_until(
            fd, AT_ONCE, [&](const std::string &t) { return t.find(marker) != std::string::npos; });
        EXPECT_NE(seen.find(marker), std::string::npos) << "frame " << k << " not sent";
    }
    v.broadcast.close(end_event(9));
    seen = read_until(
        fd, AT_ONCE, [](const std::string &t) { return t.find("0\r\n\r\n") != std::string::npos; });
    ::close(fd);
    EXPECT_NE(seen.find("event: end"), std::string::npos) << seen;
    EXPECT_NE(seen.find("0\r\n\r\n"), std::string::npos) << "the chunked stream not ended";
    EXPECT_TRUE(v.broadcast.wait_drained(AT_ONCE));
    /* Each wake-up (the hello, three frames, the end) found the news or
     * suspended the stream again: a few empty reads, not a loop's
     * thousands. */
    EXPECT_LE(server.counters().empty_reads, 10)
        << "the stream was polled while it had nothing to send";
}

/* True when address (numeric) is one of this machine's: a socket can be
 * bound to it (and is closed again without listening, so that no test
 * server is reachable beyond loopback). */
bool bindable(const std::string &address)
{
    sockaddr_storage where{};
    auto *v4 = reinterpret_cast<sockaddr_in *>(&where);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&where);
    socklen_t size = 0;
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        size = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        size = sizeof *v6;
    } else {
        return false;
    }
    const int fd = ::socket(where.ss_family, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&where), size) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

/* A wildcard address is no address to open: the page's addresses are
 * those of this machine (each one a socket binds to), of the wildcard's
 * family, the loopback one among them after those beyond it.  Any other
 * address is its own. */
TEST(ViewBind, AWildcardNamesTheMachinesAddresses)
{
    struct {
        const char *wildcard, *loopback;
        int family;
    } cases[] = {{"0.0.0.0", "127.0.0.1", AF_INET}, {"::", "::1", AF_INET6}};
    for (const auto &c : cases) {
        const std::vector<std::string> addresses = view_reachable_addresses(c.wildcard);
        if (std::string(c.wildcard) == "::" && !bindable("::1"))
            continue; /* a machine without IPv6 */
        ASSERT_FALSE(addresses.empty()) << c.wildcard;
        bool loopback_seen = false;
        for (const std::string &a : addresses) {
            unsigned char bytes[16];
            EXPECT_EQ(inet_pton(c.family, a.c_str(), bytes), 1) << a << " of " << c.wildcard;
            EXPECT_NE(a, c.wildcard);
            EXPECT_TRUE(bindable(a)) << a << ": no address of this machine";
            EXPECT_TRUE(is_loopback_address(a) || !loopback_seen) << a << " after loopback";
            loopback_seen = loopback_seen || is_loopback_address(a);
            EXPECT_NE(a.rfind("fe80:", 0), 0u) << a << ": link-local";
        }
        EXPECT_NE(std::find(addresses.begin(), addresses.end(), c.loopback), addresses.end())
            << c.wildcard;
    }
    for (const char *own : {"127.0.0.1", "::1", "192.0.2.1"})
        EXPECT_EQ(view_reachable_addresses(own), std::vector<std::string>{own});
    /* A server on one address has the one URL. */
    Served s;
    EXPECT_EQ(s.server.urls(), std::vector<std::string>{s.server.url()});
    EXPECT_EQ(s.server.url(),
              "http://127.0.0.1:" + std::to_string(s.server.port()) + "/?token=" + TOKEN);
}

/* An IPv4-mapped IPv6 address is refused with what to give instead, not
 * with the socket's bare "Invalid argument". */
TEST(ViewServerSocket, AnIpv4MappedBindSaysWhatToGive)
{
    struct {
        const char *bound, *problem;
    } cases[] = {
        {"::ffff:127.0.0.1", "give it as 127.0.0.1"},
        {"::FFFF:192.0.2.1", "give it as 192.0.2.1"},
        {"::ffff:0.0.0.0", "give it as 0.0.0.0"},
        {"::1", ""},
        {"127.0.0.1", ""},
        {"::", ""},
        {"::fffe:127.0.0.1", ""}, /* not mapped */
    };
    for (const auto &c : cases) {
        const std::string problem = view_bind_problem(c.bound);
        if (c.problem[0] == '\0') {
            EXPECT_EQ(problem, "") << c.bound;
            continue;
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.bound << ": " << problem;
        EXPECT_NE(problem.find("IPv4-mapped"), std::string::npos) << problem;
        Viewer v;
        ViewServer server{v.router, v.broadcast};
        std::string error;
        EXPECT_FALSE(server.start(c.bound, 0, TOKEN, ViewServer::Settings{}, error));
        EXPECT_EQ(error, "--view: " + problem) << c.bound;
    }
}

/* A second server on a port in use is refused, as two runs on one port must be. */
TEST(ViewServerSocket, APortInUseIsRefused)
{
    Served first;
    Viewer v;
    ViewServer second(v.router, v.broadcast);
    std::string error;
    EXPECT_FALSE(
        second.start("127.0.0.1", first.server.port(), TOKEN, ViewServer::Settings{}, error));
    EXPECT_NE(error.find("port " + std::to_string(first.server.port()) + " is in use"),
              std::string::npos)
        << error;
}

} // namespace
