/*
 * orbit_propagation.cpp - two-body (Kepler) propagation of the orbital
 * elements and the inertial state vector at the new time.
 *
 * Reference: Vallado, Fundamentals of Astrodynamics and Applications,
 * algorithm COE2RV (perifocal position and velocity rotated by the node,
 * inclination and argument of periapsis).
 */
#include <math.h>
#include <string.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

/* Sines and cosines of the node, inclination and argument of periapsis, with
 * the conventions of the degenerate orbits: an equatorial orbit has its node
 * on the x axis, a circular orbit its periapsis on the node. */
struct ORIENTATION {
    double cos_node, sin_node, cos_incl, sin_incl, cos_peri, sin_peri;
};

static ORIENTATION orientation_of(const ORBITAL_ELEMENTS *OE)
{
    ORIENTATION o;
    double i = OE->inclination;
    if (orbit_is_equatorial(i)) {
        o.cos_node = 1.0;
        o.sin_node = 0.0;
        o.sin_incl = 0.0;
        o.cos_incl = orbit_is_prograde_equatorial(i) ? 1.0 : -1.0;
    } else {
        o.cos_node = cos(OE->long_asc_node);
        o.sin_node = sin(OE->long_asc_node);
        o.sin_incl = sin(i);
        o.cos_incl = cos(i);
    }
    if (orbit_is_circular(OE->e_mag)) {
        o.cos_peri = 1.0;
        o.sin_peri = 0.0;
    } else {
        o.cos_peri = cos(OE->arg_periapsis);
        o.sin_peri = sin(OE->arg_periapsis);
    }
    return o;
}

/* Rotation from the perifocal frame (P to periapsis, Q 90 degrees ahead, W
 * along the angular momentum) to the inertial frame. */
static void perifocal_to_inertial(const ORIENTATION &o, double T_PQW_Inrtl[3][3])
{
    double cO = o.cos_node, sO = o.sin_node, ci = o.cos_incl, si = o.sin_incl;
    double cw = o.cos_peri, sw = o.sin_peri;
    T_PQW_Inrtl[0][0] = cO * cw - sO * sw * ci;
    T_PQW_Inrtl[0][1] = -cO * sw - sO * cw * ci;
    T_PQW_Inrtl[0][2] = sO * si;
    T_PQW_Inrtl[1][0] = sO * cw + cO * sw * ci;
    T_PQW_Inrtl[1][1] = -sO * sw + cO * cw * ci;
    T_PQW_Inrtl[1][2] = -cO * si;
    T_PQW_Inrtl[2][0] = sw * si;
    T_PQW_Inrtl[2][1] = cw * si;
    T_PQW_Inrtl[2][2] = ci;
}

/* The perifocal-to-inertial rotation of the last propagation, with what it
 * was made from: the node, inclination and argument of periapsis as bits
 * and the orbit-class decisions.  The angles change only when the elements
 * are rebuilt from a state vector, so most propagations reuse it; a key
 * that differs in any bit (signed zeros and not-a-number payloads
 * included) makes it again, so the rotation is always the one the angles
 * give. */
struct ORIENTATION_KEY {
    double angles[3]; /* long_asc_node, inclination, arg_periapsis */
    int32_t equatorial, prograde, circular;
    int32_t spare; /* always 0: the key has no padding bytes */
};

static_assert(sizeof(ORIENTATION_KEY) == 3 * sizeof(double) + 4 * sizeof(int32_t),
              "the key is compared as bytes");

struct ORIENTATION_CACHE {
    int32_t valid;
    ORIENTATION_KEY key;
    double T_PQW_Inrtl[3][3];
};

static ORIENTATION_CACHE orientation_cache;

static ORIENTATION_KEY orientation_key(const ORBITAL_ELEMENTS *OE)
{
    ORIENTATION_KEY k;
    k.angles[0] = OE->long_asc_node;
    k.angles[1] = OE->inclination;
    k.angles[2] = OE->arg_periapsis;
    k.equatorial = orbit_is_equatorial(OE->inclination);
    k.prograde = orbit_is_prograde_equatorial(OE->inclination);
    k.circular = orbit_is_circular(OE->e_mag);
    k.spare = 0;
    return k;
}

/* Given: OE, the elements.
 * Returned: T_PQW_Inrtl, the perifocal-to-inertial rotation of OE's node,
 *        inclination and argument of periapsis, from the cache when its
 *        key is the same bit for bit. */
static void orientation_matrix(const ORBITAL_ELEMENTS *OE, double T_PQW_Inrtl[3][3])
{
    ORIENTATION_KEY k = orientation_key(OE);
    ORIENTATION_CACHE *c = &orientation_cache;
    if (!c->valid || memcmp(&c->key, &k, sizeof k) != 0) {
        perifocal_to_inertial(orientation_of(OE), c->T_PQW_Inrtl);
        memcpy(&c->key, &k, sizeof k);
        c->valid = 1;
    }
    memcpy(T_PQW_Inrtl, c->T_PQW_Inrtl, sizeof c->T_PQW_Inrtl);
}

static void rotate(const double m[3][3], const double v[3], double out[3])
{
    for (int row = 0; row < 3; ++row)
        out[row] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
}

/* orb_elem_to_car with the anomalies advanced by advance (mean_anom_to_nu
 * or the frame cycle's form). */
static inline void elements_to_state(double mu, ORBITAL_ELEMENTS *OE, double dt, double pos[3],
                                     double vel[3], void (*advance)(ORBITAL_ELEMENTS *, double))
{
    advance(OE, dt);
    double p = OE->semiparam, e = OE->e_mag;
    double sin_nu = OE->sin_v, cos_nu = OE->cos_v;

    double r_PQW[3] = {p * cos_nu / (1.0 + e * cos_nu), p * sin_nu / (1.0 + e * cos_nu), 0.0};
    double v_PQW[3] = {-sqrt(mu / p) * sin_nu, sqrt(mu / p) * (e + cos_nu), 0.0};

    double T_PQW_Inrtl[3][3];
    orientation_matrix(OE, T_PQW_Inrtl);
    rotate(T_PQW_Inrtl, r_PQW, pos);
    rotate(T_PQW_Inrtl, v_PQW, vel);
}

/* Given: mu, gravitational parameter (m^3/s^2); OE, the elements; dt, time
 *        step (s, any sign).
 * Returned: OE advanced by dt (mean anomaly and the anomalies derived from
 *        it; the orbit itself is unchanged); pos (m) and vel (m/s), the
 *        inertial state at the new time.  When Kepler's equation does not
 *        converge the state is built from the previous true anomaly. */
void orb_elem_to_car(double mu, ORBITAL_ELEMENTS *OE, double dt, double pos[3], double vel[3])
{
    elements_to_state(mu, OE, dt, pos, vel, mean_anom_to_nu);
}

/* get_estimated_position with the anomalies advanced by advance. */
static inline void estimate(double mu, ORBITAL_ELEMENTS *OE, double dt, double estimated_pos[3],
                            double estimated_vel[3], void (*advance)(ORBITAL_ELEMENTS *, double))
{
    if (debug_state)
        VENDRA_STATUSF("In get_estimated_position dt is %lf\n", dt);
    elements_to_state(mu, OE, dt, estimated_pos, estimated_vel, advance);
    if (debug_state) {
        VENDRA_STATUSF("ESTIMATED POS is %lf,%lf,%lf\n", estimated_pos[0], estimated_pos[1],
                       estimated_pos[2]);
        VENDRA_STATUSF("ESTIMATED VEL is %lf,%lf,%lf\n", estimated_vel[0], estimated_vel[1],
                       estimated_vel[2]);
    }
}

/* Given and returned: as orb_elem_to_car, which it calls; with the option
 * "-debug_state" it logs the step and the estimated state. */
void get_estimated_position(double mu, ORBITAL_ELEMENTS *OE, double dt, double estimated_pos[3],
                            double estimated_vel[3])
{
    estimate(mu, OE, dt, estimated_pos, estimated_vel, mean_anom_to_nu);
}

/* Given and returned: as get_estimated_position, for the frame cycle: the
 * anomalies are advanced by mean_anom_to_nu_frame, which owes the true
 * anomaly of the plug-in's record instead of storing it.  Position,
 * velocity and every other field are the same bit for bit. */
void get_estimated_position_frame(double mu, ORBITAL_ELEMENTS *OE, double dt,
                                  double estimated_pos[3], double estimated_vel[3])
{
    estimate(mu, OE, dt, estimated_pos, estimated_vel, mean_anom_to_nu_frame);
}
