/*
 * test_utc_clock.h - the computer's UTC clock as tests and test programs
 * serve it to the plug-in.
 *
 * The executable defines clock_gettime (exported, for a loaded module to
 * bind to it; plug-in objects linked in statically call it directly).
 * CLOCK_REALTIME then reads either a fixed instant, or the epoch plus the
 * stand-in host's clock truncated to whole milliseconds; every other clock,
 * and CLOCK_REALTIME while neither is set, reads the system's clock.
 */
#ifndef TEST_UTC_CLOCK_H
#define TEST_UTC_CLOCK_H

#include <cstdint>
#include <ctime>

namespace test_utc_clock
{
/* From now on CLOCK_REALTIME reads seconds.nanoseconds since 1970-01-01. */
void set(std::time_t seconds, long nanoseconds);
/* From now on CLOCK_REALTIME reads epoch_unix_seconds + the host time of
 * TVF_GetSeconds, truncated to whole milliseconds. */
void follow_host_clock(std::int64_t epoch_unix_seconds);
/* Back to the system clock. */
void release();
/* CLOCK_REALTIME readings served since the last set or follow_host_clock. */
std::int64_t readings();
} // namespace test_utc_clock

#endif
