/*
 * Replaces clock_gettime so that, once start has set an epoch, CLOCK_REALTIME follows the host's
 * seconds; other clocks, and readings before start, go to the kernel.
 */
#include "virtual_utc_clock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cmath>

#include "tavri.h"

namespace
{
bool active = false;
std::int64_t epoch = 0;
std::int64_t served = 0;
} // namespace

namespace virtual_utc_clock
{
void start(std::int64_t epoch_unix_seconds)
{
    epoch = epoch_unix_seconds;
    active = true;
}
std::int64_t readings()
{
    return served;
}
} // namespace virtual_utc_clock

extern "C" int clock_gettime(clockid_t id, struct timespec *ts)
{
    if (id == CLOCK_REALTIME && active) {
        const auto ms = static_cast<std::int64_t>(std::floor(TVF_GetSeconds() * 1000.0));
        ts->tv_sec = static_cast<time_t>(epoch + ms / 1000);
        ts->tv_nsec = static_cast<long>((ms % 1000) * 1000000);
        ++served;
        return 0;
    }
    // Uses the system call directly, because calling clock_gettime here would re-enter this
    // function.
    return static_cast<int>(syscall(SYS_clock_gettime, id, ts));
}
