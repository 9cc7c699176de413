/*
 * view_run_client.h - driving a tavri-run --view started by a test: the
 * viewer's address and token from the line the run prints, and its
 * controls posted over a connection of their own (HTTP/1.1, one request,
 * then closed).  Every wait is for a condition, with a deadline.
 */
#ifndef VIEW_RUN_CLIENT_H
#define VIEW_RUN_CLIENT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runner_test_util.h"

namespace view_run_client
{

/* Long enough never to pass on a working run, short enough to fail a
 * hanging one within the test's time limit. */
constexpr auto PATIENCE = std::chrono::seconds(60);

struct Viewer {
    int port = 0;
    std::string token;
};

struct Answer {
    int status = 0; /* 0: no answer */
    std::string body;
};

/* The viewer of the run started in dir, from the URL it printed; false
 * when the run ended or did not print it within PATIENCE. */
inline bool find_viewer(const std::string &dir, pid_t pid, Viewer &viewer)
{
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    const std::string mark = "viewer at http://127.0.0.1:";
    std::string out;
    if (!runner_test::wait_for(pid, [&] {
            out = runner_test::read_file(dir + "/stdout.txt");
            return out.find(" (the run starts now") != std::string::npos ||
                   std::chrono::steady_clock::now() > until;
        }))
        return false;
    const std::size_t at = out.find(mark);
    const std::size_t token = out.find("?token=", at);
    if (at == std::string::npos || token == std::string::npos)
        return false;
    viewer.port = std::atoi(out.c_str() + at + mark.size());
    const std::size_t from = token + 7;
    viewer.token = out.substr(from, out.find_first_of(" \n", from) - from);
    return viewer.port > 0 && viewer.token.size() == 32;
}

/* tavri-run started in the background in dir as start_tavri does, the
 * stdout of an earlier run there removed first, so that find_viewer reads
 * this run's address. */
inline pid_t start_viewed(const std::string &dir, const std::string &arguments)
{
    std::remove((dir + "/stdout.txt").c_str());
    return runner_test::start_tavri(dir, arguments);
}

/* One request to the viewer (method and target, the token in its header
 * unless without_token), its whole answer read until the server closes. */
inline Answer ask(const Viewer &viewer, const std::string &method, const std::string &target,
                  bool with_token = true)
{
    Answer a;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(viewer.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return a;
    }
    const std::string request =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(viewer.port) +
        "\r\n" + (with_token ? "X-Tavri-Token: " + viewer.token + "\r\n" : "") +
        "Content-Length: 0\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        close(fd);
        return a;
    }
    std::string text;
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (text.rfind("HTTP/1.1 ", 0) != 0)
        return a;
    a.status = std::atoi(text.c_str() + 9);
    const std::size_t body = text.find("\r\n\r\n");
    if (body != std::string::npos)
        a.body = text.substr(body + 4);
    return a;
}

inline Answer control(const Viewer &viewer, const std::string &action)
{
    return ask(viewer, "POST", "/control/" + action);
}

/* Asks for a jump to frame until the run stands paused on it: true once the
 * answer says so, false when the run ended first or PATIENCE passed.  The
 * same jump asked again on the way changes nothing. */
inline bool go_and_wait(pid_t pid, const Viewer &viewer, long long frame)
{
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    const std::string landed = "\"paused\":true,\"frame\":" + std::to_string(frame) + ",";
    return runner_test::wait_for(
               pid,
               [&] {
                   const Answer a = control(viewer, "go?frame=" + std::to_string(frame));
                   return (a.status == 200 && a.body.find(landed) != std::string::npos) ||
                          std::chrono::steady_clock::now() > until;
               }) &&
           std::chrono::steady_clock::now() <= until;
}

/* Waits for the background run to end, as finish_tavri does, but for
 * PATIENCE at most: a run still there then is killed (SIGKILL) and its
 * result says so (hung set). */
inline runner_test::RunResult finish_within(const std::string &dir, pid_t pid, bool &hung)
{
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    hung = runner_test::wait_for(pid, [&] { return std::chrono::steady_clock::now() > until; });
    if (hung)
        kill(pid, SIGKILL);
    return runner_test::finish_tavri(dir, pid);
}

} // namespace view_run_client

#endif
