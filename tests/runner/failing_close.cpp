/*
 * failing_close.cpp - a library preloaded into tavri-run by its tests
 * (LD_PRELOAD): close(2) of a descriptor of a file that is not empty and
 * whose name ends in the text of the environment variable
 * TAVRI_TEST_FAILING_CLOSE closes it and then reports EIO, as a file system
 * that finds an error only when the file is closed (NFS, a full quota)
 * does.  With TAVRI_TEST_FAILING_CLOSE_EMPTY set, empty files fail too (the
 * check of an output before the run).  Every other close is the C
 * library's.
 */
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using CloseFunction = int (*)(int);

/* Whether the file open at fd has a name ending in suffix, and is not
 * empty unless empty ones count. */
bool names_end_in(int fd, const char *suffix, bool empty_too)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || (status.st_size == 0 && !empty_too))
        return false;
    char link[64], name[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, name, sizeof name - 1);
    if (n <= 0)
        return false;
    const size_t length = static_cast<size_t>(n), s = strlen(suffix);
    return s > 0 && length >= s && memcmp(name + length - s, suffix, s) == 0;
}

} // namespace

extern "C" int close(int fd)
{
    static const CloseFunction real = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
    const char *suffix = getenv("TAVRI_TEST_FAILING_CLOSE");
    const bool fail = suffix != nullptr &&
                      names_end_in(fd, suffix, getenv("TAVRI_TEST_FAILING_CLOSE_EMPTY") != nullptr);
    const int result = real(fd);
    if (fail && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
