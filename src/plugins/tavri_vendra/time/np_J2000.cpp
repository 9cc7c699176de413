/*
 * np_J2000.cpp - update of the rotation from the J2000 inertial frame to the
 * Earth-fixed frame, in full and in the frame cycle's form.
 */
#include "rnp.h"

/* The rotation of both forms: RNP for this moment, and whether the full
 * model ran (precession, nutation and sidereal time recomputed). */
static bool turn_to(RNP *R, const UTIME *U, double time)
{
    RNP_OUT *out = &R->out;
    if (R->in.init_option == Identity_RNP || R->in.init_option == Identity_NP) {
        const double angle = (time - out->time_init) * R->in.earth_omega;
        rnp_R3(angle, out->rotation);
        rnp_product(out->rotation, out->NP, out->RNP);
        return false;
    }
    rnp_nutation_precession(R, U);
    out->gast = rnp_apparent_sidereal_angle(U->out.GMST, out->equ_equinox);
    rnp_R3(out->gast, out->rotation);
    rnp_product(out->rotation, out->NP, out->RNP);
    return true;
}

/* Given: R, a record after rnp_J2000_init; U, the time record advanced by
 * univ_time to this moment; time, seconds elapsed since initialization.
 * Returned: R->out.RNP for this moment; always 0.
 *   Identity_RNP, Identity_NP: RNP = R3((time - time_init) earth_omega) NP.
 *   otherwise: precession, nutation and apparent sidereal time (with its
 *              hours, minutes and seconds) recomputed from jed and GMST of
 *              U, RNP = R3(gast) N P (time unused). */
int32_t np_J2000(RNP *R, UTIME *U, double *time)
{
    if (turn_to(R, U, *time))
        rnp_gast_hms(&R->out);
    return 0;
}

/* Given and returned: as np_J2000, for the frame cycle, which reads only
 * RNP: GAST_HR, GAST_MIN and GAST_SEC are not brought up to date (they keep
 * the values of the last np_J2000 or rnp_J2000_init).  Every field written
 * is the same bit for bit as np_J2000 writes it. */
void np_J2000_frame(RNP *R, const UTIME *U, double time)
{
    turn_to(R, U, time);
}
