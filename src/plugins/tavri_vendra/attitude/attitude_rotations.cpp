/*
 * attitude_rotations.cpp - Euler angles of attitude quaternions and
 * direction-cosine matrices.
 *
 * Quaternions are scalar first, (q1, q2, q3, q4) = (cos(a/2), sin(a/2) u)
 * for a right-handed turn a about the unit axis u of the reference frame.
 * Direction-cosine matrices take reference components to body components.
 * Euler sequences as in Wertz, Spacecraft Attitude Determination and
 * Control, appendix E: 3-2-1 is R1(roll) R2(pitch) R3(yaw), 2-3-1 is
 * R1(roll) R3(yaw) R2(pitch).  Angles in radians.
 */
#include <math.h>

#include "tavri_vendra.h"

static const double HALF_PI = 1.5707963267948966;
static const double SINGULARITY_TOLERANCE = 1e-6;       /* rad, from +-pi/2 */
static const double SINE_OVERSHOOT = 1.000000000000001; /* 1 + 5 2^-52 */

/* Given: quat, attitude quaternion (scalar first, not normalised here).
 * Returned: ang_YPR, the 3-2-1 triple [yaw, pitch, roll] (rad); pitch in
 * [-pi/2, pi/2], yaw and roll in [-pi, pi].  At |C13| >= 1 (pitch +-pi/2)
 * roll is 0 and the whole remaining turn goes to yaw; a quaternion longer
 * than 1 can give a not-a-number pitch there. */
void quat2euler(double ang_YPR[3], const double quat[4])
{
    const double q1 = quat[0], q2 = quat[1], q3 = quat[2], q4 = quat[3];

    const double C11 = q1 * q1 + q2 * q2 - q3 * q3 - q4 * q4;
    const double C12 = 2.0 * (q2 * q3 + q1 * q4);
    const double C13 = 2.0 * (q2 * q4 - q1 * q3);
    const double C21 = 2.0 * (q2 * q3 - q1 * q4);
    const double C22 = q1 * q1 - q2 * q2 + q3 * q3 - q4 * q4;
    const double C23 = 2.0 * (q3 * q4 + q1 * q2);
    const double C33 = q1 * q1 - q2 * q2 - q3 * q3 + q4 * q4;

    const double abs_C13 = fabs(C13);
    double yaw, pitch, roll;
    if (abs_C13 < 1.0) {
        yaw = atan2(C12, C11);
        pitch = -atan2(C13, sqrt(1.0 - C13 * C13));
        roll = atan2(C23, C33);
    } else {
        yaw = atan2(-C21, C22);
        pitch = asin(-C13);
        roll = 0.0;
    }
    ang_YPR[0] = yaw;
    ang_YPR[1] = pitch;
    ang_YPR[2] = roll;
}

/* The 2-3-1 triple at the singular yaw psi = +-pi/2: roll 0 and the whole
 * remaining turn on pitch. */
static void euler231_singular(double angle[3], const double mat[3][3], double psi)
{
    angle[0] = atan2(mat[2][0], mat[2][2]);
    angle[1] = psi;
    angle[2] = 0.0;
}

/* Given: mat, direction-cosine matrix.  Returned: angle, the 2-3-1 triple
 * [pitch, yaw, roll] (rad); yaw = asin(mat[0][1]) in [-pi/2, pi/2], pitch
 * and roll in [-pi, pi].  A sine up to 5 2^-52 beyond +-1 counts as +-1; one
 * further out, or not a number, gives three not-a-number angles. */
void euler231(double angle[3], const double mat[3][3])
{
    const double s = mat[0][1];
    if (s >= -1.0 && s <= 1.0) {
        const double psi = asin(s);
        angle[1] = psi;
        if (fabs(psi - HALF_PI) < SINGULARITY_TOLERANCE) {
            euler231_singular(angle, mat, HALF_PI);
        } else if (fabs(psi + HALF_PI) < SINGULARITY_TOLERANCE) {
            euler231_singular(angle, mat, -HALF_PI);
        } else {
            angle[0] = atan2(-mat[0][2], mat[0][0]);
            angle[2] = atan2(-mat[2][1], mat[1][1]);
        }
    } else if (s > 1.0 && s <= SINE_OVERSHOOT) {
        euler231_singular(angle, mat, HALF_PI);
    } else if (s >= -SINE_OVERSHOOT && s < -1.0) {
        euler231_singular(angle, mat, -HALF_PI);
    } else {
        const double zero = 0.0;
        angle[0] = zero / zero;
        angle[1] = zero / zero;
        angle[2] = zero / zero;
    }
}
