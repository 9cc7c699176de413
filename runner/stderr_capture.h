/*
 * stderr_capture.h - sends the process's standard error stream (where the
 * plug-in writes its diagnostic lines) to a file for the length of a run,
 * while the runner keeps a handle on the terminal for its progress line.
 */
#ifndef TAVRI_RUN_STDERR_CAPTURE_H
#define TAVRI_RUN_STDERR_CAPTURE_H

#include <cstdint>
#include <cstdio>
#include <string>

class StderrCapture
{
  public:
    /* Redirects standard error to path (created or truncated).  Returns
     * false with error set when the file cannot be opened; nothing changes
     * then. */
    bool start(const std::string &path, std::string &error);
    /* Puts standard error back and returns the number of lines written to
     * the file meanwhile. */
    std::int64_t stop();
    /* The standard error stream as it was before start (the terminal). */
    std::FILE *terminal() const { return terminal_ != nullptr ? terminal_ : stderr; }
    ~StderrCapture();

  private:
    int saved_fd_ = -1;
    std::FILE *terminal_ = nullptr;
    std::string path_;
};

#endif
