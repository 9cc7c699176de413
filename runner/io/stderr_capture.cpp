/*
 * stderr_capture.cpp - standard error into a file for the length of a run,
 * through a pipe and a copying thread.
 */
#include "stderr_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "output_file.h"
#include "run_signals.h"
#include "start_thread.h"

namespace tavri_run
{

namespace
{

/* The capacity asked for the pipe standard error becomes (bytes). */
constexpr int PIPE_BYTES = 1 << 20;

constexpr std::size_t CHUNK = 1u << 16;
constexpr int POLL_SLICE_MS = 100; /* how soon a stop signal is seen while the file waits */

void close_fd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

bool StderrCapture::start(const std::string &path, std::string &error)
{
    /* Non-blocking: opening a FIFO that nobody reads fails at once instead
     * of waiting for a reader; writes that would wait are polled. */
    int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (file < 0) {
        error = path + ": cannot create the file: " +
                (errno == ENXIO ? std::string("it is a FIFO that no process reads")
                                : std::strerror(errno));
        return false;
    }
    int ends[2], wake[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = path + ": cannot make a pipe for standard error: " + std::strerror(errno);
        ::close(file);
        return false;
    }
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = path + ": cannot make a pipe for standard error: " + std::strerror(errno);
        ::close(ends[0]), ::close(ends[1]), ::close(file);
        return false;
    }
    /* The copier reads only what poll says is there, and a drain ends
     * where the pipe is empty. */
    (void)fcntl(ends[0], F_SETFL, O_NONBLOCK);
    /* A stopping signal ends a write the plug-in waits in on a full pipe
     * (the frame loop's thread takes the signal, without restarting), and
     * that line is lost: a pipe of a megabyte does not fill while the
     * copier keeps up.  Where the system refuses, the pipe keeps its size. */
    (void)fcntl(ends[1], F_SETPIPE_SZ, PIPE_BYTES);
    std::fflush(stderr);
    saved_fd_ = dup(STDERR_FILENO);
    if (saved_fd_ < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
        error = path + ": cannot redirect standard error: " + std::strerror(errno);
        close_fd(saved_fd_);
        ::close(ends[0]), ::close(ends[1]), ::close(file);
        ::close(wake[0]), ::close(wake[1]);
        return false;
    }
    ::close(ends[1]);
    pipe_read_ = ends[0];
    wake_read_ = wake[0], wake_write_ = wake[1];
    request_ = Request::none;
    file_ = file;
    path_ = path;
    lines_ = written_ = lost_ = 0;
    first_error_ = 0;
    gave_up_ = false;
    stopping_ = false;
    const int terminal_fd = fcntl(saved_fd_, F_DUPFD_CLOEXEC, 0);
    terminal_ = terminal_fd >= 0 ? fdopen(terminal_fd, "w") : nullptr;
    std::string why;
    if (!start_thread(
            copier_, [this] { copy(); }, "copies standard error to the file", why)) {
        std::string ignored;
        stop(ignored);
        error = path + ": " + why;
        return false;
    }
    return true;
}

/* The copying thread: pipe to file until asked to finish. */
void StderrCapture::copy()
{
    run_signals::block_in_this_thread();
    bool pipe_open = true;
    for (;;) {
        struct pollfd p[2] = {{pipe_open ? pipe_read_ : -1, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0)
            continue; /* EINTR */
        if (pipe_open && p[0].revents != 0)
            pipe_open = copy_waiting();
        if ((p[1].revents & POLLIN) == 0)
            continue;
        char drained[16];
        while (::read(wake_read_, drained, sizeof drained) > 0) {
        }
        Request request;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            request = request_;
        }
        if (request == Request::none)
            continue;
        /* Every line written before the request is in the pipe by now. */
        if (pipe_open)
            pipe_open = copy_waiting();
        serve(request);
        if (request == Request::finish)
            return;
    }
}

/* Copies what the pipe holds now; false at its end of stream. */
bool StderrCapture::copy_waiting()
{
    char chunk[CHUNK];
    for (;;) {
        const ssize_t n = ::read(pipe_read_, chunk, CHUNK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        if (n == 0)
            return false;
        lines_ += std::count(chunk, chunk + n, '\n');
        write_out(chunk, static_cast<std::size_t>(n));
    }
}

/* A request, in the copier's thread, after the pipe was emptied. */
void StderrCapture::serve(Request request)
{
    if (request == Request::begin_again) {
        struct stat info {
        };
        lines_ = 0;
        if (fstat(file_, &info) == 0 && S_ISREG(info.st_mode) && first_error_ == 0 &&
            ftruncate(file_, 0) == 0 && lseek(file_, 0, SEEK_SET) == 0)
            written_ = 0;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    request_ = Request::none;
    served_.notify_all();
}

/* Hands the copier a request and waits until it is served. */
void StderrCapture::ask(Request request)
{
    std::unique_lock<std::mutex> lock(mutex_);
    request_ = request;
    const char wake = 1;
    while (::write(wake_write_, &wake, 1) < 0 && errno == EINTR) {
    }
    served_.wait(lock, [this] { return request_ == Request::none; });
}

void StderrCapture::begin_again()
{
    if (saved_fd_ < 0)
        return;
    std::fflush(stderr);
    ask(Request::begin_again);
}

void StderrCapture::with_terminal(const std::function<void()> &made)
{
    if (saved_fd_ < 0) {
        made();
        return;
    }
    std::fflush(stderr);
    const int captured = dup(STDERR_FILENO);
    if (captured < 0 || dup2(saved_fd_, STDERR_FILENO) < 0) {
        /* Standard error stays captured; the calls are made all the same. */
        if (captured >= 0)
            ::close(captured);
        made();
        return;
    }
    made();
    std::fflush(stderr);
    dup2(captured, STDERR_FILENO);
    ::close(captured);
}

void StderrCapture::write_out(const char *data, std::size_t size)
{
    while (size > 0) {
        if (first_error_ != 0 || gave_up_) {
            lost_ += static_cast<std::int64_t>(size);
            return;
        }
        const ssize_t n = ::write(file_, data, size);
        if (n > 0) {
            data += n, size -= static_cast<std::size_t>(n), written_ += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            /* A FIFO or terminal that does not take more yet: wait for it,
             * unless the run is stopping on a signal. */
            if (stopping_ && run_signals::stop_requested()) {
                gave_up_ = true;
                continue;
            }
            struct pollfd p = {file_, POLLOUT, 0};
            poll(&p, 1, POLL_SLICE_MS);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            first_error_ = n < 0 ? errno : ENOSPC;
        }
    }
}

bool StderrCapture::stop(std::string &error)
{
    if (saved_fd_ < 0)
        return true;
    std::fflush(stderr);
    stopping_ = true;
    /* Standard error is the terminal again: the copier takes what the pipe
     * holds and ends, whatever copy of a write end may still be open. */
    dup2(saved_fd_, STDERR_FILENO);
    close_fd(saved_fd_);
    if (copier_.joinable()) {
        ask(Request::finish);
        copier_.join();
    }
    close_fd(pipe_read_);
    close_fd(wake_read_);
    close_fd(wake_write_);
    if (::close(file_) != 0 && errno != EINTR && first_error_ == 0)
        first_error_ = errno;
    file_ = -1;
    if (terminal_ != nullptr) {
        std::fclose(terminal_);
        terminal_ = nullptr;
    }
    if (first_error_ != 0) {
        error = output_failure(path_, PLUGIN_STDERR, first_error_, written_) + " (" +
                std::to_string(lost_) + " bytes lost)";
        return false;
    }
    if (gave_up_) {
        error = path_ +
                ": the file took no more of the plug-in's standard error after the stop "
                "signal; it is incomplete (" +
                std::to_string(lost_) + " bytes lost)";
        return false;
    }
    return true;
}

StderrCapture::~StderrCapture()
{
    std::string ignored;
    stop(ignored);
}

} // namespace tavri_run
