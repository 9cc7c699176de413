/*
 * teme_to_j2000.cpp - the TEME to J2000 rotation by ERFA's IAU 1976
 * precession, IAU 1980 nutation and equation of the equinoxes.
 */
#include "teme_to_j2000.h"

#include <erfa.h>

#include <cmath>

#include "leap_seconds.h"

namespace tavri_run
{

void teme_to_j2000_matrix(double tt1, double tt2, double m[3][3])
{
    double precession[3][3], nutation[3][3], dpsi, deps;
    eraPmat76(tt1, tt2, precession);
    eraNut80(tt1, tt2, &dpsi, &deps);
    eraNumat(eraObl80(tt1, tt2), dpsi, deps, nutation);
    double to_true[3][3]; /* J2000 -> true of date: N P */
    eraRxr(nutation, precession, to_true);
    double from_true[3][3];
    eraTr(to_true, from_true);
    double teme_to_true[3][3];
    eraIr(teme_to_true);
    eraRz(-eraEqeq94(tt1, tt2), teme_to_true);
    eraRxr(from_true, teme_to_true, m);
}

void teme_to_j2000_matrix_utc(double utc1, double utc2, double m[3][3])
{
    double tai1, tai2, tt1, tt2;
    if (eraUtctai(utc1, utc2, &tai1, &tai2) < 0) {
        /* Outside ERFA's calendar: UTC taken as TAI. */
        tai1 = utc1, tai2 = utc2;
    }
    eraTaitt(tai1, tai2, &tt1, &tt2);
    teme_to_j2000_matrix(tt1, tt2, m);
}

const TemeToJ2000Rotation::Node &TemeToJ2000Rotation::node(double minute)
{
    for (const Node &n : nodes_)
        if (n.minute == minute)
            return n;
    /* Replace the minute farther from this one. */
    Node &n = std::fabs(nodes_[0].minute - minute) > std::fabs(nodes_[1].minute - minute)
                  ? nodes_[0]
                  : nodes_[1];
    n.minute = minute;
    terrestrial_time_of_utc(0, minute * 60.0, n.tt1, n.tt2);
    teme_to_j2000_matrix(n.tt1, n.tt2, n.m);
    return n;
}

void TemeToJ2000Rotation::matrix_at(double unix_seconds, double m[3][3])
{
    const double minute = std::floor(unix_seconds / 60.0);
    const Node a = node(minute); /* a copy: the next call may replace it */
    const Node &b = node(minute + 1.0);
    double tt1, tt2;
    terrestrial_time_of_utc(0, unix_seconds, tt1, tt2);
    const double f = ((tt1 - a.tt1) + (tt2 - a.tt2)) / ((b.tt1 - a.tt1) + (b.tt2 - a.tt2));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = a.m[i][j] + f * (b.m[i][j] - a.m[i][j]);
}

void rotate_vector(const double m[3][3], const double v[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

} // namespace tavri_run
