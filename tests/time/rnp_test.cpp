/*
 * Earth orientation: defaults, initialization and update of the rotation
 * from J2000 to Earth-fixed, against the worked values and against ERFA's
 * IAU 1976 precession (eraPmat76, eraPrec76), IAU 1980 nutation and
 * obliquity (eraNut80, eraObl80, eraNumat) and apparent sidereal time
 * (eraGmst82 + eraEqeq94).
 *
 * The plug-in's deliberate simplifications, from which every tolerance
 * below is derived:
 *  - angles are formed from degrees with 0.01745329 instead of pi/180, a
 *    relative shortfall of 1.44382e-7 (DEGREE_FACTOR_SHORTFALL); in the
 *    sidereal angle it applies to the unreduced GMST (up to 8.7e6 s of
 *    sidereal time = 36000 degrees over 1900-2100: up to 9.1e-5 rad);
 *  - the default nutation table holds only the 18.6-year term in the
 *    Moon's node; the 105 terms left out of the IAU 1980 series have
 *    amplitudes adding up to 2.24" in longitude and 0.87" in obliquity
 *    (largest 2(F-D+Omega): 1.3187" and 0.5736"), so with one term
 *    |d psi| <= OMITTED_PSI, |d eps| <= OMITTED_EPS;
 *  - the equation of the equinoxes is Delta psi cos(epsilon) without the
 *    1994 complementary terms (0.00264" sin Omega + 0.000063" sin 2 Omega).
 */
#include <gtest/gtest.h>

#include "erfa.h"
#include "erfam.h"
#include "time_test_util.h"

using namespace time_test;

namespace
{

constexpr double DEG = 0.01745329;                   /* the plug-in's degree factor */
constexpr double K = DEG / (M_PI / 180.0);           /* its ratio to pi/180 */
constexpr double OMITTED_PSI = 2.3 * ARCSEC;         /* 2.24" rounded up */
constexpr double OMITTED_EPS = 0.9 * ARCSEC;         /* 0.87" rounded up */
constexpr double COMPLEMENTARY_EE = 0.0027 * ARCSEC; /* 0.00264" + 0.000063" */

/* A time record initialized at the Julian date jd (UT1), and an
 * Earth-orientation record with the defaults initialized on it. */
struct Epoch {
    UTIME U;
    RNP R;
};
Epoch epoch_at_jd(double jd, RNP_Init option = Full_Term_RNP)
{
    int y, m, d;
    double fd;
    eraJd2cal(jd, 0.0, &y, &m, &d, &fd);
    const double secs = fd * 86400.0;
    const int h = (int)(secs / 3600), mi = (int)((secs - h * 3600) / 60);
    Epoch e{initialized_at(y, m, d, h, mi, secs - h * 3600 - mi * 60), default_rnp()};
    e.R.in.init_option = option;
    double t0 = 0.0;
    EXPECT_EQ(rnp_J2000_init(&e.R, &e.U, &t0), 0);
    return e;
}

/* Calls f(epoch) at dates spread over 1900-03-01 .. 2100-02-28, every 61.3
 * days, at varying times of day. */
template <class F> void for_dates_of_span(F f)
{
    for (double jd = 2415080.3; jd < 2488127.0; jd += 61.3)
        f(epoch_at_jd(jd));
}

/* IAU 1980 term 0 by its formula: Delta psi, Delta epsilon in radians. */
double omega_degrees(double T)
{
    return 125.0445222222222 - 1934.136260833333 * T + 0.00207083333333333 * T * T +
           2.222222222222222e-6 * T * T * T;
}
double one_term_psi(double T)
{
    return ((std::sin(omega_degrees(T) * DEG) * (-171996 + -174.2 * T) / 10000.0) / 3600.0) * DEG;
}
double one_term_eps(double T)
{
    return ((std::cos(omega_degrees(T) * DEG) * (92025 + 8.9 * T) / 10000.0) / 3600.0) * DEG;
}
double centuries(const UTIME &U)
{
    return (U.out.jed - 2451545.0) / 36525.0;
}

void identity(double M[3][3])
{
    eraIr(M);
}

class EarthOrientation : public ::testing::Test
{
  protected:
    void SetUp() override { quiet_host(); }
};

/* ---- Defaults ------------------------------------------------------- */

/* On a zero-filled record exactly the defaults become non-zero; on a
 * record full of other values every field not named keeps its value. */
TEST_F(EarthOrientation, DefaultsWriteExactlyTheirFields)
{
    for (int fill : {0x00, 0x5A}) {
        static RNP actual, expected;
        std::memset(&actual, fill, sizeof actual);
        std::memset(&expected, fill, sizeof expected);
        S_rnp_init(&actual);
        RNP_IN &in = expected.in;
        in.init_option = Full_Term_RNP;
        in.enable_polar = 0;
        in.earth_omega = 7.292115146706388e-5;
        in.D_coef[0] = in.F_coef[0] = in.L_coef[0] = in.M_coef[0] = 0;
        in.O_coef[0] = 1;
        in.lon_coef[0] = -171996;
        in.londt_coef[0] = -174.2;
        in.obl_coef[0] = 92025;
        in.obldt_coef[0] = 8.9;
        in.M50_to_J2000[0][0] = 0.9999256796;
        in.M50_to_J2000[1][0] = 0.011181985;
        in.M50_to_J2000[2][0] = 0.0048579057;
        in.a[0] = -17.2327;
        in.adot[0] = -0.01737;
        in.b[0] = 9.21;
        in.bdot[0] = 0.00091;
        in.ca[0] = in.cb[0] = 0;
        in.dimension[0][0] = 69;
        in.dimension[1][0] = 29;
        in.mode_limits[0] = 69;
        in.data_increment[0] = 4;
        const double mean_angles[7] = {84428.26,   1065976.59, 1290513.0, 40503.2,
                                       1262654.95, 933059.79,  696385.257};
        for (int i = 0; i < 7; i++)
            in.mean_angle_coef[i][0] = mean_angles[i];
        in.MEAN_ANGLE_INDEX = 6;
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << "fill " << fill;
    }
}

/* ---- Initialization, full option ------------------------------------- */

/* At J2000.0 (T = 0): no precession; the one-term nutation at
 * Omega = 125.0445222222222 degrees; the mean obliquity 84381.448".  The
 * expected values are given to the digits shown. */
TEST_F(EarthOrientation, WorkedValuesAtJ2000)
{
    UTIME U = initialized_at(2000, 1, 1, 12, 0, 0.0);
    U.out.jed = 2451545.0;
    RNP R = default_rnp();
    double t0 = 0.0;
    EXPECT_EQ(rnp_J2000_init(&R, &U, &t0), 0);
    double I[3][3];
    identity(I);
    EXPECT_EQ(max_abs_diff(R.out.precession, I), 0.0);
    EXPECT_EQ(R.out.J2000_mode, 1);
    EXPECT_NEAR(R.out.del_psi, -6.826864e-5, 5e-12);
    EXPECT_NEAR(R.out.del_psi / DEG * 3600.0, -14.0814, 5e-5);
    EXPECT_NEAR(R.out.del_epsilon, -2.561848e-5, 5e-12);
    EXPECT_NEAR(R.out.del_epsilon / DEG * 3600.0, -5.2842, 5e-5);
    EXPECT_NEAR(R.out.epsilon - R.out.del_epsilon, 0.4090927452, 5e-11);
    EXPECT_NEAR(R.out.equ_equinox, -0.861306, 5e-7);
    EXPECT_DOUBLE_EQ(R.out.del_psi, one_term_psi(0.0));
    const double omega = 125.0445222222222 * DEG;
    EXPECT_DOUBLE_EQ(R.out.del_psi, -171996 * std::sin(omega) / 10000.0 / 3600.0 * DEG);
}

/* With the default table the nutation is exactly the one term, at any
 * date (the 105 zero rows add sin 0 * 0 and cos 0 * 0). */
TEST_F(EarthOrientation, DefaultTableIsTheOneTermFormula)
{
    for_dates_of_span([](const Epoch &e) {
        const double T = centuries(e.U);
        EXPECT_DOUBLE_EQ(e.R.out.del_psi, one_term_psi(T)) << T;
        EXPECT_DOUBLE_EQ(e.R.out.del_epsilon, one_term_eps(T)) << T;
        const double sum_psi_arcsec = e.R.out.del_psi / DEG * 3600.0;
        EXPECT_NEAR(e.R.out.equ_equinox, sum_psi_arcsec * std::cos(e.R.out.epsilon) / 15.0, 1e-12);
    });
}

/* Against the full IAU 1980 series (eraNut80): within the amplitudes of
 * the 105 terms left out (the degree factor adds 1.44e-7 relative of
 * 17.2", i.e. 2.5e-6", and 5e-6 rad in the argument: 1e-4", both inside
 * the rounding-up of the sums). */
TEST_F(EarthOrientation, OneTermNutationLooselyAgreesWithErfaNut80)
{
    double worst_psi = 0.0, worst_eps = 0.0;
    for_dates_of_span([&](const Epoch &e) {
        double dpsi, deps;
        eraNut80(e.U.out.jed, 0.0, &dpsi, &deps);
        worst_psi = std::fmax(worst_psi, std::fabs(e.R.out.del_psi - dpsi));
        worst_eps = std::fmax(worst_eps, std::fabs(e.R.out.del_epsilon - deps));
    });
    EXPECT_LE(worst_psi, OMITTED_PSI);
    EXPECT_LE(worst_eps, OMITTED_EPS);
    /* and the left-out terms are really there: the one term is not the series */
    EXPECT_GT(worst_psi, 1.0 * ARCSEC);
    EXPECT_GT(worst_eps, 0.4 * ARCSEC);
}

/* Rows 1 to 105 are summed too: with the 2(F - D + Omega) and 2 Omega
 * terms of the IAU 1980 series written into rows 57 and 105, the result is
 * the sum of the three terms in row order, and the distance to eraNut80
 * shrinks by their amplitudes (1.3187" + 0.2062" in longitude, 0.5736" +
 * 0.0895" in obliquity). */
TEST_F(EarthOrientation, FurtherRowsAreSummed)
{
    double worst_psi = 0.0, worst_eps = 0.0;
    for (double jd = 2415080.3; jd < 2488127.0; jd += 61.3) {
        Epoch e = epoch_at_jd(jd);
        RNP R = default_rnp();
        R.in.D_coef[57] = -2;
        R.in.F_coef[57] = 2;
        R.in.O_coef[57] = 2;
        R.in.lon_coef[57] = -13187;
        R.in.londt_coef[57] = -1.6;
        R.in.obl_coef[57] = 5736;
        R.in.obldt_coef[57] = -3.1;
        R.in.O_coef[105] = 2;
        R.in.lon_coef[105] = 2062;
        R.in.londt_coef[105] = 0.2;
        R.in.obl_coef[105] = -895;
        R.in.obldt_coef[105] = 0.5;
        double t0 = 0.0;
        rnp_J2000_init(&R, &e.U, &t0);

        const double T = centuries(e.U), T2 = T * T, T3 = T2 * T;
        const double F =
            483202.0175380555 * T + 93.27191027777778 - 0.0036825 * T2 + 3.055555555555555e-6 * T3;
        const double D = 445267.11148 * T + 297.8503630555556 - 0.001914166666666667 * T2 +
                         5.277777777777778e-6 * T3;
        const double om = omega_degrees(T);
        const double a0 = om * DEG, a57 = (2 * F + -2 * D + 2 * om) * DEG, a105 = 2 * om * DEG;
        const double s_psi = std::sin(a0) * (-171996 + -174.2 * T) +
                             std::sin(a57) * (-13187 + -1.6 * T) +
                             std::sin(a105) * (2062 + 0.2 * T);
        const double s_eps = std::cos(a0) * (92025 + 8.9 * T) + std::cos(a57) * (5736 + -3.1 * T) +
                             std::cos(a105) * (-895 + 0.5 * T);
        /* the argument of row 57 reaches 1e6 degrees: its rounding
         * (ulp 1.2e-10 degrees) moves the term by 1.3" * 2e-12 */
        EXPECT_NEAR(R.out.del_psi, s_psi / 10000.0 / 3600.0 * DEG, 1e-15);
        EXPECT_NEAR(R.out.del_epsilon, s_eps / 10000.0 / 3600.0 * DEG, 1e-15);

        double dpsi, deps;
        eraNut80(e.U.out.jed, 0.0, &dpsi, &deps);
        worst_psi = std::fmax(worst_psi, std::fabs(R.out.del_psi - dpsi));
        worst_eps = std::fmax(worst_eps, std::fabs(R.out.del_epsilon - deps));
    }
    EXPECT_LE(worst_psi, OMITTED_PSI - (1.3187 + 0.2062) * ARCSEC);
    EXPECT_LE(worst_eps, OMITTED_EPS - (0.5736 + 0.0895) * ARCSEC);
}

/* Mean obliquity: the IAU 1980 polynomial of eraObl80, differing only by
 * the degree factor.  Scaled by K the two agree to rounding (a few ulp of
 * 0.41, 1e-15); unscaled they differ by 1.44e-7 relative, 5.9e-8 rad. */
TEST_F(EarthOrientation, MeanObliquityAgreesWithErfaObl80)
{
    for_dates_of_span([](const Epoch &e) {
        const double epsilon_bar = e.R.out.epsilon - e.R.out.del_epsilon;
        const double erfa = eraObl80(e.U.out.jed, 0.0);
        EXPECT_NEAR(epsilon_bar, erfa * K, 1e-15);
        EXPECT_NEAR(epsilon_bar, erfa, DEGREE_FACTOR_SHORTFALL * erfa + 1e-15);
    });
}

/* Precession against eraPmat76.  The angles zeta, z, theta of eraPrec76
 * are the same IAU 1976 polynomials: scaled by K, ERFA's R3(-z) R2(theta)
 * R3(-zeta) equals the plug-in's matrix to rounding (1e-15).  Unscaled,
 * each angle is off by 1.44e-7 of itself, and an element of a product of
 * rotations moves by at most the sum of the angle errors. */
TEST_F(EarthOrientation, PrecessionAgreesWithErfaPmat76)
{
    for_dates_of_span([](const Epoch &e) {
        double zeta, z, theta, P[3][3], Pk[3][3];
        eraPrec76(ERFA_DJ00, 0.0, e.U.out.jed, 0.0, &zeta, &z, &theta);
        eraPmat76(e.U.out.jed, 0.0, P);
        eraIr(Pk);
        eraRz(-zeta * K, Pk);
        eraRy(theta * K, Pk);
        eraRz(-z * K, Pk);
        EXPECT_LE(max_abs_diff(e.R.out.precession, Pk), 1e-15);
        const double bound =
            DEGREE_FACTOR_SHORTFALL * (std::fabs(zeta) + std::fabs(z) + std::fabs(theta)) + 1e-15;
        EXPECT_LE(max_abs_diff(e.R.out.precession, P), bound);
    });
}

/* The nutation matrix is ERFA's R1(-(eps + d eps)) R3(-d psi) R1(eps)
 * (eraNumat) of the plug-in's own angles, to rounding; NP = N P and
 * RNP = R3(gast) NP, TEGM_NP = R3(gast_MID) NP, Gmatrix = R3(alpha2). */
TEST_F(EarthOrientation, MatricesAreTheProductsOfTheirAngles)
{
    for_dates_of_span([](Epoch e) {
        RNP_OUT &o = e.R.out;
        double N[3][3], M[3][3], R3[3][3];
        eraNumat(o.epsilon - o.del_epsilon, o.del_psi, o.del_epsilon, N);
        EXPECT_LE(max_abs_diff(o.nutation, N), 1e-15);
        eraRxr(o.nutation, o.precession, M);
        EXPECT_LE(max_abs_diff(o.NP, M), 1e-16);
        eraIr(R3);
        eraRz(o.gast, R3);
        EXPECT_LE(max_abs_diff(o.rotation, R3), 0.0);
        eraRxr(o.rotation, o.NP, M);
        EXPECT_LE(max_abs_diff(o.RNP, M), 1e-16);
        eraIr(R3);
        eraRz(o.gast_MID, R3);
        EXPECT_LE(max_abs_diff(o.Rmatrix, R3), 0.0);
        eraRxr(o.Rmatrix, o.NP, M);
        EXPECT_LE(max_abs_diff(o.TEGM_NP, M), 1e-16);
        eraIr(R3);
        eraRz(o.alpha2, R3);
        EXPECT_LE(max_abs_diff(o.Gmatrix, R3), 0.0);
    });
}

/* Apparent sidereal time against ERFA's GAST = GMST82 + EQEQ94.  The
 * plug-in's angle is (GMST + ee)/240 degrees, unreduced, times 0.01745329,
 * so it falls short of the true angle by (GMST + ee)/240 * (pi/180 -
 * 0.01745329) (2.4e-5 rad in 2026), and its equation of the equinoxes is
 * the one-term ee (equ_equinox) instead of ERFA's.  With both accounted
 * for, the remainder is rounding: the angle, 26 turns in 2026 and up to
 * 100 over the span, is reduced from a value with ulp 1.4e-14 turn
 * (9e-14 rad), and the two GMST expressions agree to 2.2e-12 rad: 1e-11 rad.
 * Loosely, without the accounting: the degree term plus OMITTED_PSI
 * (times cos eps) plus the complementary terms. */
TEST_F(EarthOrientation, GastAgreesWithErfa)
{
    int negative_gmst = 0;
    for_dates_of_span([&](const Epoch &e) {
        const RNP_OUT &o = e.R.out;
        const double gast_erfa =
            eraAnp(eraGmst82(e.U.out.julian_date, 0.0) + eraEqeq94(e.U.out.jed, 0.0));
        const double degree_term = (e.U.out.GMST + o.equ_equinox) / 240.0 * (M_PI / 180.0 - DEG);
        const double ee_term = o.equ_equinox * (2.0 * M_PI / 86400.0) - eraEqeq94(e.U.out.jed, 0.0);
        EXPECT_NEAR(angle_diff(o.gast, gast_erfa), -degree_term + ee_term, 1e-11)
            << e.U.out.julian_date;
        EXPECT_LE(std::fabs(angle_diff(o.gast, gast_erfa)),
                  std::fabs(degree_term) + OMITTED_PSI + COMPLEMENTARY_EE + 1e-11);
        EXPECT_GE(o.gast, 0.0);
        EXPECT_LT(o.gast, 2.0 * M_PI);
        EXPECT_GE(o.gast_MID, 0.0);
        EXPECT_LT(o.gast_MID, 2.0 * M_PI);
        negative_gmst += e.U.out.GMST + o.equ_equinox < 0.0;
    });
    EXPECT_GT(negative_gmst, 100); /* the raised-by-2-pi branch was exercised */
}

/* gast_MID is the angle at the 0h within the Julian day and alpha2 the
 * rotation 2 pi ratio del_day since then; their sum is gast, up to the
 * degree factor on the 360 ratio del_day degrees between them (<= 4.5e-7
 * rad), plus rounding.  Hours, minutes and seconds are those of gast. */
TEST_F(EarthOrientation, MidnightAngleAlpha2AndHours)
{
    for_dates_of_span([](const Epoch &e) {
        const RNP_OUT &o = e.R.out;
        const double del = e.U.out.del_day * e.U.out.ratio;
        EXPECT_DOUBLE_EQ(o.alpha2, 2.0 * M_PI * del);
        EXPECT_NEAR(angle_diff(o.gast_MID + o.alpha2, o.gast), del * 360.0 * (M_PI / 180.0 - DEG),
                    1e-11);
        const double seconds = o.GAST_HR * 3600.0 + o.GAST_MIN * 60.0 + o.GAST_SEC;
        EXPECT_NEAR(seconds, o.gast * 86400.0 / (2.0 * M_PI), 1e-9);
        EXPECT_LT(o.GAST_MIN, 60);
        EXPECT_LT(o.GAST_SEC, 60.0 + 1e-9);
    });
}

/* The whole rotation against ERFA's R3(GAST) N P (eraGmst82 + eraEqeq94,
 * eraNumat with eraObl80 and eraNut80, eraPmat76).  An element of a
 * product of rotations moves by at most the sum of the angle errors:
 * sidereal angle (degree term + OMITTED_PSI cos eps + complementary
 * terms), nutation in longitude and obliquity (OMITTED_PSI, OMITTED_EPS),
 * precession (1.44e-7 of zeta + z + theta) and the mean obliquity, which
 * enters N twice (2 * 1.44e-7 * 0.41). */
TEST_F(EarthOrientation, RnpAgreesWithErfa)
{
    double worst_ratio = 0.0;
    for_dates_of_span([&](const Epoch &e) {
        const double tt = e.U.out.jed;
        double P[3][3], N[3][3], NP[3][3], R[3][3], dpsi, deps, zeta, z, theta;
        eraPmat76(tt, 0.0, P);
        eraNut80(tt, 0.0, &dpsi, &deps);
        eraNumat(eraObl80(tt, 0.0), dpsi, deps, N);
        eraRxr(N, P, NP);
        eraCr(NP, R);
        eraRz(eraGmst82(e.U.out.julian_date, 0.0) + eraEqeq94(tt, 0.0), R);
        eraPrec76(ERFA_DJ00, 0.0, tt, 0.0, &zeta, &z, &theta);

        const double degree_term =
            std::fabs(e.U.out.GMST + e.R.out.equ_equinox) / 240.0 * (M_PI / 180.0 - DEG);
        const double bound = degree_term + OMITTED_PSI + COMPLEMENTARY_EE + OMITTED_PSI +
                             OMITTED_EPS +
                             DEGREE_FACTOR_SHORTFALL *
                                 (std::fabs(zeta) + std::fabs(z) + std::fabs(theta) + 2 * 0.41) +
                             1e-11;
        const double diff = max_abs_diff(e.R.out.RNP, R);
        EXPECT_LE(diff, bound) << e.U.out.julian_date;
        worst_ratio = std::fmax(worst_ratio, diff / bound);
    });
    EXPECT_GT(worst_ratio, 0.1); /* the bound is not vacuous */
}

/* In 2026 the degree factor alone turns the Earth by about 2.4e-5 rad. */
TEST_F(EarthOrientation, DegreeFactorShiftOfGastIn2026)
{
    UTIME U = initialized_at(2026, 6, 1, 0, 0, 0.0);
    const double shift = U.out.GMST / 240.0 * (M_PI / 180.0 - DEG);
    EXPECT_NEAR(shift, 2.4e-5, 0.1e-5);
    EXPECT_NEAR(DEGREE_FACTOR_SHORTFALL, 1.44382e-7, 1e-12);
}

/* ---- Other init_option values ----------------------------------------- */

/* 3 or more, or negative: the full computation. */
TEST_F(EarthOrientation, UnknownOptionsRunTheFullComputation)
{
    const Epoch full = epoch_at_jd(2461000.3);
    for (int option : {3, -1, 1000}) {
        Epoch e = epoch_at_jd(2461000.3, static_cast<RNP_Init>(option));
        EXPECT_EQ(std::memcmp(&e.R.out, &full.R.out, sizeof full.R.out), 0) << option;
    }
}

/* Identity_RNP: identity matrices, time_init from the caller, nothing else
 * written; the update turns at earth_omega from time_init. */
TEST_F(EarthOrientation, IdentityRnp)
{
    Epoch e = epoch_at_jd(2461000.3);
    const RNP before = e.R;
    e.R.in.init_option = Identity_RNP;
    double t = 100.0;
    EXPECT_EQ(rnp_J2000_init(&e.R, &e.U, &t), 0);
    double I[3][3];
    identity(I);
    RNP expected = before;
    expected.in.init_option = Identity_RNP;
    expected.out.time_init = 100.0;
    std::memcpy(expected.out.precession, I, sizeof I);
    std::memcpy(expected.out.nutation, I, sizeof I);
    std::memcpy(expected.out.rotation, I, sizeof I);
    std::memcpy(expected.out.NP, I, sizeof I);
    std::memcpy(expected.out.RNP, I, sizeof I);
    EXPECT_EQ(std::memcmp(&e.R, &expected, sizeof expected), 0);

    /* one hour later: R3(3600 * 7.292115146706388e-5) = R3(0.26251615 rad) */
    t = 3700.0;
    const UTIME U_before = e.U;
    EXPECT_EQ(np_J2000(&e.R, &e.U, &t), 0);
    const double angle = 3600.0 * 7.292115146706388e-5;
    EXPECT_NEAR(angle, 0.26251615, 5e-9);
    double R3[3][3];
    eraIr(R3);
    eraRz(angle, R3);
    EXPECT_EQ(max_abs_diff(e.R.out.RNP, R3), 0.0);
    EXPECT_EQ(max_abs_diff(e.R.out.rotation, R3), 0.0);
    EXPECT_EQ(std::memcmp(&e.U, &U_before, sizeof U_before), 0);
    EXPECT_EQ(e.R.out.gast, before.out.gast); /* angles untouched */
}

/* Identity_NP: the matrix left in RNP becomes NP, and the update turns it:
 * RNP = R3(angle) M. */
TEST_F(EarthOrientation, IdentityNpTurnsTheMatrixLeftInRnp)
{
    Epoch e = epoch_at_jd(2461000.3);
    double M[3][3];
    std::memcpy(M, e.R.out.RNP, sizeof M);
    const RNP before = e.R;
    e.R.in.init_option = Identity_NP;
    double t = 0.0;
    EXPECT_EQ(rnp_J2000_init(&e.R, &e.U, &t), 0);
    EXPECT_EQ(max_abs_diff(e.R.out.NP, M), 0.0);
    EXPECT_EQ(max_abs_diff(e.R.out.RNP, M), 0.0);
    double I[3][3];
    identity(I);
    EXPECT_EQ(max_abs_diff(e.R.out.precession, I), 0.0);
    EXPECT_EQ(max_abs_diff(e.R.out.nutation, I), 0.0);
    EXPECT_EQ(max_abs_diff(e.R.out.rotation, I), 0.0);
    EXPECT_EQ(e.R.out.gast, before.out.gast);
    EXPECT_EQ(e.R.out.del_psi, before.out.del_psi);
    EXPECT_EQ(e.R.out.time_init, 0.0);

    t = 3600.0;
    np_J2000(&e.R, &e.U, &t);
    double R3[3][3], expected[3][3];
    eraIr(R3);
    eraRz(3600.0 * 7.292115146706388e-5, R3);
    eraRxr(R3, M, expected);
    EXPECT_LE(max_abs_diff(e.R.out.RNP, expected), 1e-16);
}

/* Identity_NP on a record whose RNP was never written: NP and every later
 * RNP are zero. */
TEST_F(EarthOrientation, IdentityNpOnANeverWrittenRecordGivesZero)
{
    UTIME U = initialized_at(2026, 1, 1, 0, 0, 0.0);
    RNP R = default_rnp();
    R.in.init_option = Identity_NP;
    double t = 0.0, Z[3][3] = {};
    rnp_J2000_init(&R, &U, &t);
    EXPECT_EQ(max_abs_diff(R.out.NP, Z), 0.0);
    t = 600.0;
    np_J2000(&R, &U, &t);
    EXPECT_EQ(max_abs_diff(R.out.RNP, Z), 0.0);
}

/* ---- Update, full option ----------------------------------------------- */

/* At elapsed time 0 the update repeats the initialization bit for bit, and
 * the time argument has no effect: only jed and GMST of the time record
 * matter. */
TEST_F(EarthOrientation, FullUpdateAtZeroElapsedRepeatsInitialization)
{
    Epoch e = epoch_at_jd(2461123.71);
    const RNP init = e.R;
    double t = 0.0;
    univ_time(&e.U, &t);
    EXPECT_EQ(np_J2000(&e.R, &e.U, &t), 0);
    EXPECT_EQ(std::memcmp(&e.R, &init, sizeof init), 0);
    t = 12345.0;
    np_J2000(&e.R, &e.U, &t);
    EXPECT_EQ(std::memcmp(&e.R, &init, sizeof init), 0);
}

/* Advanced by univ_time, the update equals a fresh initialization at the
 * new date in everything it writes (jed and GMST agree to the rounding of
 * t/86400 + a Julian date, 4.66e-10 day, which turns the Earth by 3.4e-5";
 * tolerance 2e-10 rad), and keeps what initialization alone writes. */
TEST_F(EarthOrientation, FullUpdateFollowsTheTimeRecord)
{
    Epoch e = epoch_at_jd(2461123.71);
    const RNP init = e.R;
    double t = 5400.0;
    univ_time(&e.U, &t);
    np_J2000(&e.R, &e.U, &t);
    const Epoch fresh = epoch_at_jd(2461123.71 + 5400.0 / 86400);
    EXPECT_LE(max_abs_diff(e.R.out.RNP, fresh.R.out.RNP), 2e-10);
    EXPECT_LE(std::fabs(angle_diff(e.R.out.gast, fresh.R.out.gast)), 2e-10);
    EXPECT_LE(std::fabs(e.R.out.del_psi - fresh.R.out.del_psi), 1e-15);
    EXPECT_EQ(e.R.out.gast_MID, init.out.gast_MID);
    EXPECT_EQ(e.R.out.alpha2, init.out.alpha2);
    EXPECT_EQ(e.R.out.time_init, init.out.time_init);
    EXPECT_EQ(max_abs_diff(e.R.out.Rmatrix, init.out.Rmatrix), 0.0);
    EXPECT_EQ(max_abs_diff(e.R.out.Gmatrix, init.out.Gmatrix), 0.0);
    EXPECT_EQ(max_abs_diff(e.R.out.TEGM_NP, init.out.TEGM_NP), 0.0);
    /* 1.5 h of Earth rotation */
    EXPECT_NEAR(angle_diff(e.R.out.gast, init.out.gast), 5400.0 * 7.2921e-5, 1e-6);
}

/* At the Julian-day boundary (noon UT1) GMST steps down by 86400 s, and
 * 86400 s of sidereal time make 360 * 0.01745329 / 2 pi = 0.99999985562
 * turn, not one: gast moves on by 2 pi - 360 * 0.01745329 = 9.0718e-7 rad
 * more than the sidereal seconds elapsed account for.  Elapsed sidereal
 * time is taken from the two GMST values themselves, so the rounding of
 * the Julian date cancels and the rest is the angle's rounding (1e-13 rad):
 * tolerance 1e-12 rad.  At midnight nothing steps. */
TEST_F(EarthOrientation, GastStepAtTheJulianDayBoundary)
{
    struct Case {
        int h;
        double gmst_step, gast_step;
    } cases[] = {{11, -86400.0, 2.0 * M_PI - 360.0 * DEG}, {23, 0.0, 0.0}};
    for (const Case &c : cases) {
        UTIME U = initialized_at(2026, 4, 9, c.h, 59, 59.0);
        RNP R = default_rnp();
        double t = 0.0;
        rnp_J2000_init(&R, &U, &t);
        t = 0.5;
        univ_time(&U, &t);
        np_J2000(&R, &U, &t);
        const double gmst1 = U.out.GMST, ee1 = R.out.equ_equinox, gast1 = R.out.gast;
        t = 1.5;
        univ_time(&U, &t);
        np_J2000(&R, &U, &t);
        const double elapsed_sidereal =
            (U.out.GMST - c.gmst_step - gmst1) + (R.out.equ_equinox - ee1);
        const double accounted = elapsed_sidereal / 240.0 * DEG;
        EXPECT_NEAR(angle_diff(R.out.gast, gast1) - accounted, c.gast_step, 1e-12) << c.h;
        EXPECT_NEAR(elapsed_sidereal, U.out.ratio, 1e-4) << c.h;
    }
    EXPECT_NEAR(2.0 * M_PI - 360.0 * DEG, 9.07e-7, 0.005e-7);
}

} // namespace
