/*
 * fuzz_clock.h - the computer's UTC clock as the plug-in reads it during a
 * fuzz run: epoch + host time, in whole milliseconds, served only to calls
 * made from the plug-in module's code (libFuzzer's own clock readings, also
 * those from its timer signal, are left alone).  The fuzz executable defines
 * clock_gettime and exports it, so the loaded module's call binds to it.
 */
#ifndef FUZZ_CLOCK_H
#define FUZZ_CLOCK_H

#include <cstdint>

namespace fuzz_clock
{
/* UTC at host time 0, as Unix seconds. */
void set_epoch(std::int64_t unix_seconds);
/* Serve the host-time clock to CLOCK_REALTIME readings made from code at
 * addresses in [begin, end), the loaded module. */
void serve_code(std::uintptr_t begin, std::uintptr_t end);
/* Readings served so far. */
std::int64_t served();
/* Thread CPU time in seconds (not served). */
double thread_cpu_seconds();
} // namespace fuzz_clock

#endif
