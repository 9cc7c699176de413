/*
 * virtual_clock.cpp - the virtual UTC clock and the interposed
 * clock_gettime of the runner executable.
 */
#include "virtual_clock.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>

namespace tavri_run
{

namespace
{

struct ClockState {
    bool running = false;
    std::int64_t epoch_ms = 0;
    std::int64_t reading_ms = 0;
    struct timespec reading = {0, 0};
};

ClockState clock_state;

using ClockFunction = int (*)(clockid_t, struct timespec *);

/* The next definition of clock_gettime after the executable's own: the C
 * library's (or a sanitizer's interceptor that forwards to it). */
ClockFunction next_clock_gettime()
{
    static const ClockFunction next =
        reinterpret_cast<ClockFunction>(dlsym(RTLD_NEXT, "clock_gettime"));
    return next;
}

} // namespace

namespace virtual_clock
{

void start(std::int64_t epoch_ms)
{
    clock_state.running = true;
    clock_state.epoch_ms = epoch_ms;
    set_host_time(0.0);
}

void set_host_time(double t)
{
    const auto ms = clock_state.epoch_ms + static_cast<std::int64_t>(std::floor(t * 1000.0));
    clock_state.reading_ms = ms;
    clock_state.reading.tv_sec = static_cast<time_t>(ms / 1000);
    clock_state.reading.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
}

void stop()
{
    clock_state.running = false;
}

std::int64_t reading_ms()
{
    return clock_state.running ? clock_state.reading_ms : system_utc_ms();
}

int system_clock_gettime(clockid_t clock, struct timespec *tp)
{
    if (ClockFunction next = next_clock_gettime())
        return next(clock, tp);
    return static_cast<int>(syscall(SYS_clock_gettime, clock, tp));
}

std::int64_t system_utc_ms()
{
    struct timespec now = {0, 0};
    system_clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace virtual_clock

} // namespace tavri_run

/* The executable's clock_gettime: CLOCK_REALTIME from the virtual clock
 * while it runs, everything else from the system. */
extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t clock,
                                                                    struct timespec *tp) noexcept
{
    if (clock == CLOCK_REALTIME && tavri_run::clock_state.running) {
        *tp = tavri_run::clock_state.reading;
        return 0;
    }
    return tavri_run::virtual_clock::system_clock_gettime(clock, tp);
}
