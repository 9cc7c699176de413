/*
 * rnp_J2000_init.cpp - the rotation from the J2000 inertial frame to the
 * Earth-fixed frame at the epoch of a freshly initialized time record, and
 * the precession, nutation and sidereal-rotation steps it shares with
 * np_J2000.
 *
 * Models: IAU 1976 precession, IAU 1980 nutation with the IAU 1980
 * fundamental arguments and mean obliquity, IAU 1982 mean sidereal time;
 * angles are formed from degrees with the factor 0.01745329.
 */
#include <math.h>

#include "rnp.h"
#include "whole_number.h"

static const double DEG_TO_RAD = 0.01745329;
static const double PI = 3.141592653589793;
static const double TWO_PI = 6.283185307179586;

/* Returned: M, the 3 by 3 identity. */
void rnp_identity(double M[3][3])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            M[i][j] = i == j ? 1.0 : 0.0;
}

/* Given: a, radians.  Returned: M = R3(a), the rotation of the coordinate
 * frame about the z axis by a. */
void rnp_R3(double a, double M[3][3])
{
    const double c = cos(a), s = sin(a);
    M[0][0] = c;
    M[0][1] = s;
    M[0][2] = 0.0;
    M[1][0] = -s;
    M[1][1] = c;
    M[1][2] = 0.0;
    M[2][0] = 0.0;
    M[2][1] = 0.0;
    M[2][2] = 1.0;
}

/* Given: A, B.  Returned: C = A B (C must not be A or B). */
void rnp_product(const double A[3][3], const double B[3][3], double C[3][3])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            C[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
}

/* Given: T, Julian centuries of TDT from J2000.  Returned: P, IAU 1976
 * precession from J2000 to the mean equator and equinox of date,
 * R3(-z) R2(theta) R3(-zeta).  Lieske et al. 1977. */
static void precession_matrix(double T, double T2, double T3, double P[3][3])
{
    const double theta = ((2004.3109 * T - 0.42665 * T2 - 0.041833 * T3) / 3600.0) * DEG_TO_RAD;
    const double Zra = ((1.09468 * T2 + 2306.2181 * T + 0.018203 * T3) / 3600.0) * DEG_TO_RAD;
    const double zeta = ((0.30188 * T2 + 2306.2181 * T + 0.017998 * T3) / 3600.0) * DEG_TO_RAD;
    const double cze = cos(zeta), sze = sin(zeta);
    const double cth = cos(theta), sth = sin(theta);
    const double cz = cos(Zra), sz = sin(Zra);
    P[0][0] = cze * cth * cz - sze * sz;
    P[0][1] = -sze * cth * cz - cze * sz;
    P[0][2] = -sth * cz;
    P[1][0] = cze * cth * sz + sze * cz;
    P[1][1] = -sze * cth * sz + cze * cz;
    P[1][2] = -sth * sz;
    P[2][0] = cze * sth;
    P[2][1] = -sze * sth;
    P[2][2] = cth;
}

/* Rows of the IAU 1980 nutation tables. */
static const int NUTATION_ROWS = 106;

/* Is row i of the nine tables all zero (a double counts when it is +0 or
 * -0; not a number is not zero)? */
static bool nutation_row_is_zero(const RNP_IN *in, int i)
{
    const int32_t ints = in->L_coef[i] | in->M_coef[i] | in->F_coef[i] | in->D_coef[i] |
                         in->O_coef[i] | in->lon_coef[i] | in->obl_coef[i];
    return ints == 0 && in->londt_coef[i] == 0.0 && in->obldt_coef[i] == 0.0;
}

/* The rows of a record's nutation tables that are not all zero, in
 * ascending order. */
struct NUTATION_ROWS_IN_USE {
    int32_t count;
    int16_t row[NUTATION_ROWS];
};

static void find_rows_in_use(const RNP_IN *in, NUTATION_ROWS_IN_USE *rows)
{
    rows->count = 0;
    for (int i = 0; i < NUTATION_ROWS; i++)
        if (!nutation_row_is_zero(in, i))
            rows->row[rows->count++] = (int16_t)i;
}

/* The rows in use of the record last set up by rnp_J2000_init, found at
 * that set-up: the tables are written before the set-up and read by every
 * update after it, so the update of that record does not look at the 105
 * rows the defaults leave empty again.  A row written into the tables after
 * the set-up is summed from the next rnp_J2000_init of the record on; the
 * update of any other record finds its rows on each call. */
static const RNP *rows_record;
static NUTATION_ROWS_IN_USE rows_of_record;

/* Given: R, a record being set up.  Notes the rows in use of its tables. */
static void note_rows_in_use(const RNP *R)
{
    find_rows_in_use(&R->in, &rows_of_record);
    rows_record = R;
}

/* The fundamental arguments of the IAU 1980 theory, degrees, not reduced
 * to one turn. */
struct FUNDAMENTAL_ARGUMENTS {
    double L, M, F, D, omega;
};

/* Given: row i of the tables, the arguments A, T.  Adds the row's terms to
 * *s_psi (sine term in longitude) and *s_eps (cosine term in obliquity). */
static inline void add_nutation_row(const RNP_IN *in, int i, const FUNDAMENTAL_ARGUMENTS *A,
                                    double T, double *s_psi, double *s_eps)
{
    const double angle = (in->L_coef[i] * A->L + in->M_coef[i] * A->M + in->F_coef[i] * A->F +
                          in->D_coef[i] * A->D + in->O_coef[i] * A->omega) *
                         DEG_TO_RAD;
    *s_psi += sin(angle) * (in->lon_coef[i] + in->londt_coef[i] * T);
    *s_eps += cos(angle) * (in->obl_coef[i] + in->obldt_coef[i] * T);
}

/* Given: R with its nutation tables; T, Julian centuries of TDT from J2000.
 * Returned: *sum_psi, *sum_eps, the nutation series in longitude and in
 * obliquity over all 106 rows, 0.0001 arcsec.
 *
 * A row whose nine coefficients are all zero has the argument +-0 (each
 * multiplier times a finite argument is a signed zero), so it adds
 * sin(+-0) (0 + 0 T) = +-0 to the longitude sum and cos(+-0) (0 + 0 T) = +0
 * to the obliquity sum, with 0 + 0 T = +0 for any finite T.  Both sums
 * start at +0 and can never become -0 (x + y is -0 only when both are -0),
 * so a signed zero added changes neither: only the rows in use are summed,
 * which gives the same sums bit for bit.  A row in use that has been
 * cleared since is summed and adds a signed zero.  With T or an argument
 * not finite, 0 times it is not a number and every row is summed. */
static void nutation_series(const RNP *R, double T, double T2, double T3, double *sum_psi,
                            double *sum_eps)
{
    const RNP_IN *in = &R->in;
    FUNDAMENTAL_ARGUMENTS A;
    A.L = 477198.8673980555 * T + 134.9629813888889 + 0.008697222222222223 * T2 +
          1.777777777777778e-5 * T3;
    A.M = 35999.05034 * T + 357.5277233333333 - 0.00016027777777777777 * T2 -
          3.333333333333333e-6 * T3;
    A.F = 483202.0175380555 * T + 93.27191027777778 - 0.0036825 * T2 + 3.055555555555555e-6 * T3;
    A.D = 445267.11148 * T + 297.8503630555556 - 0.001914166666666667 * T2 +
          5.277777777777778e-6 * T3;
    A.omega = 125.0445222222222 - 1934.136260833333 * T + 0.00207083333333333 * T2 +
              2.222222222222222e-6 * T3;

    double s_psi = 0.0, s_eps = 0.0;
    const bool finite = isfinite(T) && isfinite(A.L) && isfinite(A.M) && isfinite(A.F) &&
                        isfinite(A.D) && isfinite(A.omega);
    if (!finite) {
        for (int i = 0; i < NUTATION_ROWS; i++)
            add_nutation_row(in, i, &A, T, &s_psi, &s_eps);
    } else {
        NUTATION_ROWS_IN_USE found;
        const NUTATION_ROWS_IN_USE *rows = &rows_of_record;
        if (R != rows_record) {
            find_rows_in_use(in, &found);
            rows = &found;
        }
        for (int k = 0; k < rows->count; k++)
            add_nutation_row(in, rows->row[k], &A, T, &s_psi, &s_eps);
    }
    *sum_psi = s_psi;
    *sum_eps = s_eps;
}

/* Given: R with its nutation tables; U with jed.  Returned in R->out:
 * del_psi, del_epsilon (IAU 1980 nutation), epsilon (true obliquity), the
 * equation of the equinoxes (s of time), precession P, nutation
 * N = R1(-epsilon) R3(-del_psi) R1(epsilon_bar), and NP = N P. */
void rnp_nutation_precession(RNP *R, const UTIME *U)
{
    RNP_OUT *out = &R->out;
    const double T = (U->out.jed - 2451545.0) / 36525.0;
    const double T2 = T * T;
    const double T3 = T2 * T;
    out->del_psi = 0.0;
    out->del_epsilon = 0.0;

    precession_matrix(T, T2, T3, out->precession);

    double sum_psi, sum_eps;
    nutation_series(R, T, T2, T3, &sum_psi, &sum_eps);
    out->del_epsilon = ((sum_eps / 10000.0) / 3600.0) * DEG_TO_RAD;
    const double epsilon_bar = (23.43929111111111 - 0.01300416666666667 * T - 1.6388888889e-7 * T2 +
                                5.0361111111e-7 * T3) *
                               DEG_TO_RAD;
    out->epsilon = out->del_epsilon + epsilon_bar;
    out->del_psi = ((sum_psi / 10000.0) / 3600.0) * DEG_TO_RAD;
    out->equ_equinox = ((sum_psi / 10000.0) * cos(out->epsilon)) / 15.0;

    const double ce = cos(out->epsilon), se = sin(out->epsilon);
    const double ceb = cos(epsilon_bar), seb = sin(epsilon_bar);
    const double cp = cos(out->del_psi), sp = sin(out->del_psi);
    double(*N)[3] = out->nutation;
    N[0][0] = cp;
    N[0][1] = -ceb * sp;
    N[0][2] = -seb * sp;
    N[1][0] = ce * sp;
    N[1][1] = se * seb + ce * cp * ceb;
    N[1][2] = ce * cp * seb - se * ceb;
    N[2][0] = sp * se;
    N[2][1] = se * cp * ceb - ce * seb;
    N[2][2] = se * cp * seb + ce * ceb;

    rnp_product(out->nutation, out->precession, out->NP);
}

/* Given: S, a mean sidereal time in seconds (not reduced); equ_equinox, the
 * equation of the equinoxes, s.  Returned: the apparent sidereal angle,
 * radians, from 0 up to 2 pi (not a number for a sidereal time that is
 * not a number). */
double rnp_apparent_sidereal_angle(double S, double equ_equinox)
{
    const double v = (((S + equ_equinox) / 240.0) * DEG_TO_RAD) / TWO_PI;
    const double f = v - whole_part(v);
    double angle = (f + f) * PI;
    if (angle < 0.0)
        angle += TWO_PI;
    return angle;
}

/* Given: out->gast.  Returned: GAST_HR, GAST_MIN, GAST_SEC. */
void rnp_gast_hms(RNP_OUT *out)
{
    const double h = ((out->gast / PI) * 180.0 / 360.0) * 24.0;
    out->GAST_HR = int32_toward_zero(h);
    const double m = (h - out->GAST_HR) * 60.0;
    out->GAST_MIN = int32_toward_zero(m);
    out->GAST_SEC = (m - out->GAST_MIN) * 60.0;
}

/* Given: R, an Earth-orientation record with its inputs (see S_rnp_init);
 * U, a time record after univ_time_init; time, the caller's elapsed-time
 * reading at this epoch, s.  Returned: the outputs of R at the epoch of U,
 * chiefly RNP, the rotation from J2000 to Earth-fixed; always 0.
 *   Identity_RNP: every matrix the identity, time_init = *time.
 *   Identity_NP:  NP = the RNP left in the record, time_init = *time.
 *   otherwise:    precession, nutation, apparent sidereal time at the epoch
 *                 and at the 0h within its Julian day, RNP = R3(gast) N P. */
int32_t rnp_J2000_init(RNP *R, UTIME *U, double *time)
{
    RNP_OUT *out = &R->out;
    out->J2000_mode = 1;
    note_rows_in_use(R);

    if (R->in.init_option == Identity_RNP) {
        rnp_identity(out->precession);
        rnp_identity(out->nutation);
        rnp_identity(out->rotation);
        rnp_identity(out->NP);
        rnp_identity(out->RNP);
        out->time_init = *time;
        return 0;
    }
    if (R->in.init_option == Identity_NP) {
        rnp_identity(out->precession);
        rnp_identity(out->nutation);
        rnp_identity(out->rotation);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                out->NP[i][j] = out->RNP[i][j];
        out->time_init = *time;
        return 0;
    }

    rnp_nutation_precession(R, U);

    out->gast_MID = rnp_apparent_sidereal_angle(U->out.GMST_MID, out->equ_equinox);
    out->gast = rnp_apparent_sidereal_angle(U->out.GMST, out->equ_equinox);
    rnp_gast_hms(out);

    rnp_R3(out->gast_MID, out->Rmatrix);
    rnp_product(out->Rmatrix, out->NP, out->TEGM_NP);

    out->alpha2 = (U->out.del_day * U->out.ratio + U->out.del_day * U->out.ratio) * PI;
    rnp_R3(out->alpha2, out->Gmatrix);

    rnp_R3(out->gast, out->rotation);
    rnp_product(out->rotation, out->NP, out->RNP);
    return 0;
}
