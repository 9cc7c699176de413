#include "fake_utc_clock.h"

#include <dlfcn.h>

namespace
{
bool active = false;
struct timespec served = {};
std::int64_t served_readings = 0;

using ClockFunction = int (*)(clockid_t, struct timespec *);
ClockFunction c_library_clock()
{
    static ClockFunction real = (ClockFunction)dlsym(RTLD_NEXT, "clock_gettime");
    return real;
}
} // namespace

namespace fake_utc_clock
{
void set(std::time_t seconds, long nanoseconds)
{
    served.tv_sec = seconds;
    served.tv_nsec = nanoseconds;
    served_readings = 0;
    active = true;
}
void release()
{
    active = false;
}
std::int64_t readings()
{
    return served_readings;
}
} // namespace fake_utc_clock

/* Defined in the executable, so that the plug-in's object files, linked in
 * statically, call this one instead of the C library's. */
extern "C" int clock_gettime(clockid_t clock, struct timespec *reading) noexcept
{
    if (active && clock == CLOCK_REALTIME) {
        *reading = served;
        ++served_readings;
        return 0;
    }
    return c_library_clock()(clock, reading);
}
