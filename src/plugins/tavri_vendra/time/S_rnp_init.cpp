/*
 * S_rnp_init.cpp - defaults of an Earth-orientation record.
 */
#include "rnp.h"

/* Given: rnp, an Earth-orientation record.  Returned: its inputs set to the
 * defaults: full precession, nutation and sidereal rotation, no polar
 * motion, the Earth's rotation rate, and term 0 of the IAU 1980 nutation
 * series (the 18.6-year term in the Moon's node,
 * (-171996 - 174.2 T) sin(Omega) in longitude and (92025 + 8.9 T) cos(Omega)
 * in obliquity, 0.0001 arcsec, T in Julian centuries from J2000), plus the
 * leading entries of the 1950-system tables.  Every other field, terms 1 to
 * 105 of the nutation tables and all outputs included, keeps its value. */
void S_rnp_init(RNP *rnp)
{
    RNP_IN *in = &rnp->in;
    in->init_option = Full_Term_RNP;
    in->enable_polar = 0;
    in->earth_omega = 7.292115146706388e-5;

    in->D_coef[0] = 0;
    in->F_coef[0] = 0;
    in->L_coef[0] = 0;
    in->M_coef[0] = 0;
    in->O_coef[0] = 1;
    in->lon_coef[0] = -171996;
    in->londt_coef[0] = -174.2;
    in->obl_coef[0] = 92025;
    in->obldt_coef[0] = 8.9;

    in->M50_to_J2000[0][0] = 0.9999256796;
    in->M50_to_J2000[1][0] = 0.011181985;
    in->M50_to_J2000[2][0] = 0.0048579057;

    in->a[0] = -17.2327;
    in->adot[0] = -0.01737;
    in->b[0] = 9.21;
    in->bdot[0] = 0.00091;
    in->ca[0] = 0;
    in->cb[0] = 0;
    in->dimension[0][0] = 69;
    in->dimension[1][0] = 29;
    in->mode_limits[0] = 69;
    in->data_increment[0] = 4;

    static const double MEAN_ANGLE_COLUMN_0[7] = {84428.26,   1065976.59, 1290513.0, 40503.2,
                                                  1262654.95, 933059.79,  696385.257};
    for (int i = 0; i < 7; i++)
        in->mean_angle_coef[i][0] = MEAN_ANGLE_COLUMN_0[i];
    in->MEAN_ANGLE_INDEX = 6;
}
