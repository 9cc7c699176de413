/*
 * station_attitude.cpp - LVLH frame, Euler matrices and quaternions.
 */
#include "station_attitude.h"

#include <cmath>

namespace tavri_run
{

namespace
{

// Divides v by its own length in place, so v must not be the zero vector.
void unit(double v[3])
{
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] /= n;
}

void cross(const double a[3], const double b[3], double c[3])
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

// Builds the frame from position and velocity alone: h = r x v is the orbit normal, y = -h and z =
// -r. The two must not be parallel, or h is zero and has no direction. For r = (7000, 0, 0) and v
// = (0, 7.5, 0), y is (0, 0, -1), z is (-1, 0, 0) and x is (0, 1, 0), along the velocity.
void j2000_to_lvlh(const OrbitState &s, double m[3][3])
{
    double h[3];
    cross(s.r, s.v, h);
    double x[3], y[3] = {-h[0], -h[1], -h[2]}, z[3] = {-s.r[0], -s.r[1], -s.r[2]};
    unit(y);
    unit(z);
    // y and z are perpendicular unit vectors, so x already has unit length.
    cross(y, z, x);
    for (int k = 0; k < 3; ++k) {
        m[0][k] = x[k];
        m[1][k] = y[k];
        m[2][k] = z[k];
    }
}

void euler321_matrix(double yaw, double pitch, double roll, double m[3][3])
{
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double r3[3][3] = {{cy, sy, 0}, {-sy, cy, 0}, {0, 0, 1}};
    const double r2[3][3] = {{cp, 0, -sp}, {0, 1, 0}, {sp, 0, cp}};
    const double r1[3][3] = {{1, 0, 0}, {0, cr, sr}, {0, -sr, cr}};
    double r21[3][3];
    matrix_product(r1, r2, r21);
    matrix_product(r21, r3, m);
}

void matrix_product(const double a[3][3], const double b[3][3], double c[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

void quaternion_from_matrix(const double m[3][3], double q[4])
{
    const double trace = m[0][0] + m[1][1] + m[2][2];
    /* 4 q_k^2 for the scalar and the three vector elements. */
    const double four_sq[4] = {1.0 + trace, 1.0 + 2.0 * m[0][0] - trace,
                               1.0 + 2.0 * m[1][1] - trace, 1.0 + 2.0 * m[2][2] - trace};
    // The four values add up to 4 for any trace, so the largest is at least 1 and f at least 2,
    // which keeps the divisions below well conditioned. A half turn about z has the diagonal (-1,
    // -1, 1) and gives 0, 0, 0, 4: big is 3, f is 4 and q[3] is 1.
    int big = 0;
    for (int k = 1; k < 4; ++k)
        if (four_sq[k] > four_sq[big])
            big = k;
    const double f = 2.0 * std::sqrt(four_sq[big]); /* 4 |q_big| */
    /* 4 q1 q2 = C23 - C32, 4 q1 q3 = C31 - C13, 4 q1 q4 = C12 - C21,
     * 4 q2 q3 = C12 + C21, 4 q2 q4 = C13 + C31, 4 q3 q4 = C23 + C32. */
    const double s01 = m[1][2] - m[2][1], s02 = m[2][0] - m[0][2], s03 = m[0][1] - m[1][0];
    const double s12 = m[0][1] + m[1][0], s13 = m[0][2] + m[2][0], s23 = m[1][2] + m[2][1];
    switch (big) {
    case 0:
        q[0] = f / 4.0, q[1] = s01 / f, q[2] = s02 / f, q[3] = s03 / f;
        break;
    case 1:
        q[0] = s01 / f, q[1] = f / 4.0, q[2] = s12 / f, q[3] = s13 / f;
        break;
    case 2:
        q[0] = s02 / f, q[1] = s12 / f, q[2] = f / 4.0, q[3] = s23 / f;
        break;
    default:
        q[0] = s03 / f, q[1] = s13 / f, q[2] = s23 / f, q[3] = f / 4.0;
        break;
    }
    // q and -q describe the same rotation, so turning all four signs changes only the
    // representation.
    if (q[0] < 0.0)
        for (int k = 0; k < 4; ++k)
            q[k] = -q[k];
}

// A q that is not of unit length scales the matrix by its squared length.
void matrix_from_quaternion(const double q[4], double m[3][3])
{
    const double q1 = q[0], q2 = q[1], q3 = q[2], q4 = q[3];
    m[0][0] = q1 * q1 + q2 * q2 - q3 * q3 - q4 * q4;
    m[0][1] = 2.0 * (q2 * q3 + q1 * q4);
    m[0][2] = 2.0 * (q2 * q4 - q1 * q3);
    m[1][0] = 2.0 * (q2 * q3 - q1 * q4);
    m[1][1] = q1 * q1 - q2 * q2 + q3 * q3 - q4 * q4;
    m[1][2] = 2.0 * (q3 * q4 + q1 * q2);
    m[2][0] = 2.0 * (q2 * q4 + q1 * q3);
    m[2][1] = 2.0 * (q3 * q4 - q1 * q2);
    m[2][2] = q1 * q1 - q2 * q2 - q3 * q3 + q4 * q4;
}

} // namespace tavri_run
