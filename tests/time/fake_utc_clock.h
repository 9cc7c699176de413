/*
 * fake_utc_clock.h - a clock_gettime of the test executable that serves
 * CLOCK_REALTIME from a value the test sets, so that nothing in the time
 * tests depends on the real time of day.  Other clocks, and CLOCK_REALTIME
 * while no value is set, go to the C library's clock_gettime.
 */
#ifndef FAKE_UTC_CLOCK_H
#define FAKE_UTC_CLOCK_H

#include <cstdint>
#include <ctime>

namespace fake_utc_clock
{
/* From now on CLOCK_REALTIME reads seconds.nanoseconds since 1970-01-01. */
void set(std::time_t seconds, long nanoseconds);
/* Back to the real clock. */
void release();
/* CLOCK_REALTIME readings served from the set value since the last set(). */
std::int64_t readings();
} // namespace fake_utc_clock

#endif
