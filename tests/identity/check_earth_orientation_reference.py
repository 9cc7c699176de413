#!/usr/bin/env python3
"""Checks the values make_earth_orientation_reference.py freezes (the
header is its output, which the test earth_orientation_reference_is_generated
checks) against ERFA (pyerfa, Debian's python3-erfa), where ERFA has the
same model:

  - the script's precession and mean obliquity with pi/180 for the degree:
    eraPmat76 within 8e-16, eraObl80 within 4e-16 and what the held
    coefficients' rounding to 11 digits gives (up to 2e-14 rad at 100
    centuries);
  - every frozen precession matrix: ERFA's IAU 1976 angles (eraPrec76)
    scaled by the model's degree factor 0.01745329 / (pi/180), made into
    R3(-z) R2(theta) R3(-zeta) by eraRz and eraRy, within 8e-16;
  - every frozen nutation matrix: eraNumat of the frozen mean obliquity,
    dpsi and deps, within 8e-16;
  - the frozen one-term nutation of the default table: eraNut80 within the
    105 terms the table leaves out (2.24" in longitude, 0.87" in obliquity)
    and what the degree factor does to the term kept; the equation of the
    equinoxes eraEqeq94 within that and its 1994 terms (0.0027");
  - every frozen NP, RNP, TEGM_NP and Gmatrix: eraRxr and eraRz of the
    frozen angles and matrices within 8e-16, and the frozen sidereal angles
    eraAnp of (S + ee) / 240 degrees within 4 ulp of the unreduced angle;
  - the constant-rate options: eraRz of (t - t_init) omega.

Run from this folder:  python3 make_earth_orientation_reference.py --check-erfa
"""
import math
import sys

import erfa
import numpy

import make_earth_orientation_reference as m

ARCSEC = math.pi / 180.0 / 3600.0
K = m.DEG / (math.pi / 180.0)  # the model's degree against pi/180
OMITTED_PSI = 2.3 * ARCSEC  # 2.24", rounded up
OMITTED_EPS = 0.9 * ARCSEC  # 0.87", rounded up
COMPLEMENTARY_EE = 0.0027 * ARCSEC  # 0.00264" sin Omega + 0.000063" sin 2 Omega

failures = []
worst = {}


def expect(what, got, want, tol):
    d = float(numpy.max(numpy.abs(numpy.asarray(got, dtype=float) -
                                  numpy.asarray(want, dtype=float))))
    worst[what] = max(worst.get(what, 0.0), d / tol)
    if not d <= tol:
        failures.append("%s: off by %.3g, tolerance %.3g" % (what, d, tol))


def finite(*values):
    return all(numpy.all(numpy.isfinite(numpy.asarray(v, dtype=float))) for v in values)


def check_record(case, rec, jed, gmst, table, at_set_up):
    T = (jed - m.J2000) / m.CENTURY
    if case["option"] in (1, 2):
        angle = 0.0 if at_set_up else (case["t1"] - case["t0"]) * m.EARTH_OMEGA
        expect("constant-rate rotation", rec["rotation"], erfa.rz(angle, erfa.ir()), 4e-16)
        expect("constant-rate RNP", rec["RNP"], erfa.rxr(rec["rotation"], rec["NP"]), 8e-16)
        return
    if not finite(rec["precession"], rec["nutation"], rec["gast"]):
        return
    # Precession: ERFA's angles, scaled by the degree factor.
    zeta, z, theta = erfa.prec76(m.J2000, 0.0, m.J2000, jed - m.J2000)
    P = erfa.rz(-z * K, erfa.ry(theta * K, erfa.rz(-zeta * K, erfa.ir())))
    expect("precession against eraPrec76", rec["precession"], P, 8e-16)
    # Nutation matrix of the frozen angles.
    eps_bar = m.mean_obliquity(T)
    expect("mean obliquity plus deps", rec["epsilon"], eps_bar + rec["del_epsilon"], 1e-16)
    N = erfa.numat(eps_bar, rec["del_psi"], rec["del_epsilon"])
    expect("nutation against eraNumat", rec["nutation"], N, 8e-16)
    expect("NP against eraRxr", rec["NP"], erfa.rxr(rec["nutation"], rec["precession"]), 8e-16)
    # The sidereal angle and the rotations made of it.
    unreduced = (gmst + rec["equ_equinox"]) / 240.0 * m.DEG
    d = abs(rec["gast"] - erfa.anp(unreduced))
    d = min(d, abs(d - 2.0 * math.pi))
    expect("gast against eraAnp", d, 0.0, 4.0 * 2.0**-52 * max(2.0 * math.pi, abs(unreduced)))
    expect("RNP against eraRz", rec["RNP"], erfa.rz(rec["gast"], rec["NP"]), 8e-16)
    if at_set_up:
        expect("TEGM_NP against eraRz", rec["TEGM_NP"], erfa.rz(rec["gast_MID"], rec["NP"]),
               8e-16)
        expect("Gmatrix against eraRz", rec["Gmatrix"], erfa.rz(rec["alpha2"], erfa.ir()), 4e-16)
    # The one-term nutation against the IAU 1980 series.
    if table == m.default_table() and abs(T) <= 100.0:
        dpsi, deps = erfa.nut80(m.J2000, jed - m.J2000)
        omega = abs(m.polynomial(m.ARGUMENTS[4], T)) * math.pi / 180.0
        kept = (171996 + 174.2 * abs(T)) * 1e-4 * ARCSEC
        shift = kept * (1.0 - K) * (1.0 + omega)  # degree factor: amplitude, argument
        expect("dpsi against eraNut80", rec["del_psi"], dpsi, OMITTED_PSI + shift)
        expect("deps against eraNut80", rec["del_epsilon"], deps,
               OMITTED_EPS + (92025 + 8.9 * abs(T)) * 1e-4 * ARCSEC * (1.0 - K) * (1.0 + omega))
        ee = erfa.eqeq94(m.J2000, jed - m.J2000) / (2.0 * math.pi) * 86400.0
        expect("equation of the equinoxes against eraEqeq94 (s)", rec["equ_equinox"], ee,
               (OMITTED_PSI + shift + COMPLEMENTARY_EE) / (2.0 * math.pi) * 86400.0)


def main():
    m.check_constants()
    # The model's formulas with pi/180 for the degree: ERFA's, to rounding.
    for k in range(-40, 41):
        T = 2.5 * k + 0.123
        jed = m.J2000 + T * m.CENTURY
        expect("precession (pi/180) against eraPmat76",
               m.precession(T, math.pi / 180.0), erfa.pmat76(m.J2000, T * m.CENTURY), 8e-16)
        # The held coefficients are the published ones to 11 digits.
        held = sum(abs(h - p / 3600.0) * abs(T)**k
                   for k, (h, p) in enumerate(zip(m.MEAN_OBLIQUITY, m.PUBLISHED_OBLIQUITY)))
        expect("mean obliquity (pi/180) against eraObl80",
               m.mean_obliquity(T, math.pi / 180.0), erfa.obl80(m.J2000, jed - m.J2000),
               4e-16 + held * math.pi / 180.0)
    tables, cases = m.make_cases()
    for c in cases:
        table = tables[c["table"]]
        init = m.set_up(c, table)
        check_record(c, init, c["jed0"], c["gmst0"], table, True)
        check_record(c, m.update(c, table, init), c["jed1"], c["gmst1"], table, False)
    for what in sorted(worst):
        print("%-55s worst %.3g of its tolerance" % (what, worst[what]))
    if failures:
        print("\n".join(failures[:40]), file=sys.stderr)
        print("%d values disagree with ERFA" % len(failures), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
