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
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = path + ": cannot make a pipe for standard error: " + std::strerror(errno);
        ::close(file);
        return false;
    }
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
        return false;
    }
    ::close(ends[1]);
    pipe_read_ = ends[0];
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

/* The copying thread: pipe to file until the pipe's write end is gone. */
void StderrCapture::copy()
{
    run_signals::block_in_this_thread();
    std::vector<char> buffer(CHUNK);
    char *const chunk = buffer.data();
    for (;;) {
        const ssize_t n = ::read(pipe_read_, chunk, CHUNK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        lines_ += std::count(chunk, chunk + n, '\n');
        write_out(chunk, static_cast<std::size_t>(n));
    }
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
    /* The pipe's last write end goes: the thread reads what is left, then
     * the end of the stream. */
    dup2(saved_fd_, STDERR_FILENO);
    close_fd(saved_fd_);
    if (copier_.joinable())
        copier_.join();
    close_fd(pipe_read_);
    if (::close(file_) != 0 && errno != EINTR && first_error_ == 0)
        first_error_ = errno;
    file_ = -1;
    if (terminal_ != nullptr) {
        std::fclose(terminal_);
        terminal_ = nullptr;
    }
    if (first_error_ != 0) {
        error = output_failure(path_, "the plug-in's standard error", first_error_, written_) +
                " (" + std::to_string(lost_) + " bytes lost)";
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
