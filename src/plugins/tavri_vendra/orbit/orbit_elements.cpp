/*
 * orbit_elements.cpp - classical orbital elements from an inertial state
 * vector, with the degenerate circular and equatorial cases.
 *
 * Reference: Vallado, Fundamentals of Astrodynamics and Applications,
 * algorithm RV2COE (argument of latitude for circular inclined orbits, true
 * longitude for circular equatorial orbits, longitude of periapsis for
 * non-circular equatorial orbits).
 */
#include <math.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

// clang-format off
static const char STARS_LINE[] = "******************************************************\n";
static const char ENTRY_LINE[] = "In orb_car_to_elem (Getting latest orbital elements)  \n";
static const char DASH_LINE[] = "--------------------------------------------  \n";
static const char TRUE_ANOM_FAILED[] = "Error in true anomaly computation";
// clang-format on

static double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/* Inverse cosine of the cosine c of the angle between two vectors, formed
 * as a quotient of rounded products: a c beyond +-1 by rounding is taken as
 * +-1 (angle 0 or pi) instead of giving a not-a-number element.  A c that is
 * not a number stays one. */
static double angle_from_cosine(double c)
{
    if (c > 1.0)
        return 0.0;
    if (c < -1.0)
        return ORBIT_PI;
    return acos(c);
}

/* 2pi - x, the angle x taken the other way round the circle. */
static double reflected(double x)
{
    return ORBIT_TWO_PI - x;
}

/* Semi-major axis, semi-parameter and mean motion by orbit class. */
static void set_size_and_period(double mu, ORBITAL_ELEMENTS *OE)
{
    double e = OE->e_mag;
    if (orbit_is_circular(e)) {
        OE->semi_major_axis = OE->r_mag;
        OE->semiparam = OE->r_mag;
        OE->mean_motion = sqrt(mu / OE->r_mag) / OE->r_mag;
    } else if (orbit_is_elliptic(e)) {
        double a = -mu / (2.0 * OE->orb_energy);
        OE->semi_major_axis = a;
        OE->semiparam = (1.0 - e * e) * a;
        OE->mean_motion = sqrt(mu / a) / a;
    } else if (orbit_is_hyperbolic(e)) {
        double a = -mu / (2.0 * OE->orb_energy);
        OE->semi_major_axis = a;
        OE->semiparam = (1.0 - e * e) * a;
        OE->mean_motion = sqrt(mu / (-a)) / (-a);
    } else {
        double p = OE->orb_ang_momentum * OE->orb_ang_momentum / mu;
        OE->semi_major_axis = 0.0;
        OE->semiparam = p;
        OE->mean_motion = 2.0 * sqrt(mu / p) / p;
    }
}

/* Node, periapsis and true anomaly (or argument of latitude) of an inclined
 * orbit; n is the node line K x h. */
static void orient_inclined(const double pos[3], const double ecc[3], const double n[3],
                            double pos_dot_vel, ORBITAL_ELEMENTS *OE)
{
    double n_mag = guarded_magnitude(n);
    OE->long_asc_node = angle_from_cosine(n[0] / n_mag);
    if (n[1] < 0.0)
        OE->long_asc_node = reflected(OE->long_asc_node);

    if (orbit_is_circular(OE->e_mag)) {
        OE->arg_periapsis = 0.0;
        OE->true_anom = angle_from_cosine(dot(pos, n) / (n_mag * OE->r_mag));
        if (pos[2] < 0.0)
            OE->true_anom = reflected(OE->true_anom);
        return;
    }
    OE->arg_periapsis = angle_from_cosine(dot(n, ecc) / (n_mag * OE->e_mag));
    if (ecc[2] < 0.0)
        OE->arg_periapsis = reflected(OE->arg_periapsis);
    OE->true_anom = angle_from_cosine(dot(pos, ecc) / (OE->e_mag * OE->r_mag));
    if (pos_dot_vel < 0.0)
        OE->true_anom = reflected(OE->true_anom);
}

/* True anomaly of an equatorial non-circular orbit from the cosine q of the
 * angle between periapsis and position; a q just beyond +-1 by rounding
 * counts as +-1.  A q of 1.01 or more (or not a number) is logged and the
 * previous true anomaly kept. */
static void equatorial_true_anom(double q, ORBITAL_ELEMENTS *OE)
{
    if (q > 1.0 && q < 1.01)
        OE->true_anom = 0.0;
    else if (q > -1.01 && q < -1.0)
        OE->true_anom = ORBIT_PI;
    else if (q <= 1.0)
        OE->true_anom = acos(q);
    else
        VENDRA_WARNING(TRUE_ANOM_FAILED);
}

/* Longitude of periapsis and true anomaly (or true longitude) of an
 * equatorial orbit, measured from the inertial x axis; a retrograde orbit
 * counts its angles the other way round. */
static void orient_equatorial(const double pos[3], const double ecc[3], double pos_dot_vel,
                              ORBITAL_ELEMENTS *OE)
{
    bool prograde = orbit_is_prograde_equatorial(OE->inclination);
    OE->long_asc_node = 0.0;

    if (orbit_is_circular(OE->e_mag)) {
        OE->arg_periapsis = 0.0;
        OE->true_anom = angle_from_cosine(pos[0] / OE->r_mag);
        if (prograde ? pos[1] < 0.0 : pos[1] > 0.0)
            OE->true_anom = reflected(OE->true_anom);
        return;
    }
    OE->arg_periapsis = angle_from_cosine(ecc[0] / OE->e_mag);
    if (prograde ? ecc[1] < 0.0 : ecc[1] > 0.0)
        OE->arg_periapsis = reflected(OE->arg_periapsis);
    equatorial_true_anom(dot(ecc, pos) / (OE->e_mag * OE->r_mag), OE);
    if (pos_dot_vel < 0.0)
        OE->true_anom = reflected(OE->true_anom);
}

/* The "-debug_oe" listing of the elements just computed. */
static void list_elements(const ORBITAL_ELEMENTS *OE)
{
    VENDRA_STATUS(STARS_LINE);
    VENDRA_STATUSF("semi_major_axis is %lf\n", OE->semi_major_axis);
    VENDRA_STATUSF("semiparam is %lf\n", OE->semiparam);
    VENDRA_STATUSF("e_mag is %lf\n", OE->e_mag);
    VENDRA_STATUSF("inclination is %lf\n", OE->inclination);
    VENDRA_STATUSF("arg_periapsis is %lf\n", OE->arg_periapsis);
    VENDRA_STATUSF("long_asc_node is %lf\n", OE->long_asc_node);
    VENDRA_STATUS(DASH_LINE);
    VENDRA_STATUSF("r_mag is %lf\n", OE->r_mag);
    VENDRA_STATUSF("vel_mag is %lf\n", OE->vel_mag);
    VENDRA_STATUSF("arg_periapsis is %lf\n", OE->arg_periapsis);
    VENDRA_STATUSF("orb_ang_momentum is %lf\n", OE->orb_ang_momentum);
    VENDRA_STATUSF("true_anom is %lf\n", OE->true_anom);
    VENDRA_STATUSF("mean_anom is %lf\n", OE->mean_anom);
    VENDRA_STATUSF("mean_motion is %lf\n", OE->mean_motion);
    VENDRA_STATUS(STARS_LINE);
}

/* Given: pos, inertial position (m); vel, inertial velocity (m/s); mu,
 *        gravitational parameter (m^3/s^2).
 * Returned: OE, every element of the osculating two-body orbit: size and
 *        shape, orientation, true anomaly and the anomalies derived from it.
 *        For a circular orbit arg_periapsis is 0 and true_anom is the
 *        argument of latitude (inclined) or true longitude (equatorial); for
 *        an equatorial orbit long_asc_node is 0 and arg_periapsis is the
 *        longitude of periapsis.  Zero position or zero angular momentum
 *        give non-finite elements. */
void orb_car_to_elem(const double pos[3], const double vel[3], double mu, ORBITAL_ELEMENTS *OE)
{
    if (debug_oe) {
        VENDRA_STATUS(STARS_LINE);
        VENDRA_STATUS(ENTRY_LINE);
        VENDRA_STATUS(STARS_LINE);
    }
    settle_true_anom(OE); /* the previous true anomaly stands when none is found */
    OE->r_mag = guarded_magnitude(pos);
    OE->vel_mag = guarded_magnitude(vel);

    double h[3] = {pos[1] * vel[2] - pos[2] * vel[1], pos[2] * vel[0] - pos[0] * vel[2],
                   pos[0] * vel[1] - pos[1] * vel[0]};
    OE->orb_ang_momentum = guarded_magnitude(h);
    double n[3] = {-h[1], h[0], 0.0};
    double pos_dot_vel = dot(pos, vel);

    double ecc[3];
    for (int i = 0; i < 3; ++i)
        ecc[i] =
            pos[i] * (OE->vel_mag * OE->vel_mag - mu / OE->r_mag) / mu - vel[i] * pos_dot_vel / mu;
    OE->e_mag = guarded_magnitude(ecc);
    OE->orb_energy = OE->vel_mag * OE->vel_mag * 0.5 - mu / OE->r_mag;

    set_size_and_period(mu, OE);
    OE->inclination = angle_from_cosine(h[2] / OE->orb_ang_momentum);
    if (orbit_is_equatorial(OE->inclination))
        orient_equatorial(pos, ecc, pos_dot_vel, OE);
    else
        orient_inclined(pos, ecc, n, pos_dot_vel, OE);

    nu_to_anomalies(OE);
    if (debug_oe)
        list_elements(OE);
}
