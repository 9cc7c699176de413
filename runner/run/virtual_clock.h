/*
 * virtual_clock.h - the UTC clock that the plug-in reads during a run.
 *
 * The runner executable defines clock_gettime itself and exports it, so
 * that the loaded plug-in module's call binds to it (symbol interposition,
 * as libfaketime does).  While the virtual clock runs, CLOCK_REALTIME reads
 * epoch + t truncated to whole milliseconds, t being the host time of the
 * current frame: the milliseconds of t are floor(t * 1000.0) computed in
 * double and added exactly to those of the epoch.  Every other clock, and
 * CLOCK_REALTIME while the virtual clock is stopped, is the system's.
 */
#ifndef TAVRI_RUN_VIRTUAL_CLOCK_H
#define TAVRI_RUN_VIRTUAL_CLOCK_H

#include <time.h>

#include <cstdint>

namespace tavri_run
{

namespace virtual_clock
{

/* Starts the virtual clock at host time 0 = epoch_ms (Unix milliseconds). */
void start(std::int64_t epoch_ms);
/* Sets the host time t (seconds, t >= 0) that CLOCK_REALTIME follows. */
void set_host_time(double t);
/* Hands CLOCK_REALTIME back to the system clock. */
void stop();
/* The reading CLOCK_REALTIME gives now, in Unix milliseconds. */
std::int64_t reading_ms();

/* The system's own clock, whatever the virtual clock does. */
int system_clock_gettime(clockid_t clock, struct timespec *tp);
/* The system's UTC time in whole Unix milliseconds (truncated). */
std::int64_t system_utc_ms();

} // namespace virtual_clock

} // namespace tavri_run

#endif
