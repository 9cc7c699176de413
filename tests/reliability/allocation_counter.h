/*
 * allocation_counter.h - counts heap allocations made by anything in the
 * process (the test, the host library, the loaded plug-in module, the C
 * library) while counting is switched on.
 *
 * Without AddressSanitizer the test executable defines malloc, calloc,
 * realloc, free and the aligned allocators (delegating to the C library's
 * own __libc_ entry points) and the global operator new and delete; it
 * exports them, so the module's calls bind to them.  Under AddressSanitizer,
 * whose allocator must serve every block, the sanitizer's allocation hook
 * counts instead.
 */
#ifndef ALLOCATION_COUNTER_H
#define ALLOCATION_COUNTER_H

#include <cstdint>

namespace allocation_counter
{
/* Counting on or off; the count runs on across windows. */
void start();
void stop();
/* Allocations counted in all windows so far. */
std::int64_t count();
} // namespace allocation_counter

#endif
