/*
 * resident_memory.h - the process's resident memory, from /proc/self/statm.
 */
#ifndef RESIDENT_MEMORY_H
#define RESIDENT_MEMORY_H

#include <cstdint>

/* Resident set size of this process in bytes, or -1 when it cannot be read. */
std::int64_t resident_bytes();

#endif
