/*
 * stderr_capture.h - sends the process's standard error stream (where the
 * plug-in writes its diagnostic lines) to a file for the length of a run,
 * while the runner keeps a handle on the terminal for its progress line.
 *
 * Standard error becomes the write end of a pipe; a thread of its own
 * reads the pipe, counts the lines and writes them to the file.  The
 * thread ends when asked to, once the pipe holds nothing more, not at the
 * pipe's end of stream: a copy of descriptor 2 made meanwhile (a part of
 * the runner keeping one for its own reports) cannot keep the run from
 * ending.  The file
 * is never read back, so a device (/dev/null, /dev/zero, /dev/full), a
 * FIFO or /dev/stdout serves as well as a plain file; every write to it is
 * checked.
 */
#ifndef TAVRI_RUN_STDERR_CAPTURE_H
#define TAVRI_RUN_STDERR_CAPTURE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tavri_run
{

/* What the file holds, as failures name it. */
constexpr const char *PLUGIN_STDERR = "the plug-in's standard error";

class StderrCapture
{
  public:
    StderrCapture() = default;
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;
    ~StderrCapture();

    /* Redirects standard error to path (created or truncated).  Returns
     * false with error set when the file cannot be opened (a FIFO that no
     * process reads counts as such); nothing changes then. */
    bool start(const std::string &path, std::string &error);
    /* Puts standard error back once every line written meanwhile reached
     * the file.  False with error naming the file and the reason when a
     * write to it failed. */
    bool stop(std::string &error);
    /* The run begins again from its first frame: once every line written
     * so far has been copied, a regular file is emptied (so that it holds
     * the run as it now is) and the count of lines starts from 0.  A device,
     * FIFO or terminal keeps what it was given. */
    void begin_again();
    /* Calls made with standard error the terminal again for their length:
     * what they write, and a copy of descriptor 2 they keep, goes there,
     * not into the file. */
    void with_terminal(const std::function<void()> &made);
    /* Lines written to standard error while captured. */
    std::int64_t lines() const { return lines_; }
    /* The standard error stream as it was before start (the terminal). */
    std::FILE *terminal() const { return terminal_ != nullptr ? terminal_ : stderr; }

  private:
    enum class Request { none, begin_again, finish };

    void copy();
    bool copy_waiting(); /* false at the pipe's end of stream */
    void serve(Request request);
    void ask(Request request);
    void write_out(const char *data, std::size_t size);

    int saved_fd_ = -1; /* standard error before start */
    int pipe_read_ = -1;
    int wake_read_ = -1, wake_write_ = -1; /* a request for the copier is waiting */
    int file_ = -1;
    std::FILE *terminal_ = nullptr;
    std::string path_;
    std::thread copier_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable served_;
    Request request_ = Request::none; /* under mutex_ */
    std::int64_t lines_ = 0;
    std::int64_t written_ = 0; /* bytes in the file */
    std::int64_t lost_ = 0;    /* bytes not written after a failure */
    int first_error_ = 0;      /* errno of the first failed write */
    bool gave_up_ = false;     /* the file took no more after a stop signal */
};

} // namespace tavri_run

#endif
