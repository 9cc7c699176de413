/*
 * np_J2000.cpp - update of the rotation from the J2000 inertial frame to the
 * Earth-fixed frame.
 */
#include "rnp.h"

/* Given: R, a record after rnp_J2000_init; U, the time record advanced by
 * univ_time to this moment; time, seconds elapsed since initialization.
 * Returned: R->out.RNP for this moment; always 0.
 *   Identity_RNP, Identity_NP: RNP = R3((time - time_init) earth_omega) NP.
 *   otherwise: precession, nutation and apparent sidereal time recomputed
 *              from jed and GMST of U, RNP = R3(gast) N P (time unused). */
int32_t np_J2000(RNP *R, UTIME *U, double *time)
{
    RNP_OUT *out = &R->out;
    if (R->in.init_option == Identity_RNP || R->in.init_option == Identity_NP) {
        const double angle = (*time - out->time_init) * R->in.earth_omega;
        rnp_R3(angle, out->rotation);
        rnp_product(out->rotation, out->NP, out->RNP);
        return 0;
    }

    rnp_nutation_precession(R, U);
    out->gast = rnp_apparent_sidereal_angle(U->out.GMST, out->equ_equinox);
    rnp_gast_hms(out);
    rnp_R3(out->gast, out->rotation);
    rnp_product(out->rotation, out->NP, out->RNP);
    return 0;
}
