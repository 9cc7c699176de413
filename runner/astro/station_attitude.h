/*
 * station_attitude.h - attitude of a station flying LVLH and the
 * quaternions its telemetry carries.
 *
 * Direction-cosine matrices take reference-frame components to body-frame
 * components (body = C * reference).  Quaternions are scalar first,
 * (cos(a/2), sin(a/2) * axis) for the body frame turned right-handedly
 * through a about the axis from the reference frame; their matrix is
 *   C11 = q1^2+q2^2-q3^2-q4^2, C12 = 2(q2q3+q1q4), C13 = 2(q2q4-q1q3), ...
 * (Wertz, Spacecraft Attitude Determination and Control, eq. 12-13a).
 */
#ifndef TAVRI_RUN_STATION_ATTITUDE_H
#define TAVRI_RUN_STATION_ATTITUDE_H

#include "iss_orbit.h"

namespace tavri_run
{

/* J2000 to LVLH: x roughly along the velocity, y opposite the orbit
 * normal, z towards the Earth's centre (the ISS local vertical, local
 * horizontal frame). */
void j2000_to_lvlh(const OrbitState &s, double m[3][3]);

/* The 3-2-1 rotation R1(roll) R2(pitch) R3(yaw), angles in radians. */
void euler321_matrix(double yaw, double pitch, double roll, double m[3][3]);

/* c = a * b */
void matrix_product(const double a[3][3], const double b[3][3], double c[3][3]);

/* Quaternion (scalar first, scalar >= 0) of an orthonormal matrix, by
 * Shepperd's method. */
void quaternion_from_matrix(const double m[3][3], double q[4]);

/* Matrix of a unit quaternion. */
void matrix_from_quaternion(const double q[4], double m[3][3]);

} // namespace tavri_run

#endif
