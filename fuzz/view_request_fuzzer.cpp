/*
 * view_request_fuzzer.cpp - libFuzzer target of the viewer's answers,
 * without a socket: requests built from the input go through
 * ViewRouter::handle, the function the HTTP server (libmicrohttpd) calls
 * for every request it has read, request after request as on one
 * keep-alive connection, with frames of the run let through the pacer
 * between them as the frame loop does.
 *
 * Input: a byte of flags (bits 0-1: the address listened on, 127.0.0.1,
 * ::1, 0.0.0.0 or 192.0.2.7; bit 2: the connection came in on ::1 rather
 * than 127.0.0.1; bit 3: the run has ended; bit 4: stream answers keep their
 * places; bit 5: the run can go back (not live telemetry); bits 6-7: the
 * frames the loop runs after each request, 0 to 3), then raw HTTP/1.x
 * requests, cut into method, path, query, version, headers and body by
 * split_request below (a splitter of this harness, as loose as it can be:
 * the server's own reading is the library's, fuzzed by
 * view_server_fuzzer.cpp), each body at most the server's 1 KiB.  The
 * run's token is TOKEN and its port PORT, so that seeds can carry both.
 * Besides running without a sanitizer report:
 * - an answer has one of the router's statuses (200, 400, 403, 404, 405,
 *   409, 410, 503); its headers are names of token characters and values
 *   without control characters, none of those the server writes itself
 *   (Content-Length, Transfer-Encoding, Connection); a stream has no body;
 * - an asset (200 to a GET or HEAD) is the file its path names in the
 *   served tree, read here: web/index.html for / and /index.html, web/NAME
 *   for /app/NAME (a plain name), vendor/NAME for the four browser
 *   packages' files and the scene description, all in the data folder
 *   (share/tavri/ of the build tree); nothing else is ever answered with a
 *   body of the tree;
 * - anything but 403 needs a Host naming this server; a stream (200 to
 *   /events) needs the token: the token header's if there is one, else
 *   the query's token parameter, decoded here;
 * - the controls against a model (Controls below): a decoder of this
 *   harness reads every control request (Host, Origin, token header, the
 *   stream place a browser's page must name, action, its parameters from
 *   query and form body, their numbers)
 *   and gives the status it must have and the speed, pause, last frame,
 *   target and restart after it and after the frames run; each is
 *   compared with the pacer's state and with the control's answer, the
 *   speed bit for bit.
 * A failing input replays with build-fuzz/fuzz/view_request_fuzz FILE;
 * TAVRI_FUZZ_TRACE=1 prints each request and its answer.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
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

#include "io/run_signals.h"
#include "view/view_access.h"
#include "view/view_assets.h"
#include "view/view_broadcast.h"
#include "view/view_http.h"
#include "view/view_pacer.h"
#include "view/view_router.h"

using namespace tavri_run;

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

/* ---- the harness's form decoder (application/x-www-form-urlencoded) */

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* text with each %XX and '+' decoded; false on a '%' without two
 * hexadecimal digits after it. */
bool form_decoded(std::string_view text, std::string &out)
{
    out.clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '+') {
            out += ' ';
        } else if (text[k] != '%') {
            out += text[k];
        } else if (k + 2 < text.size() && hex_value(text[k + 1]) >= 0 &&
                   hex_value(text[k + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[k + 1]) * 16 + hex_value(text[k + 2]));
            k += 2;
        } else {
            return false;
        }
    }
    return true;
}

/* The pairs of a form text: each piece between '&'s, its key before the
 * first '=', its value after it. */
struct Pair {
    bool key_ok, value_ok;
    std::string key, value;
};

std::vector<Pair> form_pairs(std::string_view text)
{
    std::vector<Pair> pairs;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('&', from);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(from, end - from);
        const std::size_t eq = piece.find('=');
        Pair p;
        p.key_ok = form_decoded(piece.substr(0, eq), p.key);
        p.value_ok =
            form_decoded(eq == std::string_view::npos ? "" : piece.substr(eq + 1), p.value);
        pairs.push_back(p);
        from = end + 1;
    }
    return pairs;
}

/* The value of the first pair named name, when that one decodes. */
bool first_value(std::string_view text, const std::string &name, std::string &value)
{
    for (const Pair &p : form_pairs(text))
        if (p.key_ok && p.key == name) {
            value = p.value;
            return p.value_ok;
        }
    return false;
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
    bool can_go_back = false;
    int frames_between = 0;
};

/* ---- the model of the controls */

constexpr double RATE = 60.0; /* the pacer's frames per host second */
constexpr std::int64_t NONE = -1;

/* What the pacer must hold, worked out here from the requests alone. */
struct Controls {
    double speed = 1.0;
    bool paused = false;
    std::int64_t last = NONE;   /* the last frame let run */
    std::int64_t target = NONE; /* the frame a jump runs to */
    bool restarting = false;
    bool can_go_back = false;

    /* A jump to frame; false when it would go back and cannot. */
    bool go_to(std::int64_t frame)
    {
        frame = std::max<std::int64_t>(frame, 0);
        if (frame == last && paused && !restarting) {
            target = NONE;
            return true;
        }
        if (frame <= last) {
            if (!can_go_back)
                return false;
            restarting = true;
        }
        target = frame;
        paused = false;
        return true;
    }
};

/* A decimal number as the speed and the step's seconds are written: a
 * sign (the speed only), digits with at most one point, at least one
 * digit, and an exponent; the harness's own grammar. */
bool decimal_text(const std::string &t, bool sign_allowed)
{
    std::size_t k = 0;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) {
        if (!sign_allowed && t[k] == '+')
            return false;
        ++k;
    }
    std::size_t digits = 0;
    while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])))
        ++k, ++digits;
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])))
            ++k, ++digits;
    }
    if (digits == 0)
        return false;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-'))
            ++k;
        std::size_t exponent = 0;
        while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])))
            ++k, ++exponent;
        if (exponent == 0)
            return false;
    }
    return k == t.size();
}

/* The speed of a value, by the documented rule (a decimal number from 0 to
 * 1e6, at most 32 characters; "-0" is 0; one too small to be held, an
 * underflow, is refused): from_chars here, strtod in the viewer. */
bool model_speed(const std::string &text, double &speed)
{
    if (text.size() > 32 || !decimal_text(text, true))
        return false;
    const char *from = text.c_str() + (text[0] == '+' ? 1 : 0);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(from, text.c_str() + text.size(), v);
    if (ec != std::errc() || end != text.c_str() + text.size())
        return false;
    if (v != 0.0 && std::fabs(v) < DBL_MIN)
        return false; /* underflow */
    if (!(v >= 0.0 && v <= 1e6) && !(v == 0.0))
        return false;
    speed = v == 0.0 ? 0.0 : v;
    return true;
}

/* A frame number: decimal digits only, within [low, high]. */
bool model_frame(const std::string &text, std::int64_t low, std::int64_t high, std::int64_t &n)
{
    if (text.empty() || text.size() > 19 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    unsigned long long v = 0;
    for (const char c : text)
        v = v * 10 + static_cast<unsigned>(c - '0'); /* 19 digits fit */
    if (v < static_cast<unsigned long long>(low) || v > static_cast<unsigned long long>(high))
        return false;
    n = static_cast<std::int64_t>(v);
    return true;
}

/* The step's seconds: a decimal number without '+', above 0 (a tiny one
 * too: it is one frame), at most 1e7 (strtod here, from_chars in the
 * viewer). */
bool model_seconds(const std::string &text, double &seconds)
{
    if (!decimal_text(text, true) || text[0] == '+')
        return false;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(v > 0.0) || v > 1e7)
        return false;
    seconds = v;
    return true;
}

/* How often name is given (its value decoding) in the query and the body,
 * and the first such value. */
int times_given(const ViewRequest &r, const std::string &name, std::string &value)
{
    int n = 0;
    for (const std::string *text : {&r.query, &r.body})
        for (const Pair &p : form_pairs(*text))
            if (p.key_ok && p.key == name && p.value_ok && n++ == 0)
                value = p.value;
    return n;
}

/* The first value of the header name, or null. */
const std::string *first_header(const ViewRequest &r, std::string_view name)
{
    for (const auto &[n, v] : r.headers)
        if (lowered(n) == lowered(name))
            return &v;
    return nullptr;
}

/* Whether the request names one of the stream places held now: the
 * place header's value all decimal digits (at most 19) of a held place's
 * number. */
bool names_a_held_place(const ViewRequest &r, const std::set<std::uint64_t> &held)
{
    const std::string *named = first_header(r, VIEW_STREAM_HEADER);
    if (named == nullptr || named->empty() || named->size() > 19)
        return false;
    std::uint64_t place = 0;
    for (char ch : *named) {
        if (ch < '0' || ch > '9')
            return false;
        place = place * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    return held.count(place) > 0;
}

/* The status a control must have, applied to the model when it is 200.
 * held: the stream places the harness keeps. */
int model_control(const ViewRequest &r, const Connection &c, const std::set<std::uint64_t> &held,
                  Controls &m)
{
    const std::string *host = first_header(r, "Host");
    if (host == nullptr || !names_this_server(*host, c.bound, c.local))
        return 403;
    if (const std::string *site = first_header(r, "Sec-Fetch-Site"))
        if (*site != "same-origin" && *site != "none")
            return 403;
    if (const std::string *origin = first_header(r, "Origin"))
        if (origin->compare(0, 7, "http://") != 0 ||
            !names_this_server(origin->substr(7), c.bound, c.local))
            return 403;
    const std::string *token = first_header(r, VIEW_TOKEN_HEADER);
    if (token == nullptr || *token != TOKEN)
        return 403;
    /* A browser's page (it says Sec-Fetch-Site or Origin) drives the run
     * only with a place on its stream. */
    if ((first_header(r, "Sec-Fetch-Site") != nullptr || first_header(r, "Origin") != nullptr) &&
        !names_a_held_place(r, held))
        return 403;
    const std::string action = r.path.substr(std::string("/control/").size());
    if (action == "pause" || action == "resume") {
        m.paused = action == "pause";
        m.target = NONE;
        return 200;
    }
    if (action == "speed") {
        std::string text;
        double speed = 0.0;
        if (!((first_value(r.query, "value", text) || first_value(r.body, "value", text)) &&
              model_speed(text, speed)))
            return 400;
        m.speed = speed;
        return 200;
    }
    if (action == "step") {
        std::string frames_text, seconds_text;
        const int frames_n = times_given(r, "frames", frames_text);
        const int seconds_n = times_given(r, "seconds", seconds_text);
        std::int64_t frames = 0;
        double seconds = 0.0;
        if (frames_n == 1 && seconds_n == 0) {
            if (!model_frame(frames_text, 1, 1000000000, frames))
                return 400;
        } else if (seconds_n == 1 && frames_n == 0) {
            if (!model_seconds(seconds_text, seconds))
                return 400;
            /* round(S x rate), halves away from zero, at least one */
            const double exact = seconds * RATE;
            frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(exact + 0.5)));
        } else {
            return 400;
        }
        /* ahead of the jump's frame, else of the last frame run; at most
         * to the last frame a jump may name */
        const std::int64_t from = m.target != NONE ? m.target : m.last;
        m.go_to(frames > INT64_MAX - 1 - from ? INT64_MAX - 1 : from + frames);
        return 200;
    }
    if (action == "go") {
        std::string text;
        std::int64_t frame = 0;
        if (times_given(r, "frame", text) != 1 || !model_frame(text, 0, INT64_MAX - 1, frame))
            return 400;
        return m.go_to(frame) ? 200 : 409;
    }
    return 404;
}

void compare_state(const ViewPacer &pacer, const Controls &m, const std::string &when,
                   const ViewRequest *request)
{
    const ViewPacerState s = pacer.state();
    if (std::memcmp(&s.speed, &m.speed, sizeof s.speed) != 0 || s.paused != m.paused ||
        s.frame != m.last || s.target != m.target || s.restarting != m.restarting ||
        s.can_go_back != m.can_go_back) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "%s: the pacer holds speed %.17g paused %d frame %lld target %lld restart %d,"
                      " the model speed %.17g paused %d frame %lld target %lld restart %d",
                      when.c_str(), s.speed, s.paused, static_cast<long long>(s.frame),
                      static_cast<long long>(s.target), s.restarting, m.speed, m.paused,
                      static_cast<long long>(m.last), static_cast<long long>(m.target),
                      m.restarting);
        fail(text, request);
    }
}

/* A control's answer: {"speed":X,"paused":B} or, for step and go, with
 * ,"frame":K,"target":N, the model's values (the speed read back). */
void check_control_body(const std::string &body, const std::string &action, const Controls &m,
                        const ViewRequest &request)
{
    const std::string start = "{\"speed\":";
    if (body.compare(0, start.size(), start) != 0)
        fail("a control's answer is not the pacer's state: " + body, &request);
    const char *at = body.c_str() + start.size();
    char *end = nullptr;
    const double speed = std::strtod(at, &end);
    if (end == at || std::memcmp(&speed, &m.speed, sizeof speed) != 0)
        fail("a control's answer gives another speed than the model's: " + body, &request);
    std::string expected = std::string(",\"paused\":") + (m.paused ? "true" : "false");
    if (action == "step" || action == "go")
        expected +=
            ",\"frame\":" + std::to_string(m.last) + ",\"target\":" + std::to_string(m.target);
    if (std::string(end) != expected + "}\n")
        fail("a control's answer is not the model's state: " + body + " (the model: " + expected +
                 ")",
             &request);
}

void check_answer(const ViewRequest &request, const ViewResponse &r, const Connection &c)
{
    if (!ROUTER_STATUSES.count(r.status))
        fail("a status the router does not give: " + std::to_string(r.status), &request);
    check_headers(r, request);
    const std::vector<std::string> hosts = header_values(request, "Host");
    if (r.status != 403 && (hosts.empty() || !names_this_server(hosts.front(), c.bound, c.local)))
        fail("answered " + std::to_string(r.status) + " without a Host naming this server",
             &request);
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool stream = get && request.path == "/events";
    if (r.status == 200 && stream) {
        const std::string *header = first_header(request, VIEW_TOKEN_HEADER);
        std::string given;
        const bool token = header != nullptr
                               ? *header == TOKEN
                               : first_value(request.query, "token", given) && given == TOKEN;
        if (!token)
            fail("a stream answered without the token", &request);
    }
    if (r.slot && !(stream && r.status == 200 && request.method == "GET"))
        fail("a stream place held by an answer that is not a stream", &request);
    if (r.endless && !(stream && r.status == 200 && request.method == "HEAD"))
        fail("a stream's head alone for another request than HEAD /events", &request);
    /* The tree: an asset is the file its path names, and only an asset
     * has a body of the tree. */
    const bool asset = r.status == 200 && get && !stream;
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

/* A stop of the run asked for and taken back: a wait that would hold the
 * frame loop (paused) returns at once, having done what it does before
 * it waits. */
void stop_asked(bool on)
{
    if (on)
        std::raise(SIGHUP);
    else
        run_signals::install(); /* clears the request */
}

/* The frame loop's next frames, as many as the input says or until the
 * loop would wait: each through the pacer as the loop lets it through,
 * at host time 0 so that none waits for the clock, the model following. */
void run_frames(ViewPacer &pacer, Controls &m, std::int64_t &next, int count)
{
    for (int n = 0; n < count; ++n) {
        const bool lands = m.target != NONE && next > m.target && !m.restarting;
        const bool back = lands && m.last > m.target && m.can_go_back;
        if (m.restarting || back) {
            const Pace pace = pacer.wait_for_frame(next, 0.0);
            if (pace == Pace::go)
                fail("a frame ran while the run was to begin again");
            if (pace != Pace::restart)
                fail("no restart answered after a jump back");
            m.restarting = false;
            m.last = NONE;
            next = 0;
            continue;
        }
        if (lands || m.paused) {
            /* The jump has landed (pause), or the run is paused: the loop
             * would wait here. */
            if (lands) {
                m.target = NONE;
                m.paused = true;
            }
            stop_asked(true);
            const Pace pace = pacer.wait_for_frame(next, 0.0);
            stop_asked(false);
            if (pace == Pace::go)
                fail("frame " + std::to_string(next) + " ran while paused");
            if (pace != Pace::stop)
                fail("frame " + std::to_string(next) + " not stopped by the stopping signal");
            return;
        }
        if (pacer.wait_for_frame(next, 0.0) != Pace::go)
            fail("frame " + std::to_string(next) + " held although the run goes on");
        m.last = next++;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const bool signals = (run_signals::install(), true);
    (void)signals;
    static const char *const BOUND[] = {"127.0.0.1", "::1", "0.0.0.0", "192.0.2.7"};
    Connection c;
    c.bound = BOUND[data[0] & 3u];
    c.local = data[0] & 4u ? "::1" : "127.0.0.1";
    c.ended = data[0] & 8u;
    c.keep_slots = data[0] & 16u;
    c.can_go_back = data[0] & 32u;
    c.frames_between = data[0] >> 6;
    std::string in(reinterpret_cast<const char *>(data) + 1, size - 1);
    /* TAVRI_FUZZ_TRACE=1: each request and its answer on the standard error. */
    static const bool trace = std::getenv("TAVRI_FUZZ_TRACE") != nullptr;

    ViewBroadcast broadcast;
    ViewPacer pacer(1.0);
    pacer.set_frame_rate(RATE);
    pacer.allow_going_back(c.can_go_back);
    Controls model;
    model.can_go_back = c.can_go_back;
    ViewRouter router(tree().assets, broadcast, pacer);
    ViewAccess access;
    access.token = TOKEN;
    access.bound = c.bound;
    access.port = PORT;
    router.set_access(access);
    if (c.ended)
        broadcast.close("event: end\ndata: {}\n\n");
    std::vector<std::unique_ptr<ViewSlot>> places;
    std::set<std::uint64_t> held; /* the numbers of the places kept */
    std::int64_t next_frame = 0;

    for (int n = 0; n < MOST_REQUESTS; ++n) {
        ViewRequest request;
        if (!split_request(in, request))
            break;
        request.local = c.local;
        ViewResponse r = router.handle(request);
        if (trace)
            std::fprintf(stderr, "%s %s%s%s -> %d\n", request.method.c_str(), request.path.c_str(),
                         request.query.empty() ? "" : "?", request.query.c_str(), r.status);
        check_answer(request, r, c);
        const bool control = request.method == "POST" && request.path.rfind("/control/", 0) == 0;
        int expected = r.status;
        if (control) {
            expected = model_control(request, c, held, model);
            if (r.status != expected)
                fail("control answered " + std::to_string(r.status) + ", the model says " +
                         std::to_string(expected),
                     &request);
            if (expected == 200)
                check_control_body(r.body, request.path.substr(9), model, request);
        }
        compare_state(pacer, model, "after the request", &request);
        if (r.slot && c.keep_slots) {
            /* The place the stream's answer names, as a page reads it. */
            for (const auto &[name, value] : r.headers)
                if (name == VIEW_STREAM_HEADER)
                    held.insert(std::stoull(value));
            places.push_back(std::move(r.slot));
        }
        run_frames(pacer, model, next_frame, c.frames_between);
        compare_state(pacer, model, "after the frames", &request);
    }
    return 0;
}
