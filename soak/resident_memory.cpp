#include "resident_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

/* Read with open and read into a buffer on the stack: the measurement itself
 * allocates nothing, so it cannot add to what it measures. */
std::int64_t resident_bytes()
{
    char text[128] = {};
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0)
        return -1;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    long long size_pages = 0, resident_pages = 0;
    if (n <= 0 || std::sscanf(text, "%lld %lld", &size_pages, &resident_pages) != 2)
        return -1;
    return static_cast<std::int64_t>(resident_pages) * sysconf(_SC_PAGESIZE);
}
