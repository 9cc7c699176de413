/*
 * rnp.h - the Earth-orientation record RNP and its operations.
 *
 * RNP holds the model choice and the IAU 1980 nutation tables, and the
 * precession, nutation and sidereal-rotation results; out.RNP turns a J2000
 * vector into an Earth-fixed one: v_ef = RNP * v_J2000.
 */
#ifndef RNP_H
#define RNP_H

#include <stdint.h>

#include "univ_time.h"

/* Model choice. */
enum RNP_Init : int32_t {
    Full_Term_RNP = 0, /* precession, nutation and apparent sidereal time */
    Identity_RNP = 1,  /* constant-rate rotation from the initialization moment */
    Identity_NP = 2    /* constant-rate rotation of the matrix left in out.RNP */
};

typedef struct RNP_IN {
    RNP_Init init_option;
    int32_t enable_polar;
    int32_t override_polar;
    int32_t last_polar_index;
    double earth_omega; /* rad/s */
    int32_t D_coef[106];
    int32_t F_coef[106];
    int32_t L_coef[106];
    int32_t lon_coef[106]; /* 0.0001 arcsec */
    int32_t M_coef[106];
    int32_t O_coef[106];
    int32_t obl_coef[106];  /* 0.0001 arcsec */
    double londt_coef[106]; /* 0.0001 arcsec per Julian century */
    double obldt_coef[106]; /* 0.0001 arcsec per Julian century */
    double M50_to_J2000[3][3];
    double *polar_mjd;
    double *xp_tbl, *yp_tbl;
    double xpole, ypole;
    double a[69];
    double adot[29];
    double b[40];
    double bdot[8];
    int32_t ca[414];
    int32_t cb[240];
    int32_t dimension[2][2];
    int32_t mode_limits[2];
    int32_t data_increment[2];
    double mean_angle_coef[7][4];
    int32_t MEAN_ANGLE_INDEX;
} RNP_IN;

typedef struct RNP_OUT {
    int32_t J2000_mode;
    double time_init;   /* s */
    double del_epsilon; /* rad */
    double del_psi;     /* rad */
    double equ_equinox; /* s of time */
    double epsilon;     /* true obliquity, rad */
    double gast;        /* rad, [0, 2pi) */
    double gast_MID;
    int32_t GAST_HR, GAST_MIN;
    double GAST_SEC;
    double alpha2;
    double NP[3][3];
    double polar[3][3];
    double nutation[3][3];
    double precession[3][3];
    double rotation[3][3];
    double Rmatrix[3][3];
    double Gmatrix[3][3];
    double TEGM_NP[3][3];
    double RNP[3][3]; /* J2000 inertial to Earth-fixed */
    double RNP_mbd[3][3];
} RNP_OUT;

typedef struct RNP {
    RNP_IN in;
    RNP_OUT out;
} RNP;

void S_rnp_init(RNP *rnp);
int32_t rnp_J2000_init(RNP *R, UTIME *U, double *time);
int32_t np_J2000(RNP *R, UTIME *U, double *time);

/* ---- Steps shared by rnp_J2000_init and np_J2000 -------------------- */
void rnp_identity(double M[3][3]);
void rnp_R3(double a, double M[3][3]);
void rnp_product(const double A[3][3], const double B[3][3], double C[3][3]);
void rnp_nutation_precession(RNP *R, const UTIME *U);
double rnp_apparent_sidereal_angle(double S, double equ_equinox);
void rnp_gast_hms(RNP_OUT *out);

/* ---- The frame cycle's update: np_J2000 without the fields no frame reads */
void np_J2000_frame(RNP *R, const UTIME *U, double time);

#endif /* RNP_H */
