/*
 * fuzz_telemetry.h - the telemetry values a fuzz input can serve: single
 * nasty numbers, and whole position-velocity states, Sun vectors and
 * quaternions near the cases where the plug-in's arithmetic changes course
 * (orbit classes, the plausibility tolerance, the Sun-vector and gimbal-lock
 * limits).
 */
#ifndef FUZZ_TELEMETRY_H
#define FUZZ_TELEMETRY_H

#include <cstdint>

namespace fuzz_telemetry
{

/* Nasty number number i (any i; taken modulo the table size). */
double nasty(unsigned i);

/* A station state near the circular ISS-like orbit at phase u (rad):
 * pattern (0..15) says how it is spoiled, k (0..255) by how much. */
void state(unsigned pattern, unsigned k, double u, double pos[3], double vel[3]);

/* A degenerate but finite value: zeros, denormals, values below the
 * magnitude guard, tiny, huge and overflowing ones (k taken modulo the
 * table size). */
double degenerate(unsigned k);

/* The ISS-like state at phase u (rad) made degenerate while every value
 * stays finite: pattern (1..7) says what (the velocity scaled to zero,
 * denormal, tiny, a billion times too small, huge; one or all velocity or
 * position components degenerate; a zero position), k by how much. */
void degenerate_state(unsigned pattern, unsigned k, double u, double pos[3], double vel[3]);

/* A Sun line of sight, pattern 0..15, parameter k. */
void sun_vector(unsigned pattern, unsigned k, double los[3]);

/* A quaternion, scalar first, pattern 0..7, parameter k. */
void quaternion(unsigned pattern, unsigned k, double q[4]);

/* Angular rate (rad/s) of the unspoiled orbit. */
double orbit_rate();

} // namespace fuzz_telemetry

#endif
