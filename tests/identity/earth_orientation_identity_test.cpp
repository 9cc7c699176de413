/*
 * The Earth-orientation operations (rnp_J2000_init, np_J2000) against a
 * straightforward evaluation written here: all 106 nutation rows summed,
 * every sine and cosine taken on its own.  The plug-in leaves out rows
 * whose nine coefficients are all zero, and its compiler pairs sines and
 * cosines; both must give the same record bit for bit (every field compared
 * as bits, so signed zeros count; only not-a-numbers compare as such), over many dates (T from -100
 * to +100 Julian centuries, T = 0 and T < 0 where zero rows give signed zeros, dates whose
 * arguments overflow, not-a-number and infinite dates), the default table, all-zero tables and
 * random tables with rows 1 to 105 written (whole rows, single coefficients, -0.0, tiny and
 * not-a-number values), and all model options.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "rnp.h"

namespace
{

/* Sine and cosine called through volatile pointers: the compiler can
 * neither pair nor fold them, so the reference takes each on its own. */
double (*volatile ref_sin)(double) = std::sin;
double (*volatile ref_cos)(double) = std::cos;

constexpr double DEG = 0.01745329;
constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;

void ref_product(const double A[3][3], const double B[3][3], double C[3][3])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            C[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
}

void ref_R3(double a, double M[3][3])
{
    const double c = ref_cos(a), s = ref_sin(a);
    const double m[3][3] = {{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}};
    std::memcpy(M, m, sizeof m);
}

void ref_identity(double M[3][3])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            M[i][j] = i == j ? 1.0 : 0.0;
}

/* IAU 1976 precession, IAU 1980 nutation over all 106 rows, obliquity,
 * equation of the equinoxes, N, P and NP, exactly as the algorithm reads. */
void ref_nutation_precession(RNP *R, const UTIME *U)
{
    RNP_OUT *out = &R->out;
    const RNP_IN *in = &R->in;
    const double T = (U->out.jed - 2451545.0) / 36525.0;
    const double T2 = T * T;
    const double T3 = T2 * T;
    out->del_psi = 0.0;
    out->del_epsilon = 0.0;

    const double theta = ((2004.3109 * T - 0.42665 * T2 - 0.041833 * T3) / 3600.0) * DEG;
    const double Zra = ((1.09468 * T2 + 2306.2181 * T + 0.018203 * T3) / 3600.0) * DEG;
    const double zeta = ((0.30188 * T2 + 2306.2181 * T + 0.017998 * T3) / 3600.0) * DEG;
    const double cze = ref_cos(zeta), sze = ref_sin(zeta);
    const double cth = ref_cos(theta), sth = ref_sin(theta);
    const double cz = ref_cos(Zra), sz = ref_sin(Zra);
    double(*P)[3] = out->precession;
    P[0][0] = cze * cth * cz - sze * sz;
    P[0][1] = -sze * cth * cz - cze * sz;
    P[0][2] = -sth * cz;
    P[1][0] = cze * cth * sz + sze * cz;
    P[1][1] = -sze * cth * sz + cze * cz;
    P[1][2] = -sth * sz;
    P[2][0] = cze * sth;
    P[2][1] = -sze * sth;
    P[2][2] = cth;

    const double L = 477198.8673980555 * T + 134.9629813888889 + 0.008697222222222223 * T2 +
                     1.777777777777778e-5 * T3;
    const double M = 35999.05034 * T + 357.5277233333333 - 0.00016027777777777777 * T2 -
                     3.333333333333333e-6 * T3;
    const double F =
        483202.0175380555 * T + 93.27191027777778 - 0.0036825 * T2 + 3.055555555555555e-6 * T3;
    const double D = 445267.11148 * T + 297.8503630555556 - 0.001914166666666667 * T2 +
                     5.277777777777778e-6 * T3;
    const double omega = 125.0445222222222 - 1934.136260833333 * T + 0.00207083333333333 * T2 +
                         2.222222222222222e-6 * T3;
    double s_psi = 0.0, s_eps = 0.0;
    for (int i = 0; i < 106; i++) {
        const double angle = (in->L_coef[i] * L + in->M_coef[i] * M + in->F_coef[i] * F +
                              in->D_coef[i] * D + in->O_coef[i] * omega) *
                             DEG;
        s_psi += ref_sin(angle) * (in->lon_coef[i] + in->londt_coef[i] * T);
        s_eps += ref_cos(angle) * (in->obl_coef[i] + in->obldt_coef[i] * T);
    }

    out->del_epsilon = ((s_eps / 10000.0) / 3600.0) * DEG;
    const double epsilon_bar = (23.43929111111111 - 0.01300416666666667 * T - 1.6388888889e-7 * T2 +
                                5.0361111111e-7 * T3) *
                               DEG;
    out->epsilon = out->del_epsilon + epsilon_bar;
    out->del_psi = ((s_psi / 10000.0) / 3600.0) * DEG;
    out->equ_equinox = ((s_psi / 10000.0) * ref_cos(out->epsilon)) / 15.0;

    const double ce = ref_cos(out->epsilon), se = ref_sin(out->epsilon);
    const double ceb = ref_cos(epsilon_bar), seb = ref_sin(epsilon_bar);
    const double cp = ref_cos(out->del_psi), sp = ref_sin(out->del_psi);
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
    ref_product(out->nutation, out->precession, out->NP);
}

/* Truncation toward zero into an int32 field; not a number and values out
 * of range give INT32_MIN, as the processor's conversion does. */
int32_t ref_int32(double x)
{
    return std::isfinite(x) && std::fabs(x) < 2147483648.0 ? static_cast<int32_t>(std::trunc(x))
                                                           : std::numeric_limits<int32_t>::min();
}

double ref_sidereal_angle(double S, double ee)
{
    const double v = (((S + ee) / 240.0) * DEG) / TWO_PI;
    const double f = v - std::trunc(v);
    double angle = (f + f) * PI;
    if (angle < 0.0)
        angle += TWO_PI;
    return angle;
}

void ref_gast_hms(RNP_OUT *out)
{
    const double h = ((out->gast / PI) * 180.0 / 360.0) * 24.0;
    out->GAST_HR = ref_int32(h);
    const double m = (h - out->GAST_HR) * 60.0;
    out->GAST_MIN = ref_int32(m);
    out->GAST_SEC = (m - out->GAST_MIN) * 60.0;
}

void ref_np_J2000(RNP *R, const UTIME *U, double time)
{
    RNP_OUT *out = &R->out;
    if (R->in.init_option == Identity_RNP || R->in.init_option == Identity_NP) {
        ref_R3((time - out->time_init) * R->in.earth_omega, out->rotation);
        ref_product(out->rotation, out->NP, out->RNP);
        return;
    }
    ref_nutation_precession(R, U);
    out->gast = ref_sidereal_angle(U->out.GMST, out->equ_equinox);
    ref_gast_hms(out);
    ref_R3(out->gast, out->rotation);
    ref_product(out->rotation, out->NP, out->RNP);
}

void ref_rnp_J2000_init(RNP *R, const UTIME *U, double time)
{
    RNP_OUT *out = &R->out;
    out->J2000_mode = 1;
    if (R->in.init_option == Identity_RNP || R->in.init_option == Identity_NP) {
        ref_identity(out->precession);
        ref_identity(out->nutation);
        ref_identity(out->rotation);
        if (R->in.init_option == Identity_RNP) {
            ref_identity(out->NP);
            ref_identity(out->RNP);
        } else {
            std::memcpy(out->NP, out->RNP, sizeof out->NP);
        }
        out->time_init = time;
        return;
    }
    ref_nutation_precession(R, U);
    out->gast_MID = ref_sidereal_angle(U->out.GMST_MID, out->equ_equinox);
    out->gast = ref_sidereal_angle(U->out.GMST, out->equ_equinox);
    ref_gast_hms(out);
    ref_R3(out->gast_MID, out->Rmatrix);
    ref_product(out->Rmatrix, out->NP, out->TEGM_NP);
    out->alpha2 = (U->out.del_day * U->out.ratio + U->out.del_day * U->out.ratio) * PI;
    ref_R3(out->alpha2, out->Gmatrix);
    ref_R3(out->gast, out->rotation);
    ref_product(out->rotation, out->NP, out->RNP);
}

/* ---- Inputs ------------------------------------------------------------ */

/* A time record holding only what the two operations read. */
UTIME time_at(double jed, double gmst, double gmst_mid, double del_day, double ratio)
{
    UTIME U;
    std::memset(&U, 0, sizeof U);
    U.out.jed = jed;
    U.out.GMST = gmst;
    U.out.GMST_MID = gmst_mid;
    U.out.del_day = del_day;
    U.out.ratio = ratio;
    return U;
}

/* A zero-filled record with the defaults. */
RNP default_record()
{
    RNP R;
    std::memset(&R, 0, sizeof R);
    S_rnp_init(&R);
    return R;
}

/* Random writes into rows 1 to 105 (and sometimes row 0) of the nine
 * tables: whole rows of IAU 1980 size, single coefficients, signed zeros,
 * tiny and not-a-number rates. */
void scribble_rows(RNP_IN *in, std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> row(1, 105), count(0, 12), kind(0, 7), mult(-4, 4);
    std::uniform_int_distribution<int> amp(-200000, 200000);
    std::uniform_real_distribution<double> rate(-200.0, 200.0);
    int32_t *ints[7] = {in->D_coef, in->F_coef, in->L_coef,  in->lon_coef,
                        in->M_coef, in->O_coef, in->obl_coef};
    double *dbls[2] = {in->londt_coef, in->obldt_coef};
    const int n = count(rng);
    for (int k = 0; k < n; ++k) {
        const int i = (kind(rng) == 0) ? 0 : row(rng);
        switch (kind(rng)) {
        case 0: /* a whole term */
            in->D_coef[i] = mult(rng), in->F_coef[i] = mult(rng), in->L_coef[i] = mult(rng);
            in->M_coef[i] = mult(rng), in->O_coef[i] = mult(rng);
            in->lon_coef[i] = amp(rng), in->obl_coef[i] = amp(rng);
            in->londt_coef[i] = rate(rng), in->obldt_coef[i] = rate(rng);
            break;
        case 1: /* one multiplier alone */
            ints[std::uniform_int_distribution<int>(0, 6)(rng)][i] = mult(rng) | 1;
            break;
        case 2: /* negative zero rates: still a zero row */
            in->londt_coef[i] = -0.0;
            in->obldt_coef[i] = -0.0;
            break;
        case 3: /* a tiny rate alone */
            dbls[k & 1][i] = std::ldexp(1.0, -1070);
            break;
        case 4: /* not a number in a rate */
            dbls[k & 1][i] = std::numeric_limits<double>::quiet_NaN();
            break;
        case 5: /* an amplitude alone */
            (k & 1 ? in->lon_coef : in->obl_coef)[i] = amp(rng);
            break;
        case 6: /* a row cleared again */
            for (int32_t *t : ints)
                t[i] = 0;
            for (double *t : dbls)
                t[i] = 0.0;
            break;
        default: /* a large rate */
            dbls[k & 1][i] = rate(rng) * 1e300;
            break;
        }
    }
}

/* T from -100 to +100 centuries, mostly around today, and the edges. */
double random_jed(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> near(2415020.5, 2488069.5); /* 1900 - 2100 */
    std::uniform_real_distribution<double> far(2451545.0 - 3652500.0, 2451545.0 + 3652500.0);
    const int p = pick(rng);
    if (p < 6)
        return near(rng);
    if (p < 9)
        return far(rng);
    return 2451545.0; /* T = +0 */
}

/* Same bits, or both not a number: from a not-a-number date the outputs
 * are not-a-numbers whose sign bit depends on whether a sine and a cosine
 * were taken together (as the compiler does in the plug-in) or apart, which
 * is no result of the model. */
bool same_double(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
}

bool same_matrix(const double A[3][3], const double B[3][3])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (!same_double(A[i][j], B[i][j]))
                return false;
    return true;
}

/* Every field of RNP_OUT, by name. */
::testing::AssertionResult same_bits(const RNP &ra, const RNP &rb)
{
    const RNP_OUT &a = ra.out, &b = rb.out;
    auto fail = [](const char *field) {
        return ::testing::AssertionFailure() << "field " << field << " differs";
    };
#define SAME_INT(f)                                                                                \
    if (a.f != b.f)                                                                                \
        return fail(#f);
#define SAME_DOUBLE(f)                                                                             \
    if (!same_double(a.f, b.f))                                                                    \
        return fail(#f) << ": " << a.f << " vs " << b.f;
#define SAME_MATRIX(f)                                                                             \
    if (!same_matrix(a.f, b.f))                                                                    \
        return fail(#f);
    SAME_INT(J2000_mode)
    SAME_DOUBLE(time_init)
    SAME_DOUBLE(del_epsilon)
    SAME_DOUBLE(del_psi)
    SAME_DOUBLE(equ_equinox)
    SAME_DOUBLE(epsilon)
    SAME_DOUBLE(gast)
    SAME_DOUBLE(gast_MID)
    SAME_INT(GAST_HR)
    SAME_INT(GAST_MIN)
    SAME_DOUBLE(GAST_SEC)
    SAME_DOUBLE(alpha2)
    SAME_MATRIX(NP)
    SAME_MATRIX(polar)
    SAME_MATRIX(nutation)
    SAME_MATRIX(precession)
    SAME_MATRIX(rotation)
    SAME_MATRIX(Rmatrix)
    SAME_MATRIX(Gmatrix)
    SAME_MATRIX(TEGM_NP)
    SAME_MATRIX(RNP)
    SAME_MATRIX(RNP_mbd)
#undef SAME_INT
#undef SAME_DOUBLE
#undef SAME_MATRIX
    return ::testing::AssertionSuccess();
}

/* The fields above are all of RNP_OUT: 3 ints, 9 doubles, 10 matrices and
 * the padding after J2000_mode. */
static_assert(sizeof(RNP_OUT) == 2 * sizeof(int32_t) + 2 * sizeof(int32_t) + 9 * sizeof(double) +
                                     10 * 9 * sizeof(double),
              "RNP_OUT has fields the comparison does not know");

/* Runs init and one update through the plug-in and the reference on
 * byte-identical copies of R and compares the whole outputs after each. */
::testing::AssertionResult init_and_update_agree(const RNP &R0, const UTIME &U0, const UTIME &U1,
                                                 double t1)
{
    RNP a, b;
    std::memcpy(&a, &R0, sizeof a);
    std::memcpy(&b, &R0, sizeof b);
    UTIME ua, ub;
    std::memcpy(&ua, &U0, sizeof ua);
    std::memcpy(&ub, &U0, sizeof ub);
    double t0 = 0.0;
    rnp_J2000_init(&a, &ua, &t0);
    ref_rnp_J2000_init(&b, &ub, t0);
    if (auto r = same_bits(a, b); !r)
        return r << " after rnp_J2000_init";
    std::memcpy(&ua, &U1, sizeof ua);
    double t = t1;
    np_J2000(&a, &ua, &t);
    ref_np_J2000(&b, &U1, t1);
    if (auto r = same_bits(a, b); !r)
        return r << " after np_J2000";
    return ::testing::AssertionSuccess();
}

UTIME random_time(std::mt19937_64 &rng, double jed)
{
    std::uniform_real_distribution<double> gmst(-5e7, 5e7), frac(-0.5, 0.5);
    return time_at(jed, gmst(rng), gmst(rng), frac(rng), 1.002737909350795);
}

} // namespace

TEST(EarthOrientationIdentity, DefaultTableOverManyDates)
{
    std::mt19937_64 rng(20240320);
    const RNP R = default_record();
    for (int k = 0; k < 3000; ++k) {
        const double jed0 = random_jed(rng);
        const UTIME U0 = random_time(rng, jed0), U1 = random_time(rng, jed0 + 0.37);
        ASSERT_TRUE(init_and_update_agree(R, U0, U1, 31968.0)) << "jed " << jed0;
    }
}

TEST(EarthOrientationIdentity, RandomTablesWithRowsOneTo105Written)
{
    std::mt19937_64 rng(1980);
    for (int k = 0; k < 3000; ++k) {
        RNP R = default_record();
        scribble_rows(&R.in, rng);
        const double jed0 = random_jed(rng);
        const UTIME U0 = random_time(rng, jed0), U1 = random_time(rng, random_jed(rng));
        ASSERT_TRUE(init_and_update_agree(R, U0, U1, 86400.0)) << "case " << k;
    }
}

TEST(EarthOrientationIdentity, EveryRowWrittenAndEveryRowZero)
{
    std::mt19937_64 rng(106);
    RNP full = default_record();
    std::uniform_int_distribution<int> mult(-2, 2), amp(-1000, 1000);
    for (int i = 0; i < 106; ++i) {
        full.in.D_coef[i] = mult(rng), full.in.F_coef[i] = mult(rng);
        full.in.L_coef[i] = mult(rng), full.in.M_coef[i] = mult(rng);
        full.in.O_coef[i] = mult(rng) | 1;
        full.in.lon_coef[i] = amp(rng), full.in.obl_coef[i] = amp(rng);
        full.in.londt_coef[i] = 0.1 * amp(rng), full.in.obldt_coef[i] = 0.1 * amp(rng);
    }
    RNP none;
    std::memset(&none, 0, sizeof none);
    for (const RNP *R : {&full, &none})
        for (int k = 0; k < 300; ++k) {
            const double jed = random_jed(rng);
            ASSERT_TRUE(
                init_and_update_agree(*R, random_time(rng, jed), random_time(rng, jed), 1.0));
        }
}

/* Dates whose fundamental arguments are not finite (0 times them is not a
 * number, so zero rows count) and dates where T is negative or zero (zero
 * rows give -0 terms). */
TEST(EarthOrientationIdentity, SignedZeroAndNonFiniteDates)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double jeds[] = {2451545.0, 2451544.999999, 2451545.000001, 0.0,    -1e6, 1e40,
                           -1e40,     1e110,          1e200,          -1e200, inf,  -inf,
                           nan,       2415020.5,      2488069.5};
    std::mt19937_64 rng(7);
    for (double jed : jeds)
        for (int k = 0; k < 20; ++k) {
            RNP R = default_record();
            if (k > 0)
                scribble_rows(&R.in, rng);
            ASSERT_TRUE(
                init_and_update_agree(R, random_time(rng, jed), random_time(rng, jed), 10.0))
                << "jed " << jed << " case " << k;
        }
}

/* The constant-rate options: the plug-in's shortcut must leave them alone;
 * an out-of-range option runs the full model. */
TEST(EarthOrientationIdentity, ModelOptions)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> elem(-1.0, 1.0), secs(-1e6, 1e6);
    for (int option : {int{Identity_RNP}, int{Identity_NP}, 3, -1})
        for (int k = 0; k < 500; ++k) {
            RNP R = default_record();
            scribble_rows(&R.in, rng);
            R.in.init_option = static_cast<RNP_Init>(option);
            for (auto &row : R.out.RNP)
                for (double &x : row)
                    x = elem(rng);
            R.out.time_init = secs(rng);
            const double jed = random_jed(rng);
            ASSERT_TRUE(
                init_and_update_agree(R, random_time(rng, jed), random_time(rng, jed), secs(rng)))
                << "option " << option << " case " << k;
        }
}

/* The frame cycle's update writes every field np_J2000 writes, bit for bit,
 * except the hours, minutes and seconds of gast, which keep their values. */
TEST(EarthOrientationIdentity, FrameUpdateLeavesOnlyTheHoursMinutesSeconds)
{
    std::mt19937_64 rng(50);
    for (int option : {int{Full_Term_RNP}, int{Identity_RNP}, int{Identity_NP}})
        for (int k = 0; k < 1000; ++k) {
            RNP R = default_record();
            if (k % 2)
                scribble_rows(&R.in, rng);
            R.in.init_option = static_cast<RNP_Init>(option);
            const double jed = random_jed(rng);
            UTIME U0 = random_time(rng, jed), U1 = random_time(rng, jed + 0.001);
            double t0 = 0.0;
            rnp_J2000_init(&R, &U0, &t0);
            RNP a = R, b = R;
            double t = 0.02 * k;
            np_J2000(&a, &U1, &t);
            np_J2000_frame(&b, &U1, t);
            b.out.GAST_HR = a.out.GAST_HR;
            b.out.GAST_MIN = a.out.GAST_MIN;
            b.out.GAST_SEC = a.out.GAST_SEC;
            ASSERT_TRUE(same_bits(a, b)) << "option " << option << " case " << k;
            RNP c = R;
            np_J2000_frame(&c, &U1, t);
            EXPECT_EQ(c.out.GAST_HR, R.out.GAST_HR);
            EXPECT_EQ(c.out.GAST_MIN, R.out.GAST_MIN);
            EXPECT_TRUE(same_double(c.out.GAST_SEC, R.out.GAST_SEC));
        }
}

/* The rows in use are found when a record is set up: a term written into
 * the tables afterwards is summed from the next rnp_J2000_init on, and then
 * the update is again the straightforward sum over the table as it stands.
 * A record other than the one set up last finds its rows on every call. */
TEST(EarthOrientationIdentity, TermWrittenAfterSetUpCountsFromTheNextSetUp)
{
    std::mt19937_64 rng(1979);
    for (int k = 0; k < 200; ++k) {
        const double jed = random_jed(rng);
        UTIME U0 = random_time(rng, jed), U1 = random_time(rng, jed + 0.5);
        RNP R = default_record();
        double t0 = 0.0, t = 1.0;
        rnp_J2000_init(&R, &U0, &t0);

        /* The second term of the IAU 1980 series, written after the set-up. */
        RNP before = R; /* the table as it was at the set-up */
        const int row = 1 + k % 105;
        R.in.O_coef[row] = 2;
        R.in.lon_coef[row] = 2062;
        R.in.londt_coef[row] = 0.2;
        R.in.obl_coef[row] = -895;
        R.in.obldt_coef[row] = 0.5;

        RNP old_rows = before;
        np_J2000(&R, &U1, &t);
        ref_np_J2000(&old_rows, &U1, t);
        ASSERT_TRUE(same_double(R.out.del_psi, old_rows.out.del_psi)) << "case " << k;
        ASSERT_TRUE(same_matrix(R.out.RNP, old_rows.out.RNP)) << "case " << k;

        /* Set up again: the new term is summed, as the reference sums it. */
        RNP again = R, ref = R;
        rnp_J2000_init(&again, &U0, &t0);
        ref_rnp_J2000_init(&ref, &U0, t0);
        ASSERT_TRUE(same_bits(again, ref)) << "case " << k;
        np_J2000(&again, &U1, &t);
        ref_np_J2000(&ref, &U1, t);
        ASSERT_TRUE(same_bits(again, ref)) << "case " << k;
        EXPECT_NE(again.out.del_psi, old_rows.out.del_psi) << "case " << k;

        /* R itself was not the record set up last: its update sums its
         * table as it stands. */
        RNP R_ref = R;
        np_J2000(&R, &U1, &t);
        ref_np_J2000(&R_ref, &U1, t);
        ASSERT_TRUE(same_bits(R, R_ref)) << "case " << k;
    }
}
