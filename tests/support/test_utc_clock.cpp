#include "test_utc_clock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cmath>

#include "tavri.h"

namespace
{
enum class Mode { system, fixed, host };
Mode mode = Mode::system;
struct timespec fixed_reading = {};
std::int64_t epoch = 0;
std::int64_t served = 0;
} // namespace

namespace test_utc_clock
{
void set(std::time_t seconds, long nanoseconds)
{
    fixed_reading.tv_sec = seconds;
    fixed_reading.tv_nsec = nanoseconds;
    served = 0;
    mode = Mode::fixed;
}
void follow_host_clock(std::int64_t epoch_unix_seconds)
{
    epoch = epoch_unix_seconds;
    served = 0;
    mode = Mode::host;
}
void release()
{
    mode = Mode::system;
}
std::int64_t readings()
{
    return served;
}
} // namespace test_utc_clock

/* The system clock is reached by the system call itself, which neither
 * allocates nor depends on what the C library has been asked before. */
extern "C" int clock_gettime(clockid_t clock, struct timespec *reading) noexcept
{
    if (clock == CLOCK_REALTIME && mode == Mode::fixed) {
        *reading = fixed_reading;
        ++served;
        return 0;
    }
    if (clock == CLOCK_REALTIME && mode == Mode::host) {
        const auto ms = static_cast<std::int64_t>(std::floor(TVF_GetSeconds() * 1000.0));
        reading->tv_sec = static_cast<time_t>(epoch + ms / 1000);
        reading->tv_nsec = static_cast<long>((ms % 1000) * 1000000);
        ++served;
        return 0;
    }
    return static_cast<int>(syscall(SYS_clock_gettime, clock, reading));
}
