/*
 * The Earth-orientation operations (rnp_J2000_init, np_J2000,
 * np_J2000_frame) against their straightforward evaluation, two ways:
 *
 *  - Against frozen values: earth_orientation_reference.h, written by
 *    make_earth_orientation_reference.py beside this file, holds the
 *    record the model gives (all 106 nutation rows summed, the rotations
 *    composed of elementary ones, sines and cosines correctly rounded) for
 *    122 set-ups and updates: the default table over 1900-2100 and +-100
 *    centuries, T = 0 and either side, all-zero tables, tables with every
 *    row written, the default with rows 1 to 105 written here and there
 *    (-0 rates, a tiny rate, a rate not a number), dates whose arguments
 *    are not finite, and every model option.  The plug-in must give them
 *    within a few units in the last place (TOLERANCE_ULPS below), not a
 *    number where they are not a number, the same infinities.
 *
 *  - Bit for bit, route against route of the plug-in: the update of the
 *    record set up last, which sums the rows in use noted at its set-up,
 *    against the update of a byte-identical copy, which finds its rows on
 *    the call (every field compared as bits, so signed zeros count; only
 *    not-a-numbers compare as such), over many dates (T from -100 to +100
 *    Julian centuries, T = 0, arguments that overflow, dates not finite),
 *    random tables (whole rows, single coefficients, -0.0, tiny, huge and
 *    not-a-number values) and all options; and the frame cycle's update
 *    against np_J2000.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "earth_orientation_reference.h"
#include "rnp.h"
#include "ulp_comparison.h"

namespace
{

/* ---- Against the frozen values ---------------------------------------- */

double from_bits(std::uint64_t b)
{
    return std::bit_cast<double>(b);
}

using identity_test::ULP_OF_ONE;
constexpr double DEG = 0.01745329; /* the model's degree */

/* The plug-in's values may differ from the frozen ones by this many units
 * in the last place of each value's scale (Scales below: 1 for a rotation's
 * elements, the unreduced angle for the sidereal ones, the sum of the
 * series' terms for the nutation).  What it absorbs: the rounding of the
 * plug-in's expanded rotation matrices and of its reduction of the
 * sidereal angle against the reference's products of elementary rotations
 * and fmod, and the plug-in's sines and cosines against correctly rounded
 * ones.  With glibc the largest difference over the cases is 1.0 of these
 * units (the test prints it), in the nutation matrix; a libm whose sines
 * and cosines are within 2 ulp moves an element of it, a product of three
 * of them, by up to 3 more. */
constexpr double TOLERANCE_ULPS = 4.0;

/* The scales a value's rounding error is a multiple of. */
struct Scales {
    double series_psi, series_eps; /* sum of |A + A'T|, |B + B'T|, as radians */
    double ee;                     /* the same sum, as seconds of time */
    double gast, gast_mid;         /* the unreduced sidereal angles, rad */
    double angle;                  /* the constant-rate angle, rad */
};

Scales scales_of(const RNP &R, const ReferenceCase &c, double jed, double gmst)
{
    Scales s{};
    const double T = (jed - 2451545.0) / 36525.0;
    double psi = 0.0, eps = 0.0;
    for (int i = 0; i < 106; ++i) {
        psi += std::fabs(R.in.lon_coef[i] + R.in.londt_coef[i] * T);
        eps += std::fabs(R.in.obl_coef[i] + R.in.obldt_coef[i] * T);
    }
    s.series_psi = psi / 1e4 / 3600.0 * DEG;
    s.series_eps = eps / 1e4 / 3600.0 * DEG;
    s.ee = psi / 1e4 / 15.0;
    s.gast = std::max(2.0 * M_PI, std::fabs(gmst) / 240.0 * DEG);
    s.gast_mid = std::max(2.0 * M_PI, std::fabs(from_bits(c.gmst_mid0)) / 240.0 * DEG);
    s.angle = std::max(1.0, std::fabs((from_bits(c.t1) - from_bits(c.t0)) * R.in.earth_omega));
    return s;
}

/* Compares a record with a frozen one and keeps the worst difference, in
 * units of the tolerance's ulp. */
class FrozenComparison : public identity_test::UlpComparison
{
  public:
    FrozenComparison() : UlpComparison(TOLERANCE_ULPS) {}

    ::testing::AssertionResult check(const RNP_OUT &got, const ReferenceRecord &want,
                                     const Scales &s, bool constant_rate)
    {
        failures.clear();
        const double eps_scale = std::fabs(from_bits(want.scalar[4])) + s.series_eps;
        const double np_scale = 1.0 + s.series_psi + s.series_eps;
        const double turn = constant_rate ? s.angle : s.gast;
        /* time_init, del_epsilon, del_psi, equ_equinox, epsilon, gast,
         * gast_MID, GAST_SEC (compared as the time of day, below), alpha2 */
        const double *field[9] = {&got.time_init,   &got.del_epsilon, &got.del_psi,
                                  &got.equ_equinox, &got.epsilon,     &got.gast,
                                  &got.gast_MID,    nullptr,          &got.alpha2};
        const char *name[9] = {"time_init", "del_epsilon", "del_psi", "equ_equinox", "epsilon",
                               "gast",      "gast_MID",    "",        "alpha2"};
        const double scale[9] = {std::fabs(from_bits(want.scalar[0])),
                                 s.series_eps,
                                 s.series_psi,
                                 s.ee,
                                 eps_scale,
                                 s.gast,
                                 s.gast_mid,
                                 0.0,
                                 2.0 * M_PI};
        for (int k = 0; k < 9; ++k)
            if (field[k])
                value(name[k], *field[k], from_bits(want.scalar[k]), scale[k], k == 5 || k == 6);
        time_of_day(got, want, s.gast);
        /* NP, nutation, precession, rotation, Rmatrix, Gmatrix, TEGM_NP, RNP */
        const double(*matrix[8])[3] = {got.NP,      got.nutation, got.precession, got.rotation,
                                       got.Rmatrix, got.Gmatrix,  got.TEGM_NP,    got.RNP};
        const char *matrix_name[8] = {"NP",      "nutation", "precession", "rotation",
                                      "Rmatrix", "Gmatrix",  "TEGM_NP",    "RNP"};
        const double matrix_scale[8] = {
            np_scale,       np_scale, 1.0, turn, s.gast_mid, 2.0 * M_PI, s.gast_mid + np_scale,
            turn + np_scale};
        for (int m = 0; m < 8; ++m)
            for (int i = 0; i < 9; ++i)
                value((std::string(matrix_name[m]) + "[" + std::to_string(i / 3) + "][" +
                       std::to_string(i % 3) + "]")
                          .c_str(),
                      matrix[m][i / 3][i % 3], from_bits(want.matrix[m][i]), matrix_scale[m],
                      false);
        if (!failures.empty())
            return ::testing::AssertionFailure() << failures;
        return ::testing::AssertionSuccess();
    }

  private:
    /* The hours, minutes and seconds of gast, as the time of day they
     * make (a rounding may carry a minute into the seconds). */
    void time_of_day(const RNP_OUT &got, const ReferenceRecord &want, double gast_scale)
    {
        const double want_sec = from_bits(want.scalar[7]);
        if (!std::isfinite(want_sec)) {
            value("GAST_SEC", got.GAST_SEC, want_sec, 1.0, false);
            return;
        }
        if (got.GAST_HR < 0 || got.GAST_HR > 23 || got.GAST_MIN < 0 || got.GAST_MIN > 59)
            failures += "\n  GAST_HR, GAST_MIN out of range: " + std::to_string(got.GAST_HR) + " " +
                        std::to_string(got.GAST_MIN);
        const double day = 86400.0;
        const double got_s = 3600.0 * got.GAST_HR + 60.0 * got.GAST_MIN + got.GAST_SEC;
        const double want_s = 3600.0 * want.gast_hr + 60.0 * want.gast_min + want_sec;
        const double d = std::fabs(got_s - want_s);
        const double ulps = std::min(d, day - d) / (ULP_OF_ONE * gast_scale * day / (2.0 * M_PI));
        worst_ulps = std::max(worst_ulps, ulps);
        if (!(ulps <= TOLERANCE_ULPS))
            failures += "\n  GAST time of day: " + std::to_string(got_s) + " s, frozen " +
                        std::to_string(want_s) + " s";
    }
};

/* A record set from a frozen case's inputs. */
RNP record_of(const ReferenceCase &c)
{
    RNP R;
    std::memset(&R, 0, sizeof R);
    S_rnp_init(&R);
    RNP_IN &in = R.in;
    for (int i = 0; i < 106; ++i) {
        in.L_coef[i] = in.M_coef[i] = in.F_coef[i] = in.D_coef[i] = in.O_coef[i] = 0;
        in.lon_coef[i] = in.obl_coef[i] = 0;
        in.londt_coef[i] = in.obldt_coef[i] = 0.0;
    }
    const ReferenceTable &t = REFERENCE_TABLES[c.table];
    for (int k = 0; k < t.count; ++k) {
        const ReferenceRow &r = t.rows[k];
        in.L_coef[r.row] = r.mult[0];
        in.M_coef[r.row] = r.mult[1];
        in.F_coef[r.row] = r.mult[2];
        in.D_coef[r.row] = r.mult[3];
        in.O_coef[r.row] = r.mult[4];
        in.lon_coef[r.row] = r.lon;
        in.obl_coef[r.row] = r.obl;
        in.londt_coef[r.row] = from_bits(r.londt);
        in.obldt_coef[r.row] = from_bits(r.obldt);
    }
    in.init_option = static_cast<RNP_Init>(c.option);
    in.earth_omega = from_bits(REFERENCE_EARTH_OMEGA);
    for (int i = 0; i < 9; ++i)
        R.out.RNP[i / 3][i % 3] = from_bits(c.rnp_left[i]);
    return R;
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

/* ---- Route against route ---------------------------------------------- */

/* Same bits, or both not a number: from a not-a-number date the outputs
 * are not-a-numbers whose sign bit depends on whether a sine and a cosine
 * were taken together (as the compiler may do) or apart, which is no
 * result of the model. */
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

/* Sets up a byte-identical copy of R0 at U0, then updates it at U1 twice:
 * as the record set up last, which sums the rows in use noted at its
 * set-up, and as a byte-identical copy of it, which finds its rows on the
 * call.  Both must give every output bit for bit. */
::testing::AssertionResult init_and_update_agree(const RNP &R0, const UTIME &U0, const UTIME &U1,
                                                 double t1)
{
    static RNP set_up; /* the record set up last */
    RNP copy;
    std::memcpy(&set_up, &R0, sizeof set_up);
    UTIME u0 = U0, u1 = U1, u1_copy = U1;
    double t0 = 0.0;
    rnp_J2000_init(&set_up, &u0, &t0);
    std::memcpy(&copy, &set_up, sizeof copy);
    double t = t1, t_copy = t1;
    np_J2000(&set_up, &u1, &t);
    np_J2000(&copy, &u1_copy, &t_copy);
    if (auto r = same_bits(set_up, copy); !r)
        return r << " after np_J2000 (rows noted at the set-up against rows found on the call)";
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
 * the update is again the one of the table as it stands.  A record other
 * than the one set up last finds its rows on every call. */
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
        RNP old_rows = R; /* the table as it was at the set-up */
        const int row = 1 + k % 105;
        R.in.O_coef[row] = 2;
        R.in.lon_coef[row] = 2062;
        R.in.londt_coef[row] = 0.2;
        R.in.obl_coef[row] = -895;
        R.in.obldt_coef[row] = 0.5;

        np_J2000(&R, &U1, &t);
        np_J2000(&old_rows, &U1, &t);
        ASSERT_TRUE(same_bits(R, old_rows)) << "case " << k;

        /* Set up again: the new term is summed, as a copy finds it. */
        RNP again = R;
        rnp_J2000_init(&again, &U0, &t0);
        RNP copy = again;
        np_J2000(&again, &U1, &t);
        np_J2000(&copy, &U1, &t);
        ASSERT_TRUE(same_bits(again, copy)) << "case " << k;
        EXPECT_NE(again.out.del_psi, old_rows.out.del_psi) << "case " << k;

        /* R itself is no longer the record set up last: its update sums
         * its table as it stands, as the one set up with it does. */
        np_J2000(&R, &U1, &t);
        ASSERT_TRUE(same_double(R.out.del_psi, again.out.del_psi)) << "case " << k;
        ASSERT_TRUE(same_double(R.out.del_epsilon, again.out.del_epsilon)) << "case " << k;
        ASSERT_TRUE(same_matrix(R.out.NP, again.out.NP)) << "case " << k;
    }
}

/* Every frozen case: set up, then updated, each record against the frozen
 * one.  The worst difference is printed, in units of the tolerance. */
TEST(EarthOrientationIdentity, FrozenStraightforwardEvaluation)
{
    FrozenComparison compare;
    int index = 0;
    for (const ReferenceCase &c : REFERENCE_CASES) {
        RNP R = record_of(c);
        const bool constant_rate = c.option == Identity_RNP || c.option == Identity_NP;
        UTIME U0 = time_at(from_bits(c.jed0), from_bits(c.gmst0), from_bits(c.gmst_mid0),
                           from_bits(c.del_day0), from_bits(c.ratio0));
        UTIME U1 = time_at(from_bits(c.jed1), from_bits(c.gmst1), 0.0, 0.0, 0.0);
        double t0 = from_bits(c.t0), t1 = from_bits(c.t1);
        const Scales s0 = scales_of(R, c, from_bits(c.jed0), from_bits(c.gmst0));
        const Scales s1 = scales_of(R, c, from_bits(c.jed1), from_bits(c.gmst1));
        rnp_J2000_init(&R, &U0, &t0);
        EXPECT_TRUE(compare.check(R.out, c.init, s0, constant_rate))
            << "case " << index << " (table " << c.table << ", option " << c.option << ", jed "
            << from_bits(c.jed0) << ") after rnp_J2000_init";
        np_J2000(&R, &U1, &t1);
        EXPECT_TRUE(compare.check(R.out, c.update, s1, constant_rate))
            << "case " << index << " (table " << c.table << ", option " << c.option << ", jed "
            << from_bits(c.jed1) << ") after np_J2000";
        ++index;
    }
    std::printf("worst difference from the frozen values: %.3g ulp (tolerance %g)\n",
                compare.worst_ulps, TOLERANCE_ULPS);
}
