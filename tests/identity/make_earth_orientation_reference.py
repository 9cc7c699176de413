#!/usr/bin/env python3
"""Writes earth_orientation_reference.h: the Earth-orientation record
(rnp_J2000_init, then np_J2000 at a second moment) for the inputs of
earth_orientation_identity_test.cpp, evaluated straightforwardly from the
plug-in's model, frozen as the values' bits.

The model (docs/plugin.md, rnp.h):
  T = (jed - 2451545) / 36525, Julian centuries of TDT from J2000.
  Precession, IAU 1976 (Lieske et al. 1977):
    zeta  = 2306.2181" T + 0.30188" T^2 + 0.017998" T^3
    z     = 2306.2181" T + 1.09468" T^2 + 0.018203" T^3
    theta = 2004.3109" T - 0.42665" T^2 - 0.041833" T^3
    P = R3(-z) R2(theta) R3(-zeta).
  Nutation, IAU 1980 (Seidelmann 1982): the fundamental arguments l, l',
  F, D, Omega (polynomials in T, degrees, not reduced); each row i of the
  record's tables gives the argument a_i = sum of its five multipliers
  times the arguments, and adds (A_i + A'_i T) sin a_i to dpsi and
  (B_i + B'_i T) cos a_i to deps (0.0001"); every one of the 106 rows is
  summed, in order, from +0.
  Mean obliquity (IAU 1980): 84381.448" - 46.8150" T - 0.00059" T^2
    + 0.001813" T^3; true obliquity eps = eps_bar + deps;
    N = R1(-eps) R3(-dpsi) R1(eps_bar).
  Equation of the equinoxes dpsi cos(eps), in seconds of time (15" a
  second); apparent sidereal angle of a mean sidereal time S (seconds,
  unreduced): (S + ee) / 240 degrees, reduced to [0, 2 pi); its hours,
  minutes and seconds.  RNP = R3(gast) N P; at set-up also R3(gast at 0h)
  N P and R3(alpha2), alpha2 = 2 pi del_day ratio.  The constant-rate
  options: every matrix the identity (Identity_RNP) or NP the RNP left in
  the record (Identity_NP), and at the update
  RNP = R3((t - t_init) omega_earth) NP.
  Degrees become radians with the model's factor 0.01745329 (not pi/180).

Written from these descriptions: the rotations are composed as products of
elementary rotations (not expanded), the reduction to one turn by fmod.
Arithmetic is Python's, IEEE doubles rounded to nearest; sines and cosines
are taken in 128-bit arithmetic (mpmath) and rounded to the nearest double,
so that the values here are the same on every machine, whatever its libm.
The plug-in's own sines and cosines, and its order of operations where it
differs, are what the test's tolerances absorb.

The inputs come from splitmix64 (reference_inputs.py) and are written into
the header with the values.

Run from this folder:  python3 make_earth_orientation_reference.py > earth_orientation_reference.h
       check against ERFA:  python3 make_earth_orientation_reference.py --check-erfa
"""
import math
import struct
import sys

import mpmath

from reference_inputs import SplitMix64

ROWS = 106
DEG = 0.01745329  # the model's degree
J2000 = 2451545.0
CENTURY = 36525.0
EARTH_OMEGA = 7.292115146706388e-5  # rad/s, the record's default
PI = 3.141592653589793
TWO_PI = 6.283185307179586

mpmath.mp.prec = 128


# ---- Sines and cosines, the same on every machine ----------------------

def sin(x):
    if x == 0.0 or math.isnan(x):
        return x  # sin(+-0) = +-0
    if math.isinf(x):
        return math.nan
    return float(mpmath.sin(mpmath.mpf(x)))


def cos(x):
    if math.isnan(x):
        return x
    if math.isinf(x):
        return math.nan
    return float(mpmath.cos(mpmath.mpf(x)))


# ---- Rotations --------------------------------------------------------

def R1(a):
    c, s = cos(a), sin(a)
    return [[1.0, 0.0, 0.0], [0.0, c, s], [0.0, -s, c]]


def R2(a):
    c, s = cos(a), sin(a)
    return [[c, 0.0, -s], [0.0, 1.0, 0.0], [s, 0.0, c]]


def R3(a):
    c, s = cos(a), sin(a)
    return [[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]]


def product(A, B):
    return [[A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j] for j in range(3)]
            for i in range(3)]


def identity():
    return [[1.0 if i == j else 0.0 for j in range(3)] for i in range(3)]


# ---- The model --------------------------------------------------------

def arcsec(x, deg):
    return x / 3600.0 * deg


def precession(T, deg=DEG):
    """IAU 1976: R3(-z) R2(theta) R3(-zeta)."""
    zeta = arcsec(2306.2181 * T + 0.30188 * T * T + 0.017998 * T * T * T, deg)
    z = arcsec(2306.2181 * T + 1.09468 * T * T + 0.018203 * T * T * T, deg)
    theta = arcsec(2004.3109 * T - 0.42665 * T * T - 0.041833 * T * T * T, deg)
    return product(R3(-z), product(R2(theta), R3(-zeta)))


# The IAU 1980 fundamental arguments, degrees: the published arcsecond
# polynomials (l = 485866.733" + (1325 r + 715922.633") T + 31.310" T^2
# + 0.064" T^3, ...), as the record's model holds them to 16 digits.
ARGUMENTS = (
    (134.9629813888889, 477198.8673980555, 0.008697222222222223, 1.777777777777778e-5),  # l
    (357.5277233333333, 35999.05034, -0.00016027777777777777, -3.333333333333333e-6),  # l'
    (93.27191027777778, 483202.0175380555, -0.0036825, 3.055555555555555e-6),  # F
    (297.8503630555556, 445267.11148, -0.001914166666666667, 5.277777777777778e-6),  # D
    (125.0445222222222, -1934.136260833333, 0.00207083333333333, 2.222222222222222e-6),  # Omega
)
PUBLISHED_ARGUMENTS = (  # arcseconds; the rate with its whole revolutions
    (485866.733, 1325 * 1296000 + 715922.633, 31.310, 0.064),
    (1287099.804, 99 * 1296000 + 1292581.224, -0.577, -0.012),
    (335778.877, 1342 * 1296000 + 295263.137, -13.257, 0.011),
    (1072261.307, 1236 * 1296000 + 1105601.328, -6.891, 0.019),
    (450160.280, -5 * 1296000 - 482890.539, 7.455, 0.008),
)
MEAN_OBLIQUITY = (23.43929111111111, -0.01300416666666667, -1.6388888889e-7, 5.0361111111e-7)
PUBLISHED_OBLIQUITY = (84381.448, -46.8150, -0.00059, 0.001813)


def polynomial(c, T):
    return c[0] + c[1] * T + c[2] * (T * T) + c[3] * (T * T * T)


def check_constants():
    for held, published in zip(ARGUMENTS + (MEAN_OBLIQUITY,),
                               PUBLISHED_ARGUMENTS + (PUBLISHED_OBLIQUITY,)):
        for h, p in zip(held, published):
            assert abs(h - p / 3600.0) <= 1e-13 * max(1.0, abs(h)), (h, p)


def mean_obliquity(T, deg=DEG):
    return polynomial(MEAN_OBLIQUITY, T) * deg


def nutation_sums(table, T, deg=DEG):
    """All 106 rows, in order: sum of (A + A'T) sin a, of (B + B'T) cos a."""
    args = [polynomial(c, T) for c in ARGUMENTS]
    s_psi = s_eps = 0.0
    for mult, A, B, Adot, Bdot in table:
        a = mult[0] * args[0]
        for k in range(1, 5):
            a += mult[k] * args[k]
        a *= deg
        s_psi += sin(a) * (A + Adot * T)
        s_eps += cos(a) * (B + Bdot * T)
    return s_psi, s_eps


def sidereal_angle(S, ee, deg=DEG):
    """(S + ee) / 240 degrees, reduced to [0, 2 pi)."""
    a = (S + ee) / 240.0 * deg
    if not math.isfinite(a):
        return math.nan
    r = math.fmod(a, TWO_PI)
    return r + TWO_PI if r < 0.0 else r


def hms(gast):
    """Hours, minutes and seconds of an angle (NaN: none)."""
    if not math.isfinite(gast):
        return -2**31, -2**31, math.nan
    h = gast / PI * 12.0
    H = int(h)
    m = (h - H) * 60.0
    M = int(m)
    return H, M, (m - M) * 60.0


def full_model(rec, table, jed, gmst):
    T = (jed - J2000) / CENTURY
    rec["precession"] = precession(T)
    s_psi, s_eps = nutation_sums(table, T)
    eps_bar = mean_obliquity(T)
    rec["del_psi"] = arcsec(s_psi / 10000.0, DEG)
    rec["del_epsilon"] = arcsec(s_eps / 10000.0, DEG)
    rec["epsilon"] = eps_bar + rec["del_epsilon"]
    rec["equ_equinox"] = s_psi / 10000.0 * cos(rec["epsilon"]) / 15.0
    rec["nutation"] = product(R1(-rec["epsilon"]), product(R3(-rec["del_psi"]), R1(eps_bar)))
    rec["NP"] = product(rec["nutation"], rec["precession"])
    rec["gast"] = sidereal_angle(gmst, rec["equ_equinox"])
    rec["GAST_HR"], rec["GAST_MIN"], rec["GAST_SEC"] = hms(rec["gast"])
    rec["rotation"] = R3(rec["gast"])
    rec["RNP"] = product(rec["rotation"], rec["NP"])


def set_up(case, table):
    """rnp_J2000_init at (jed0, gmst0, gmst_mid0, del_day0, ratio0), t0."""
    rec = empty_record()
    rec["RNP"] = [row[:] for row in case["rnp_left"]]
    if case["option"] in (1, 2):
        for m in ("precession", "nutation", "rotation"):
            rec[m] = identity()
        rec["NP"] = identity() if case["option"] == 1 else [row[:] for row in rec["RNP"]]
        if case["option"] == 1:
            rec["RNP"] = identity()
        rec["time_init"] = case["t0"]
        return rec
    full_model(rec, table, case["jed0"], case["gmst0"])
    rec["gast_MID"] = sidereal_angle(case["gmst_mid0"], rec["equ_equinox"])
    rec["Rmatrix"] = R3(rec["gast_MID"])
    rec["TEGM_NP"] = product(rec["Rmatrix"], rec["NP"])
    rec["alpha2"] = 2.0 * case["del_day0"] * case["ratio0"] * PI
    rec["Gmatrix"] = R3(rec["alpha2"])
    return rec


def update(case, table, init):
    """np_J2000 at (jed1, gmst1), time t1, after set_up."""
    rec = {k: (v if not isinstance(v, list) else [row[:] for row in v]) for k, v in init.items()}
    if case["option"] in (1, 2):
        rec["rotation"] = R3((case["t1"] - rec["time_init"]) * EARTH_OMEGA)
        rec["RNP"] = product(rec["rotation"], rec["NP"])
        return rec
    full_model(rec, table, case["jed1"], case["gmst1"])
    return rec


SCALARS = ("time_init", "del_epsilon", "del_psi", "equ_equinox", "epsilon", "gast", "gast_MID",
           "GAST_SEC", "alpha2")
MATRICES = ("NP", "nutation", "precession", "rotation", "Rmatrix", "Gmatrix", "TEGM_NP", "RNP")


def empty_record():
    rec = {k: 0.0 for k in SCALARS}
    rec["GAST_HR"] = rec["GAST_MIN"] = 0
    for m in MATRICES:
        rec[m] = [[0.0] * 3 for _ in range(3)]
    return rec


# ---- The inputs -------------------------------------------------------

def default_table():
    t = [((0, 0, 0, 0, 0), 0, 0, 0.0, 0.0) for _ in range(ROWS)]
    t[0] = ((0, 0, 0, 0, 1), -171996, 92025, -174.2, 8.9)  # the record's default
    return t


def full_table(rng):
    """Every row written, of the IAU 1980 series' sizes."""
    def mult():
        return int(rng.next_u64() % 5) - 2

    def amp():
        return int(rng.next_u64() % 2001) - 1000
    return [((mult(), mult(), mult(), mult(), int(rng.next_u64() % 2) * 2 - 1), amp(), amp(),
             0.1 * amp(), 0.1 * amp()) for _ in range(ROWS)]


def scribbled_table(rng, kinds):
    """The default and rows 1 to 105 written here and there: whole terms,
    a multiplier alone, -0 rates (still a zero row), a tiny rate, a rate
    not a number, an amplitude alone, a row cleared again."""
    t = default_table()
    for kind in kinds:
        i = 1 + int(rng.next_u64() % 105)
        m, A, B, Ad, Bd = t[i]
        m = list(m)
        if kind == "term":
            m = [int(rng.next_u64() % 9) - 4 for _ in range(5)]
            A, B = int(rng.next_u64() % 400001) - 200000, int(rng.next_u64() % 400001) - 200000
            Ad, Bd = rng.between(-200.0, 200.0), rng.between(-200.0, 200.0)
        elif kind == "multiplier":
            m[int(rng.next_u64() % 5)] = (int(rng.next_u64() % 9) - 4) | 1
        elif kind == "negative zero":
            Ad, Bd = -0.0, -0.0
        elif kind == "tiny":
            Bd = math.ldexp(1.0, -1070)
        elif kind == "not a number":
            Ad = math.nan
        elif kind == "amplitude":
            A = int(rng.next_u64() % 400001) - 200000
        elif kind == "cleared":
            m, A, B, Ad, Bd = [0] * 5, 0, 0, 0.0, 0.0
        t[i] = (tuple(m), A, B, Ad, Bd)
    return t


def near_date(rng):
    return rng.between(2415020.5, 2488069.5)  # 1900 - 2100


def far_date(rng):
    return rng.between(J2000 - 3652500.0, J2000 + 3652500.0)  # +-100 centuries


def make_cases():
    rng = SplitMix64(1980)
    tables = [default_table(), [((0, 0, 0, 0, 0), 0, 0, 0.0, 0.0)] * ROWS]
    tables += [full_table(rng) for _ in range(4)]
    for kinds in (("term", "term", "multiplier"), ("negative zero", "term"),
                  ("tiny", "amplitude"), ("not a number", "term"), ("term", "cleared"),
                  ("multiplier", "negative zero", "tiny")):
        tables.append(scribbled_table(rng, kinds))

    cases = []

    def add(table, option, jed0, jed1=None):
        c = {
            "table": table, "option": option, "jed0": jed0,
            "gmst0": rng.between(-5e7, 5e7), "gmst_mid0": rng.between(-5e7, 5e7),
            "del_day0": rng.between(-0.5, 0.5), "ratio0": 1.002737909350795, "t0": 0.0,
            "jed1": jed0 + 0.37 if jed1 is None else jed1, "gmst1": rng.between(-5e7, 5e7),
            "t1": rng.between(-1e6, 1e6),
            "rnp_left": [[rng.between(-1.0, 1.0) for _ in range(3)] for _ in range(3)],
        }
        cases.append(c)

    for _ in range(30):
        add(0, 0, near_date(rng))
    for _ in range(20):
        add(0, 0, far_date(rng), far_date(rng))
    # T = +0, just either side of it, the epochs of 1900 and 2100, dates
    # far back, and dates whose arguments are not finite.
    for jed in (J2000, 2451544.999999, 2451545.000001, 2415020.5, 2488069.5, 0.0, -1e6,
                1e110, 1e200, -1e200, math.inf, -math.inf, math.nan):
        add(0, 0, jed, jed)
    for jed in (J2000, 2451544.5, 2451545.5, near_date(rng), far_date(rng), 1e200, math.nan):
        add(1, 0, jed, jed)  # every row zero
    for t in range(2, 6):
        for _ in range(5):
            add(t, 0, far_date(rng) if rng.unit() < 0.5 else near_date(rng))
    for t in range(6, len(tables)):
        for _ in range(3):
            add(t, 0, near_date(rng), far_date(rng))
    for option in (1, 2):
        for _ in range(5):
            add(int(rng.next_u64() % len(tables)), option, near_date(rng))
    for option in (3, -1):  # out of range: the full model
        for _ in range(2):
            add(0, option, near_date(rng))
    return tables, cases


# ---- Output -----------------------------------------------------------

def bits(x):
    return "0x%016xu" % struct.unpack("<Q", struct.pack("<d", x))[0]


def write_record(rec):
    scalars = ", ".join(bits(rec[k]) for k in SCALARS)
    mats = ", ".join("{%s}" % ", ".join(bits(x) for row in rec[m] for x in row) for m in MATRICES)
    return "{{%s}, %d, %d, {%s}}" % (scalars, rec["GAST_HR"], rec["GAST_MIN"], mats)


def write_table(t):
    rows = []
    for i, (m, A, B, Ad, Bd) in enumerate(t):
        if any(m) or A or B or bits(Ad) != bits(0.0) or bits(Bd) != bits(0.0):
            rows.append("{%d, {%s}, %d, %d, %s, %s}" % (i, ", ".join(map(str, m)), A, B,
                                                        bits(Ad), bits(Bd)))
    return "{%d, {\n        %s}}" % (len(rows), ",\n        ".join(rows) if rows else "{}")


def main():
    check_constants()
    tables, cases = make_cases()
    out = []
    w = out.append
    w("/* earth_orientation_reference.h - written by make_earth_orientation_reference.py;")
    w(" * do not edit. */")
    w("// clang-format off")
    w("#ifndef VENDRA_TEST_EARTH_ORIENTATION_REFERENCE_H")
    w("#define VENDRA_TEST_EARTH_ORIENTATION_REFERENCE_H")
    w("")
    w("#include <cstdint>")
    w("")
    w("/* A row of a nutation table: the multipliers of l, l', F, D, Omega, the")
    w(" * amplitudes in longitude and obliquity and their rates (bits). */")
    w("struct ReferenceRow {")
    w("    int row;")
    w("    int mult[5];")
    w("    int lon, obl;")
    w("    std::uint64_t londt, obldt;")
    w("};")
    w("")
    w("/* A table: the rows not all zero; every other row is zero. */")
    w("struct ReferenceTable {")
    w("    int count;")
    w("    ReferenceRow rows[%d];" % ROWS)
    w("};")
    w("")
    w("/* The record's outputs (doubles as bits): %s;" % ", ".join(SCALARS))
    w(" * GAST_HR, GAST_MIN; the matrices %s, by rows. */" % ", ".join(MATRICES))
    w("struct ReferenceRecord {")
    w("    std::uint64_t scalar[%d];" % len(SCALARS))
    w("    int gast_hr, gast_min;")
    w("    std::uint64_t matrix[%d][9];" % len(MATRICES))
    w("};")
    w("")
    w("/* The set-up at (jed0, gmst0, gmst_mid0, del_day0, ratio0) and elapsed")
    w(" * time t0, with rnp_left in out.RNP before it; then the update at")
    w(" * (jed1, gmst1), elapsed time t1.  Doubles as bits. */")
    w("struct ReferenceCase {")
    w("    int table, option;")
    w("    std::uint64_t jed0, gmst0, gmst_mid0, del_day0, ratio0, t0, jed1, gmst1, t1;")
    w("    std::uint64_t rnp_left[9];")
    w("    ReferenceRecord init, update;")
    w("};")
    w("")
    w("constexpr std::uint64_t REFERENCE_EARTH_OMEGA = %s;" % bits(EARTH_OMEGA))
    w("")
    w("const ReferenceTable REFERENCE_TABLES[%d] = {" % len(tables))
    for t in tables:
        w("    %s," % write_table(t))
    w("};")
    w("")
    w("const ReferenceCase REFERENCE_CASES[%d] = {" % len(cases))
    for c in cases:
        table = tables[c["table"]]
        init = set_up(c, table)
        upd = update(c, table, init)
        inputs = ", ".join(bits(c[k]) for k in ("jed0", "gmst0", "gmst_mid0", "del_day0",
                                                "ratio0", "t0", "jed1", "gmst1", "t1"))
        left = ", ".join(bits(x) for row in c["rnp_left"] for x in row)
        w("    {%d, %d, %s,\n     {%s},\n     %s,\n     %s}," % (
            c["table"], c["option"], inputs, left, write_record(init), write_record(upd)))
    w("};")
    w("")
    w("#endif")
    print("\n".join(out))


if __name__ == "__main__":
    if sys.argv[1:] == ["--check-erfa"]:
        import check_earth_orientation_reference
        check_earth_orientation_reference.main()
    else:
        main()
