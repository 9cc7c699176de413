/*
 * stderr_capture.cpp - standard error into a file for the length of a run.
 */
#include "stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Points the standard error descriptor at a file and back, so whatever in the process writes to
// that descriptor is caught. start keeps a duplicate of the old descriptor, and a saved value of
// -1 marks that nothing is redirected. stop restores it and then counts the newlines in the file;
// called again, as by the destructor, it returns 0.
bool StderrCapture::start(const std::string &path, std::string &error)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    // Text still buffered belongs to the old target, so it goes out before the switch.
    std::fflush(stderr);
    saved_fd_ = dup(STDERR_FILENO);
    if (saved_fd_ < 0 || dup2(file, STDERR_FILENO) < 0) {
        error = "cannot redirect standard error to '" + path + "': " + std::strerror(errno);
        if (saved_fd_ >= 0)
            close(saved_fd_);
        saved_fd_ = -1;
        close(file);
        return false;
    }
    close(file);
    path_ = path;
    // A second duplicate, because fclose in stop also closes the descriptor under its stream.
    const int terminal_fd = dup(saved_fd_);
    terminal_ = terminal_fd >= 0 ? fdopen(terminal_fd, "w") : nullptr;
    return true;
}

std::int64_t StderrCapture::stop()
{
    if (saved_fd_ < 0)
        return 0;
    std::fflush(stderr);
    dup2(saved_fd_, STDERR_FILENO);
    close(saved_fd_);
    saved_fd_ = -1;
    if (terminal_ != nullptr) {
        std::fclose(terminal_);
        terminal_ = nullptr;
    }
    std::int64_t lines = 0;
    if (std::FILE *f = std::fopen(path_.c_str(), "r")) {
        for (int c; (c = std::fgetc(f)) != EOF;)
            lines += c == '\n';
        std::fclose(f);
    }
    return lines;
}

StderrCapture::~StderrCapture()
{
    stop();
}
