/*
 * Overrides clock_gettime for the executable. A CLOCK_REALTIME call whose return address lies in
 * the range given to serve_code gets the epoch plus TVF_GetSeconds and is counted; other calls go
 * to the kernel by raw syscall, which cannot recurse into the override. Until serve_code runs the
 * range is empty, so nothing is served.
 */
#include "fuzz_clock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cmath>

#include "tavri.h"

namespace
{
std::uintptr_t code_begin = 0, code_end = 0;
std::int64_t epoch = 0;
std::int64_t readings = 0;
} // namespace

namespace fuzz_clock
{
void set_epoch(std::int64_t unix_seconds)
{
    epoch = unix_seconds;
}
void serve_code(std::uintptr_t begin, std::uintptr_t end)
{
    code_begin = begin;
    code_end = end;
}
std::int64_t served()
{
    return readings;
}
double thread_cpu_seconds()
{
    timespec ts{};
    syscall(SYS_clock_gettime, CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
} // namespace fuzz_clock

extern "C" int clock_gettime(clockid_t id, struct timespec *ts)
{
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    if (id == CLOCK_REALTIME && caller >= code_begin && caller < code_end) {
        // With epoch 100 and host time 2.3456 s, ms is 2345, giving 102 s and 345000000 ns.
        const auto ms = static_cast<std::int64_t>(std::floor(TVF_GetSeconds() * 1000.0));
        ts->tv_sec = static_cast<time_t>(epoch + ms / 1000);
        ts->tv_nsec = static_cast<long>((ms % 1000) * 1000000);
        ++readings;
        return 0;
    }
    return static_cast<int>(syscall(SYS_clock_gettime, id, ts));
}
