/*
 * regular_file.cpp - input files read whole, from regular files only.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "file_kind.h"

namespace tavri_run
{

// Loads a whole input file into a string in three steps: open and check the kind, compare the size
// with a limit, then read by position. The descriptor is judged after opening, by fstat, so the
// check and the reads concern the same file even if the path is replaced meanwhile. On success the
// caller owns the descriptor.
int open_regular_file(const std::string &path, const char *reads, std::string &error)
{
    /* Not blocking: a FIFO opens at once, and is refused below. */
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot open the file: " + std::strerror(errno);
        return -1;
    }
    struct stat info {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path + " is " + file_kind(info.st_mode) + ", not a regular file: " + reads;
        close(fd);
        return -1;
    }
    return fd;
}

bool read_open_file(int fd, std::size_t size, std::string &text, std::string &why)
{
    text.resize(size);
    std::size_t done = 0;
    while (done < size) {
        // pread takes an explicit offset, so the descriptor's own position neither matters nor
        // moves. With size 10 and a first read of 6, the next asks for 4 bytes at offset 6.
        const ssize_t got = pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            text.clear();
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return true;
}

bool read_regular_file(const std::string &path, const char *reads, std::size_t most,
                       std::string &text, std::string &error)
{
    const int fd = open_regular_file(path, reads, error);
    if (fd < 0)
        return false;
    struct stat info {
    };
    // The size is compared before text is resized, so an oversized file costs no allocation;
    // exactly most bytes still passes.
    std::string why;
    bool read = false;
    if (fstat(fd, &info) != 0)
        why = std::strerror(errno);
    else if (static_cast<std::uintmax_t>(info.st_size) > most)
        why = "the file holds more than " + std::to_string(most >> 20) + " MB";
    else
        read = read_open_file(fd, static_cast<std::size_t>(info.st_size), text, why);
    close(fd);
    if (!read)
        error = path + ": cannot read: " + why;
    return read;
}

} // namespace tavri_run
