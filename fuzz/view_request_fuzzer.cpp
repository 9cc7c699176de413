/*
 * view_request_fuzzer.cpp - libFuzzer target of the viewer's answers,
 * without a socket: requests built from the input go through
 * ViewRouter::handle, the function the HTTP server (libmicrohttpd) calls
 * for every request it has read, request after request as on one
 * keep-alive connection.
 *
 * Input: a byte of flags (bits 0-1: the address listened on, 127.0.0.1,
 * ::1, 0.0.0.0 or 192.0.2.7; bit 2: the connection came in on ::1 rather
 * than 127.0.0.1; bit 3: the run has ended; bit 4: stream answers keep their
 * places), then raw HTTP/1.x requests, cut into method, path, query,
 * version, headers and body by split_request below (a splitter of this
 * harness, as loose as it can be: the server's own reading is the
 * library's), each body at most the server's 1 KiB.  The run's token is
 * TOKEN and its port PORT, so that seeds can carry both.  Besides running
 * without a sanitizer report:
 * - an answer has one of the router's statuses (200, 400, 403, 404, 405, 409,
 *   410, 503); its headers are names of token characters and values
 *   without control characters, none of those the server writes itself
 *   (Content-Length, Transfer-Encoding, Connection); a stream has no body;
 * - an asset (200 to a GET) is the file its path names in the served tree,
 *   read here: web/index.html for / and /index.html, web/NAME for /app/NAME
 *   (a plain name), vendor/NAME for the four browser packages' files and
 *   the scene description, all in the data folder (share/tavri/ of the
 *   build tree); nothing else is ever answered with a body of the tree;
 * - anything but 403 needs a Host naming this server; a stream (200 to
 *   /events) and a control answered 200 need the token, a control answered
 *   otherwise changes neither speed nor pause, one answered 200 reports
 *   the pacer's state (the timeline's controls, the frame and target
 *   after it).
 * A failing input replays with build-fuzz/fuzz/view_request_fuzz FILE;
 * TAVRI_FUZZ_TRACE=1 prints each request and its answer.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "view/view_assets.h"
#include "view/view_broadcast.h"
#include "view/view_http.h"
#include "view/view_pacer.h"
#include "view/view_router.h"

namespace
{

const std::string TOKEN = "0123456789abcdef0123456789abcdef";
constexpr int PORT = 8765;
/* Requests of one input, at most (keep-alive). */
constexpr int MOST_REQUESTS = 32;

/* The most body the server hands the router. */
constexpr std::size_t BODY_LIMIT = 1024;

const std::set<int> ROUTER_STATUSES = {200, 400, 403, 404, 405, 409, 410, 503};

[[noreturn]] void fail(const std::string &what, const ViewRequest *request = nullptr)
{
    std::fprintf(stderr, "view_request_fuzz: %s\n", what.c_str());
    if (request != nullptr)
        std::fprintf(stderr, "  request: %s %s ? %s\n", request->method.c_str(),
                     request->path.c_str(), request->query.c_str());
    std::abort();
}

/* A file's bytes, read once. */
const std::string &file_text(const std::string &path)
{
    static std::map<std::string, std::string> read;
    const auto known = read.find(path);
    if (known != read.end())
        return known->second;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return read[path] = text.str();
}

/* A query with every %XX and '+' decoded. */
std::string decoded(std::string_view query)
{
    std::string out;
    for (std::size_t k = 0; k < query.size(); ++k) {
        if (query[k] == '%' && k + 2 < query.size() &&
            std::isxdigit(static_cast<unsigned char>(query[k + 1])) &&
            std::isxdigit(static_cast<unsigned char>(query[k + 2]))) {
            out += static_cast<char>(std::stoi(std::string(query.substr(k + 1, 2)), nullptr, 16));
            k += 2;
        } else {
            out += query[k] == '+' ? ' ' : query[k];
        }
    }
    return out;
}

/* The served tree: the assets as the viewer loads them from the data
 * folder, and the files here by their own names. */
struct Tree {
    ViewAssets assets;
    std::string web, vendor, scene;
    Tree()
        : web(default_web_dir()), vendor(default_vendor_dir()), scene(default_scene_description())
    {
        std::string error;
        if (!assets.load(web, vendor, scene, error))
            fail("the viewer's assets: " + error);
    }

    /* The file a GET of path names, or empty when it names none. */
    std::string file_of(const std::string &path) const
    {
        if (path == "/" || path == "/index.html")
            return web + "/index.html";
        if (path == "/scene.json")
            return scene;
        for (const char *name :
             {"three.module.js", "OrbitControls.js", "topojson-client.js", "land-110m.json"})
            if (path == std::string("/vendor/") + name)
                return vendor + "/" + name;
        const std::string app = "/app/";
        if (path.compare(0, app.size(), app) != 0)
            return "";
        const std::string name = path.substr(app.size());
        if (name.empty() || name[0] == '.' ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "0123456789-_.") != std::string::npos)
            return "";
        return web + "/" + name;
    }
};

const Tree &tree()
{
    static const Tree t;
    return t;
}

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/* Every value of the header name (case aside), read here. */
std::vector<std::string> header_values(const ViewRequest &r, std::string_view name)
{
    std::vector<std::string> values;
    for (const auto &[n, v] : r.headers)
        if (lowered(n) == lowered(name))
            values.push_back(v);
    return values;
}

/* The Host values naming this server on PORT. */
bool names_this_server(const std::string &host, const std::string &bound, const std::string &local)
{
    const std::string port = ":" + std::to_string(PORT);
    const std::string h = lowered(host);
    auto bracket = [](const std::string &a) {
        return a.find(':') != std::string::npos ? "[" + a + "]" : a;
    };
    for (const std::string &name : {std::string("localhost"), std::string("127.0.0.1"),
                                    std::string("[::1]"), bracket(bound), bracket(local)})
        if (h == name + port)
            return true;
    return false;
}

/* Headers the server can write as they are. */
void check_headers(const ViewResponse &r, const ViewRequest &request)
{
    for (const auto &[name, value] : r.headers) {
        if (name.empty() ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "0123456789-!#$%&'*+.^_`|~") != std::string::npos)
            fail("a header name that is not a token: " + name, &request);
        for (const char ch : value)
            if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\t') || ch == 0x7f)
                fail("a control character in the value of " + name, &request);
        for (const char *own : {"content-length", "transfer-encoding", "connection"})
            if (lowered(name) == own)
                fail("a header the server writes itself: " + name, &request);
    }
    if (r.slot && !r.content().empty())
        fail("a stream answer with a body of its own", &request);
}

/* ---- the harness's splitter: raw requests into fields */

std::string trimmed(std::string_view s)
{
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos)
        return "";
    const std::size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

/* Cuts the first request off in (head up to a blank line, a body of its
 * Content-Length or its chunks) into r; false when in holds none. */
bool split_request(std::string &in, ViewRequest &r)
{
    std::size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (in.empty())
            return false;
        end = in.size();
    }
    std::string_view head(in.data(), end);
    std::size_t at = end == in.size() ? end : end + 4;
    const std::size_t eol = head.find("\r\n");
    const std::string_view line = head.substr(0, eol);
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    r.method = std::string(line.substr(0, sp1));
    const std::string target(sp1 == std::string_view::npos
                                 ? std::string_view()
                                 : line.substr(sp1 + 1, sp2 == std::string_view::npos
                                                            ? std::string_view::npos
                                                            : sp2 - sp1 - 1));
    const std::size_t q = target.find('?');
    r.path = target.substr(0, q);
    r.query = q == std::string::npos ? "" : target.substr(q + 1);
    r.minor = sp2 != std::string_view::npos && line.substr(sp2 + 1) == "HTTP/1.0" ? 0 : 1;
    std::size_t from = eol == std::string_view::npos ? head.size() : eol + 2;
    while (from < head.size()) {
        std::size_t next = head.find("\r\n", from);
        if (next == std::string_view::npos)
            next = head.size();
        const std::string_view h = head.substr(from, next - from);
        const std::size_t colon = h.find(':');
        if (colon != std::string_view::npos && colon > 0)
            r.headers.emplace_back(std::string(h.substr(0, colon)), trimmed(h.substr(colon + 1)));
        from = next + 2;
    }
    std::size_t length = 0;
    for (const auto &[n, v] : r.headers)
        if (lowered(n) == "content-length" && !v.empty() && v.size() < 6 &&
            v.find_first_not_of("0123456789") == std::string::npos)
            length = std::stoul(v);
    if (length > 0) {
        const std::size_t take = std::min(length, in.size() - at);
        r.body = in.substr(at, std::min(take, BODY_LIMIT));
        at += take;
    } else {
        for (const auto &[n, v] : r.headers)
            if (lowered(n) == "transfer-encoding" && lowered(v) == "chunked") {
                /* chunks: a hexadecimal size, CRLF, the bytes, CRLF; a size 0 ends */
                for (;;) {
                    const std::size_t size_end = in.find("\r\n", at);
                    if (size_end == std::string::npos)
                        break;
                    const std::string size_text =
                        in.substr(at, std::min<std::size_t>(size_end - at, 6));
                    char *stop = nullptr;
                    const unsigned long size = std::strtoul(size_text.c_str(), &stop, 16);
                    at = size_end + 2;
                    if (size == 0 || stop == size_text.c_str())
                        break;
                    const std::size_t take = std::min<std::size_t>(size, in.size() - at);
                    if (r.body.size() < BODY_LIMIT)
                        r.body += in.substr(at, std::min(take, BODY_LIMIT - r.body.size()));
                    at = std::min(in.size(), at + take + 2);
                }
                break;
            }
    }
    in.erase(0, std::min(at, in.size()));
    return true;
}

struct Connection {
    std::string bound = "127.0.0.1";
    std::string local = "127.0.0.1";
    bool ended = false;
    bool keep_slots = false;
};

void check_answer(const ViewRequest &request, const ViewResponse &r, const Connection &c,
                  double speed_before, bool paused_before, const ViewPacer &pacer)
{
    if (!ROUTER_STATUSES.count(r.status))
        fail("a status the router does not give: " + std::to_string(r.status), &request);
    check_headers(r, request);
    const std::vector<std::string> hosts = header_values(request, "Host");
    if (r.status != 403 && (hosts.empty() || !names_this_server(hosts.front(), c.bound, c.local)))
        fail("answered " + std::to_string(r.status) + " without a Host naming this server",
             &request);
    const bool control = request.method == "POST" && request.path.rfind("/control/", 0) == 0;
    const bool stream = request.method == "GET" && request.path == "/events";
    const std::vector<std::string> tokens = header_values(request, VIEW_TOKEN_HEADER);
    const bool token_header = !tokens.empty() && tokens.front() == TOKEN;
    if (r.status == 200 && control && !token_header)
        fail("a control answered without the token header", &request);
    if (r.status == 200 && stream && !token_header &&
        decoded(request.query).find(TOKEN) == std::string::npos)
        fail("a stream answered without the token", &request);
    if (r.slot && !(stream && r.status == 200))
        fail("a stream place held by an answer that is not a stream", &request);
    if (r.status != 200 || !control) {
        if (pacer.speed() != speed_before || pacer.paused() != paused_before)
            fail("the run's pace changed by a request answered " + std::to_string(r.status),
                 &request);
    } else {
        char expected[96];
        /* The pacer's state first; the timeline's controls (step, go) add
         * the frame and target after it. */
        const int n = std::snprintf(expected, sizeof expected, "{\"speed\":%.17g,\"paused\":%s",
                                    pacer.speed(), pacer.paused() ? "true" : "false");
        const std::string_view rest =
            std::string_view(r.body).substr(std::min<std::size_t>(n, r.body.size()));
        if (r.body.compare(0, static_cast<std::size_t>(n), expected) != 0 ||
            !(rest == "}\n" ||
              (rest.size() > 2 && rest.front() == ',' && rest.substr(rest.size() - 2) == "}\n")))
            fail("a control's answer is not the pacer's state: " + r.body, &request);
    }
    /* The tree: an asset is the file its path names, and only an asset
     * has a body of the tree. */
    const bool asset = r.status == 200 && request.method == "GET" && !stream;
    if (asset) {
        const std::string file = tree().file_of(request.path);
        if (file.empty())
            fail("answered 200 to a path that names no file of the served tree", &request);
        if (r.shared_body == nullptr || *r.shared_body != file_text(file))
            fail("answered " + request.path + " with another body than " + file, &request);
    } else if (r.shared_body != nullptr) {
        fail("an asset's body in an answer " + std::to_string(r.status), &request);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char *const BOUND[] = {"127.0.0.1", "::1", "0.0.0.0", "192.0.2.7"};
    Connection c;
    c.bound = BOUND[data[0] & 3u];
    c.local = data[0] & 4u ? "::1" : "127.0.0.1";
    c.ended = data[0] & 8u;
    c.keep_slots = data[0] & 16u;
    std::string in(reinterpret_cast<const char *>(data) + 1, size - 1);
    /* TAVRI_FUZZ_TRACE=1: each request and its answer on the standard error. */
    static const bool trace = std::getenv("TAVRI_FUZZ_TRACE") != nullptr;

    ViewBroadcast broadcast;
    ViewPacer pacer(1.0);
    ViewRouter router(tree().assets, broadcast, pacer);
    ViewAccess access;
    access.token = TOKEN;
    access.bound = c.bound;
    access.port = PORT;
    router.set_access(access);
    if (c.ended)
        broadcast.close("event: end\ndata: {}\n\n");
    std::vector<std::unique_ptr<ViewSlot>> places;

    for (int n = 0; n < MOST_REQUESTS; ++n) {
        ViewRequest request;
        if (!split_request(in, request))
            break;
        request.local = c.local;
        const double speed_before = pacer.speed();
        const bool paused_before = pacer.paused();
        ViewResponse r = router.handle(request);
        if (trace)
            std::fprintf(stderr, "%s %s%s%s -> %d\n", request.method.c_str(), request.path.c_str(),
                         request.query.empty() ? "" : "?", request.query.c_str(), r.status);
        check_answer(request, r, c, speed_before, paused_before, pacer);
        if (r.slot && c.keep_slots)
            places.push_back(std::move(r.slot));
    }
    return 0;
}
