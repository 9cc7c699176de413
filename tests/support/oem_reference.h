/*
 * oem_reference.h - the orbits the ephemeris tests and the sample write
 * into messages, and the epochs of their states in each time scale, from
 * ERFA's own calls: an orbit integrated under J2 by RK4 at 1 s steps (the
 * reference is the integration itself, known at every whole second), with
 * an optional impulse, and the J2000 -> GCRF and J2000 -> TEME rotations.
 */
#ifndef TAVRI_TEST_OEM_REFERENCE_H
#define TAVRI_TEST_OEM_REFERENCE_H

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "astro/iss_orbit.h"
#include "feeds/iss_simulation.h"

namespace oem_reference
{

/* The J2 orbit from the simulation's start elements, one state a second
 * for the given seconds; at impulse_time (s, a whole second) the velocity
 * gains impulse m/s along itself. */
inline std::vector<tavri_run::OrbitState> orbit(int seconds, double impulse_time = -1.0,
                                                double impulse = 0.0)
{
    std::vector<tavri_run::OrbitState> out;
    tavri_run::OrbitState s =
        tavri_run::state_from_elements(tavri_run::iss_start_elements(), tavri_run::EARTH_GM);
    for (int t = 0; t <= seconds; ++t) {
        if (t == static_cast<int>(impulse_time) && impulse != 0.0) {
            const double speed = std::sqrt(s.v[0] * s.v[0] + s.v[1] * s.v[1] + s.v[2] * s.v[2]);
            for (double &c : s.v)
                c += impulse * c / speed;
        }
        out.push_back(s);
        tavri_run::rk4_step(s, 1.0);
    }
    return out;
}

/* The two-part Julian date of UTC at a whole second after a calendar
 * start, through ERFA. */
inline void utc_jd(int year, int month, int day, double seconds, double &u1, double &u2)
{
    eraDtf2d("UTC", year, month, day, 0, 0, 0.0, &u1, &u2);
    /* Whole seconds of UTC, counted across a leap second by TAI. */
    double a1, a2;
    eraUtctai(u1, u2, &a1, &a2);
    a2 += seconds / ERFA_DAYSEC;
    eraTaiutc(a1, a2, &u1, &u2);
}

/* TT seconds since J2000.0 of the instant seconds (of TAI) after 00:00 UTC
 * of the date. */
inline double tt_seconds(int year, int month, int day, double seconds)
{
    double u1, u2, a1, a2, t1, t2;
    eraDtf2d("UTC", year, month, day, 0, 0, 0.0, &u1, &u2);
    eraUtctai(u1, u2, &a1, &a2);
    a2 += seconds / ERFA_DAYSEC;
    eraTaitt(a1, a2, &t1, &t2);
    return ((t1 - ERFA_DJ00) + t2) * ERFA_DAYSEC;
}

/* The epoch text of that instant in the named scale (UTC, TAI, TT, GPS,
 * TDB), to the microsecond. */
inline std::string epoch_text(int year, int month, int day, double seconds,
                              const std::string &scale)
{
    double u1, u2, a1, a2;
    eraDtf2d("UTC", year, month, day, 0, 0, 0.0, &u1, &u2);
    eraUtctai(u1, u2, &a1, &a2);
    a2 += seconds / ERFA_DAYSEC;
    double d1 = a1, d2 = a2;
    if (scale == "UTC") {
        eraTaiutc(a1, a2, &d1, &d2);
    } else if (scale == "TT") {
        eraTaitt(a1, a2, &d1, &d2);
    } else if (scale == "GPS") {
        d2 -= 19.0 / ERFA_DAYSEC;
    } else if (scale == "TDB") {
        double t1, t2;
        eraTaitt(a1, a2, &t1, &t2);
        eraTttdb(t1, t2, eraDtdb(t1, t2, 0.0, 0.0, 0.0, 0.0), &d1, &d2);
    }
    int y, m, d, f[4];
    eraD2dtf(scale == "UTC" ? "UTC" : "TAI", 6, d1, d2, &y, &m, &d, f);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", y, m, d, f[0], f[1],
                  f[2], f[3]);
    return text;
}

/* m with r_frame = m r_j2000, for the frame named (EME2000, GCRF, ICRF,
 * TEME) at TT tt_seconds. */
inline void j2000_to_frame(const std::string &frame, double tt_seconds, double m[3][3])
{
    eraIr(m);
    if (frame == "GCRF" || frame == "ICRF") {
        double rb[3][3], rp[3][3], rbp[3][3];
        eraBp06(ERFA_DJ00, 0.0, rb, rp, rbp);
        eraTr(rb, m); /* rb: GCRS -> J2000 */
    } else if (frame == "TEME") {
        const double t1 = ERFA_DJ00, t2 = tt_seconds / ERFA_DAYSEC;
        eraPnm80(t1, t2, m);         /* J2000 -> true of date */
        eraRz(eraEqeq94(t1, t2), m); /* true of date -> TEME */
    }
}

} // namespace oem_reference

#endif
