/*
 * sgp4.h - the SGP4 orbit model of the near-Earth element sets of the
 * two-line format (periods under 225 minutes): secular effects of the
 * Earth's J2 and J4 zonal harmonics and of atmospheric drag (a power-density
 * atmosphere with the B* drag term), long-period J3 terms and short-period
 * J2 terms (Brouwer), as described by
 *   F. R. Hoots and R. L. Roehrich, "Models for Propagation of NORAD Element
 *   Sets", Spacetrack Report No. 3, 1980, and
 *   D. A. Vallado, P. Crawford, R. Hujsak and T. S. Kelso, "Revisiting
 *   Spacetrack Report #3", AIAA 2006-6753, 2006,
 * with the WGS-72 constants those papers use.  Positions and velocities are
 * in the TEME frame (true equator, mean equinox of the element set's epoch
 * time).  Deep-space sets (SDP4) are not handled.
 */
#ifndef TAVRI_RUN_SGP4_H
#define TAVRI_RUN_SGP4_H

namespace tavri_run
{

/* WGS-72 constants of SGP4. */
constexpr double SGP4_EARTH_RADIUS_KM = 6378.135; /* equatorial radius */
constexpr double SGP4_MU = 398600.8;              /* km^3/s^2 */
constexpr double SGP4_J2 = 0.001082616;
constexpr double SGP4_J3 = -0.00000253881;
constexpr double SGP4_J4 = -0.00000165597;

/* sqrt(mu) in Earth radii^1.5 per minute, the unit of SGP4's mean motion. */
double sgp4_xke();

/* Longest period (minutes) of an orbit SGP4 takes as near-Earth. */
constexpr double SGP4_DEEP_SPACE_PERIOD = 225.0;

/* Mean elements of a set at its epoch, as the two-line format gives them. */
struct Sgp4MeanElements {
    double mean_motion;  /* Kozai mean motion, rad/min */
    double eccentricity; /* 0 <= e < 1 */
    double inclination;  /* rad */
    double raan;         /* right ascension of the ascending node, rad */
    double argp;         /* argument of perigee, rad */
    double mean_anomaly; /* rad */
    double bstar;        /* drag term, 1 / Earth radii */
};

/* Why SGP4 could not give a state. */
enum class Sgp4Error {
    none,
    deep_space,        /* period of 225 minutes or more: an SDP4 set */
    bad_elements,      /* eccentricity out of [0, 1), mean motion not positive */
    eccentricity,      /* the drag-decayed mean eccentricity left [-0.001, 1) */
    mean_motion,       /* the mean motion became zero or negative */
    semi_latus_rectum, /* the osculating semi-latus rectum became negative */
    decayed,           /* the position is inside the Earth */
};

/* Text naming an error, e.g. "the satellite has decayed (radius under one
 * Earth radius)". */
const char *sgp4_error_text(Sgp4Error error);

/* The model of one set: its elements and the constants derived from them at
 * initialisation, in Earth radii, minutes and radians. */
struct Sgp4Model {
    Sgp4MeanElements el;
    double no; /* Brouwer (un-Kozai'd) mean motion, rad/min */
    double ao; /* Brouwer semi-major axis, Earth radii */
    double period_minutes;
    bool simple_drag; /* perigee under 220 km: drag to second order only */
    double cosio, sinio, con41, x1mth2, x7thm1;
    double eta, cc1, cc4, cc5, d2, d3, d4;
    double delmo, sinmao, omgcof, xmcof, nodecf;
    double t2cof, t3cof, t4cof, t5cof;
    double mdot, argpdot, nodedot;
    double xlcof, aycof;
};

/* Given: el, the set's mean elements.  Returned: model, ready for
 * sgp4_propagate.  Returns Sgp4Error::none, or deep_space for a set of 225
 * minutes or more, or bad_elements.  (Spacetrack Report No. 3, section 6;
 * Vallado et al. 2006, the initialisation.) */
Sgp4Error sgp4_init(const Sgp4MeanElements &el, Sgp4Model &model);

/* Given: model from sgp4_init; minutes, time since the set's epoch (may be
 * negative).  Returned: r (km) and v (km/s) in TEME.  Returns
 * Sgp4Error::none or the condition that stopped the propagation; r and v
 * are set in every case where a position could be formed (also for
 * decayed). */
Sgp4Error sgp4_propagate(const Sgp4Model &model, double minutes, double r[3], double v[3]);

} // namespace tavri_run

#endif
