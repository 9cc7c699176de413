/*
 * output_file.cpp - buffered output files with checked writes.
 */
#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// Text gathers in one buffer and reaches the descriptor only when reserve finds too little room or
// the file is closed. The first error sticks until the next successful open: later drains discard
// their text, and close and failure report it.
constexpr std::size_t BUFFER_SIZE = 1u << 20;
}

OutputFile::~OutputFile()
{
    close();
}

bool OutputFile::open(const std::string &path, std::string &error)
{
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = path + ": cannot create the file: " + std::strerror(errno);
        return false;
    }
    path_ = path;
    buffer_.assign(BUFFER_SIZE, '\0');
    used_ = 0;
    written_ = 0;
    first_error_ = 0;
    return true;
}

void OutputFile::fail(int error)
{
    // Zero means no failure here, so an error without a number is kept as EIO.
    if (first_error_ == 0)
        first_error_ = error != 0 ? error : EIO;
}

/* Writes the buffer out; after a failure the rest is dropped, so that the
 * file holds exactly what came before it. */
void OutputFile::drain(std::size_t room)
{
    std::size_t at = 0;
    while (fd_ >= 0 && first_error_ == 0 && at < used_) {
        // A write may take only part: after 4096 of 10000 bytes, the next pass starts at 4096.
        const ssize_t n = ::write(fd_, buffer_.data() + at, used_ - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
            written_ += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write of 0 bytes sets no errno; recording ENOSPC also ends the loop.
            fail(n < 0 ? errno : ENOSPC);
        }
    }
    used_ = 0;
    if (buffer_.size() < room)
        buffer_.resize(room);
}

void OutputFile::write(std::string_view text)
{
    char *p = reserve(text.size());
    std::memcpy(p, text.data(), text.size());
    commit(p + text.size());
}

bool OutputFile::close()
{
    if (fd_ >= 0) {
        drain(0);
        if (::close(fd_) != 0 && errno != EINTR)
            fail(errno);
        fd_ = -1;
    }
    if (first_error_ == 0)
        return true;
    // Later calls may have changed errno, so the first reason is put back.
    errno = first_error_;
    return false;
}

std::string OutputFile::failure() const
{
    if (first_error_ == 0)
        return "no failure";
    return std::string(std::strerror(first_error_)) + " after " + std::to_string(written_) +
           " bytes; the file is incomplete";
}
