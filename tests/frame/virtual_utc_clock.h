/*
 * virtual_utc_clock.h - serves the plug-in's reading of the computer's UTC
 * clock from the stand-in host's clock: during host time t the clock reads
 * epoch + t, truncated to whole milliseconds.  The test executable defines
 * clock_gettime and exports it, so the loaded module's call binds to it.
 */
#ifndef VIRTUAL_UTC_CLOCK_H
#define VIRTUAL_UTC_CLOCK_H

#include <cstdint>

namespace virtual_utc_clock
{
/* Turns the virtual clock on with the epoch as Unix seconds (whole). */
void start(std::int64_t epoch_unix_seconds);
/* Number of CLOCK_REALTIME readings served so far. */
std::int64_t readings();
} // namespace virtual_utc_clock

#endif
