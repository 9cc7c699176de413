/*
 * view_server.cpp - serving the viewer with cpp-httplib.
 */
#include "view_server.h"

#include <csignal>

#include <httplib.h>

#include "view_speed.h"
#include "view_timeline.h"

namespace
{

constexpr int WORKER_THREADS = 24;       /* streams and asset requests at once */
constexpr std::size_t BODY_LIMIT = 1024; /* bytes of a request body */
constexpr auto STREAM_WAIT = std::chrono::milliseconds(1000); /* keep-alive comments */
constexpr int WRITE_TIMEOUT_S = 2; /* a browser that takes no bytes for this long is dropped */

/* The assets keep no secrets, but nothing of another origin may load,
 * and nothing is taken from the network. */
void common_headers(httplib::Response &res)
{
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; script-src 'self' 'unsafe-inline'; "
                   "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:");
}

void not_found(httplib::Response &res)
{
    common_headers(res);
    res.status = 404;
    res.set_content("not found\n", "text/plain; charset=utf-8");
}

} // namespace

ViewServer::ViewServer(const ViewAssets &assets, ViewBroadcast &broadcast, ViewPacer &pacer)
    : assets_(assets), broadcast_(broadcast), pacer_(pacer),
      server_(std::make_unique<httplib::Server>())
{
}

ViewServer::~ViewServer()
{
    stop();
}

void ViewServer::routes()
{
    httplib::Server &s = *server_;
    s.Get("/events", [this](const httplib::Request &, httplib::Response &res) {
        common_headers(res);
        if (!broadcast_.attach()) {
            res.status = 503;
            res.set_content("too many viewers, or the run has ended\n", "text/plain");
            return;
        }
        res.set_header("X-Accel-Buffering", "no");
        auto cursor = std::make_shared<ViewCursor>();
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, cursor](std::size_t, httplib::DataSink &sink) {
                std::string out;
                const bool more = broadcast_.next(*cursor, out, STREAM_WAIT);
                if (out.empty())
                    out = ": waiting\n\n"; /* finds a browser that has gone */
                if (!sink.write(out.data(), out.size()))
                    return false;
                if (!more)
                    sink.done();
                return true;
            },
            [this](bool) { broadcast_.detach(); });
    });
    s.Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
        const ViewAsset *asset = assets_.find(req.path);
        if (asset == nullptr)
            return not_found(res);
        common_headers(res);
        res.set_content(asset->body, asset->content_type.c_str());
    });
    s.Post("/control/(pause|resume|speed)",
           [this](const httplib::Request &req, httplib::Response &res) {
               common_headers(res);
               const std::string action = req.matches[1];
               if (action == "pause" || action == "resume") {
                   pacer_.set_paused(action == "pause");
               } else {
                   double speed = 0.0;
                   const std::string text = req.get_param_value("value");
                   if (!req.has_param("value") || !parse_view_speed(text, speed)) {
                       res.status = 400;
                       res.set_content("speed: '" + text.substr(0, 40) +
                                           "' refused: " + VIEW_SPEED_RULE + "\n",
                                       "text/plain; charset=utf-8");
                       return;
                   }
                   pacer_.set_speed(speed);
               }
               char body[96];
               std::snprintf(body, sizeof body, "{\"speed\":%.17g,\"paused\":%s}\n", pacer_.speed(),
                             pacer_.paused() ? "true" : "false");
               res.set_content(body, "application/json");
           });
    s.Post("/control/(step|go)", [this](const httplib::Request &req, httplib::Response &res) {
        common_headers(res);
        const ControlReply reply = timeline_control(pacer_, req.matches[1], req.params);
        res.status = reply.status;
        res.set_content(reply.body, reply.content_type.c_str());
    });
    s.Post(".*", [](const httplib::Request &, httplib::Response &res) { not_found(res); });
    s.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.status == 404)
            res.set_content("not found\n", "text/plain; charset=utf-8");
    });
}

bool ViewServer::start(const std::string &address, int port, std::string &error)
{
    /* A browser that goes away while its stream is written to must end
     * that write with an error, not the process. */
    std::signal(SIGPIPE, SIG_IGN);
    httplib::Server &s = *server_;
    s.new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
    s.set_payload_max_length(BODY_LIMIT);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(WRITE_TIMEOUT_S, 0);
    s.set_keep_alive_timeout(2);
    routes();
    address_ = address;
    if (port == 0) {
        port_ = s.bind_to_any_port(address);
        if (port_ <= 0) {
            error = "--view: cannot listen on " + address + " (any port)";
            return false;
        }
    } else {
        if (!s.bind_to_port(address, port)) {
            error = "--view: cannot listen on " + address + " port " + std::to_string(port) +
                    " (in use, or not an address of this machine; --port 0 picks a free port)";
            return false;
        }
        port_ = port;
    }
    thread_ = std::thread([&s] { s.listen_after_bind(); });
    return true;
}

std::string ViewServer::url() const
{
    const bool v6 = address_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_) + "/";
}

std::chrono::milliseconds ViewServer::end_delivery_limit()
{
    /* A stream that had just begun waiting is woken by the end at once;
     * the second of margin is for a loaded machine's scheduling. */
    return 2 * std::chrono::milliseconds(WRITE_TIMEOUT_S * 1000) + std::chrono::milliseconds(1000);
}

void ViewServer::stop()
{
    if (!thread_.joinable())
        return;
    server_->stop();
    thread_.join();
}
