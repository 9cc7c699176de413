/*
 * output_file.cpp - buffered output files with checked writes.
 */
#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "start_thread.h"

namespace tavri_run
{

namespace
{
constexpr std::size_t BUFFER_SIZE = 1u << 20;
}

OutputFile::~OutputFile()
{
    close();
}

bool OutputFile::open(const std::string &path, std::string &error, bool behind)
{
    close();
    /* Without waiting: a FIFO that no process reads is refused at once
     * (ENXIO) instead of holding the run in open(2).  Writes wait as
     * usual. */
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        error = creation_failure(path, errno);
        return false;
    }
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = creation_failure(path, errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    path_ = path;
    buffer_.assign(BUFFER_SIZE, '\0');
    used_ = 0;
    written_ = 0;
    first_error_ = 0;
    if (behind) {
        handed_.assign(BUFFER_SIZE, '\0');
        handed_used_ = 0;
        handed_full_ = false;
        stopping_ = false;
        std::string why;
        if (!start_thread(
                writer_, [this] { writer_loop(); }, "writes the file", why)) {
            /* The file made here goes again (a device or FIFO stays). */
            error = path + ": " + why;
            struct stat st;
            if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
                ::unlink(path.c_str());
            ::close(fd_);
            fd_ = -1;
            return false;
        }
    }
    return true;
}

void OutputFile::fail(int error)
{
    if (first_error_ == 0)
        first_error_ = error != 0 ? error : EIO;
}

/* Writes size characters at data to the file; after a failure the rest is
 * dropped, so that the file holds exactly what came before it. */
void OutputFile::write_out(const char *data, std::size_t size)
{
    std::size_t at = 0;
    while (fd_ >= 0 && first_error_ == 0 && at < size) {
        const ssize_t n = ::write(fd_, data + at, size - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
            written_ += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            fail(n < 0 ? errno : ENOSPC);
        }
    }
}

/* The writer thread: writes each buffer handed to it, in order, until it
 * is told to stop with nothing left. */
void OutputFile::writer_loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return handed_full_ || stopping_; });
        if (!handed_full_)
            return;
        lock.unlock();
        write_out(handed_.data(), handed_used_);
        lock.lock();
        handed_full_ = false;
        changed_.notify_all();
    }
}

/* Gives the filled buffer to the writer thread, once it has written the
 * one before, and takes that one to fill. */
void OutputFile::hand_over()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !handed_full_; });
    buffer_.swap(handed_);
    handed_used_ = used_;
    handed_full_ = true;
    changed_.notify_all();
}

/* Ends the writer thread after the last buffer handed to it. */
void OutputFile::stop_writer()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

/* Writes the buffer out (or hands it over), then makes room for at least
 * room characters. */
void OutputFile::drain(std::size_t room)
{
    if (writer_.joinable())
        hand_over();
    else
        write_out(buffer_.data(), used_);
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
        if (writer_.joinable())
            stop_writer();
        if (::close(fd_) != 0 && errno != EINTR)
            fail(errno);
        fd_ = -1;
    }
    if (first_error_ == 0)
        return true;
    errno = first_error_;
    return false;
}

namespace
{

/* "REASON after N bytes; the file is incomplete". */
std::string failure_reason(int error, std::int64_t written)
{
    return std::string(std::strerror(error != 0 ? error : EIO)) + " after " +
           std::to_string(written) + " bytes; the file is incomplete";
}

} // namespace

std::string OutputFile::failure() const
{
    if (first_error_ == 0)
        return "no failure";
    return failure_reason(first_error_, written_);
}

std::string OutputFile::failure_line(const std::string &what) const
{
    return output_failure(path_, what, first_error_, written_);
}

std::string creation_failure(const std::string &path, int error)
{
    struct stat st;
    if (error == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        return path + ": cannot create the file: it is a FIFO that no process reads";
    return path + ": cannot create the file: " + std::strerror(error != 0 ? error : EIO);
}

std::string output_failure(const std::string &path, const std::string &what, int error,
                           std::int64_t written)
{
    return path + ": writing " + what + " failed: " + failure_reason(error, written);
}

} // namespace tavri_run
