#!/usr/bin/env python3
"""Writes orbit_propagation_reference.h: two-body (Kepler) propagation of
orbital elements, runs of steps on orbits of every class, for the inputs of
orbit_propagation_identity_test.cpp, evaluated from the model, frozen as
the values' bits.

The model (docs/plugin.md; Vallado, Fundamentals of Astrodynamics and
Applications, KepEqtnE, KepEqtnH, KepEqtnP and COE2RV), for a step dt:
  M <- M + n dt (the record's mean anomaly, a double, never reduced);
  circular (e < 1e-15): nu = M, the anomaly M itself;
  elliptic (e < 1 - 1e-15): E - e sin E = M, cos nu = (cos E - e) / (1 - e cos E),
    sin nu = sqrt(1 - e^2) sin E / (1 - e cos E);
  hyperbolic (e > 1 + 1e-15): e sinh H - H = M, cos nu = (cosh H - e) / (1 - e cosh H),
    sin nu = -sqrt(e^2 - 1) sinh H / (1 - e cosh H);
  parabolic: Barker's equation B + B^3 / 3 = M, B = tan(nu / 2);
  the true anomaly in [0, 2 pi) (a circular orbit's is M, unreduced);
  r = p / (1 + e cos nu), and with the argument of latitude u = omega + nu
  (Bate, Mueller and White 2.6; Vallado 2.6):
    position r (cos O cos u - sin O sin u cos i, sin O cos u + cos O sin u cos i, sin u sin i),
    velocity -sqrt(mu / p) (cos O (sin u + e sin w) + sin O (cos u + e cos w) cos i,
                            sin O (sin u + e sin w) - cos O (cos u + e cos w) cos i,
                            -(cos u + e cos w) sin i);
  an equatorial orbit (i < 1e-15 or i > pi - 1e-15) has its node on the x
  axis (O = 0, i = 0 or pi), a circular one its periapsis on the node (w = 0).

Written from these descriptions, in 128-bit arithmetic (mpmath): Kepler's
and Barker's equations solved to that precision, the state formed through
the argument of latitude (the plug-in rotates the perifocal state by a
matrix), and each value rounded once to the nearest double; so the values
here are the same on every machine, whatever its libm.  Only the mean
anomaly is the double sum, as the record keeps it.  A value that is not a
number in the model (an angle not finite where the orbit uses it) is not a
number here, component by component.

Kept out, to the test's bit-for-bit comparison of the plug-in's two routes:
eccentricities within 1e-6 of 1 other than 1 itself (whose state the
formulas above give only to a few digits in double precision) and not a
number.  With each state the script writes its condition,
max(1, |anomaly|) (1 + |e cos nu|) / |1 + e cos nu|: how much a double
evaluation of the formulas above magnifies a rounding of the anomaly or of
1 + e cos nu; and the condition times the distance and the speed.

The inputs come from splitmix64 (reference_inputs.py) and are written into
the header with the values.

Run from this folder:  python3 make_orbit_propagation_reference.py > orbit_propagation_reference.h
       check by the integrals:  python3 make_orbit_propagation_reference.py --check
"""
import math
import struct
import sys

import mpmath
from mpmath import mpf

from reference_inputs import SplitMix64

mpmath.mp.prec = 128

MU = 3.986012e14
TOLERANCE = 1e-15  # the orbit classes' tolerance
PI = 3.141592653589793  # the record's pi
NAN = mpf("nan")


def mp_sin(x):
    return mpmath.sin(x) if mpmath.isfinite(x) else NAN


def mp_cos(x):
    return mpmath.cos(x) if mpmath.isfinite(x) else NAN


def solve(f, df, x0):
    """Newton's method in 128-bit arithmetic from x0, to full precision."""
    x = mpf(x0)
    for _ in range(200):
        step = f(x) / df(x)
        x -= step
        if abs(step) <= abs(x) * mpf(2)**-120 + mpf(2)**-400:
            return x
    raise ValueError("no convergence from %r" % x0)


def anomalies(e, M):
    """The anomaly (E, H, B or nu), sin nu, cos nu of mean anomaly M."""
    Mm = mpf(M)
    if e < TOLERANCE:
        return Mm, mpmath.sin(Mm), mpmath.cos(Mm)
    em = mpf(e)
    if e < 1.0 - TOLERANCE:
        E = solve(lambda x: x - em * mpmath.sin(x) - Mm, lambda x: 1 - em * mpmath.cos(x), M)
        d = 1 - em * mpmath.cos(E)
        return E, mpmath.sqrt(1 - em * em) * mpmath.sin(E) / d, (mpmath.cos(E) - em) / d
    if e > 1.0 + TOLERANCE:
        H = solve(lambda x: em * mpmath.sinh(x) - x - Mm, lambda x: em * mpmath.cosh(x) - 1,
                  mpmath.asinh(Mm / em))
        d = 1 - em * mpmath.cosh(H)
        return H, -mpmath.sqrt(em * em - 1) * mpmath.sinh(H) / d, (mpmath.cosh(H) - em) / d
    B = solve(lambda x: x + x**3 / 3 - Mm, lambda x: 1 + x * x, mpmath.cbrt(3 * abs(Mm)) *
              (1 if M >= 0 else -1))
    return B, 2 * B / (1 + B * B), (1 - B * B) / (1 + B * B)


def state(orbit, M):
    """Position, velocity, the record's anomalies, and the condition."""
    e = orbit["e"]
    anom, s, c = anomalies(e, M)
    if e < TOLERANCE:
        nu = mpf(M)
    else:
        nu = mpmath.atan2(s, c)
        if nu < 0:
            nu += 2 * mpmath.pi
    i = orbit["incl"]
    if i < TOLERANCE or i > PI - TOLERANCE:  # equatorial
        O, ci, si = mpf(0), mpf(1 if i < TOLERANCE else -1), mpf(0)
    else:
        O, ci, si = (mpf(orbit["node"]) if math.isfinite(orbit["node"]) else NAN,
                     mp_cos(mpf(i)) if math.isfinite(i) else NAN,
                     mp_sin(mpf(i)) if math.isfinite(i) else NAN)
    if e < TOLERANCE:
        w = mpf(0)
    else:
        w = mpf(orbit["peri"]) if math.isfinite(orbit["peri"]) else NAN
    em, p = mpf(e), mpf(orbit["p"])
    u = w + mpmath.atan2(s, c) if e >= TOLERANCE else w + mpf(M)
    cO, sO, cu, su, cw, sw = mp_cos(O), mp_sin(O), mp_cos(u), mp_sin(u), mp_cos(w), mp_sin(w)
    r = p / (1 + em * c)
    pos = (r * (cO * cu - sO * su * ci), r * (sO * cu + cO * su * ci), r * su * si)
    k = -mpmath.sqrt(mpf(MU) / p)
    a, b = su + em * sw, cu + em * cw
    vel = (k * (cO * a + sO * b * ci), k * (sO * a - cO * b * ci), -k * b * si)
    condition = max(1.0, abs(float(anom))) * float((1 + abs(em * c)) / abs(1 + em * c))
    speed = -k * mpmath.sqrt(1 + 2 * em * c + em * em)
    return pos, vel, (anom, s, c, nu), (condition, condition * float(r), condition * float(speed))


def to_double(x):
    return math.nan if mpmath.isnan(x) else float(x)


# ---- The inputs -------------------------------------------------------

def angle(rng):
    """Mostly ordinary, with zeros of both signs, the equatorial limits,
    infinities, not-a-numbers and huge values mixed in."""
    k = rng.next_u64() % 16
    u = rng.unit()
    if k == 0:
        return 0.0
    if k == 1:
        return -0.0
    if k == 2:
        return math.nan
    if k == 3:
        return math.inf if u < 0.5 else -math.inf
    if k == 4:
        return TOLERANCE * 2.0 * u
    if k == 5:
        return PI - TOLERANCE * 2.0 * u
    if k == 6:
        return PI
    if k == 7:
        return math.ldexp(-4.0 * PI + 12.0 * PI * u, 60)
    return -4.0 * PI + 12.0 * PI * u


def eccentricity(rng):
    k = rng.next_u64() % 10
    u = rng.unit()
    if k == 0:
        return 0.0
    if k == 1:
        return -0.0
    if k == 2:
        return TOLERANCE * 0.99 * u
    if k == 3:
        return 1.0
    if k == 4:
        return 1.001 + 4.0 * u
    if k == 5:
        return 0.5 + 0.4 * u
    return 0.1 * u


def step(rng):
    k = rng.next_u64() % 8
    if k == 0:
        return 0.0
    if k == 1:
        return -0.0
    if k == 2:
        return rng.between(-6000.0, 6000.0)
    return 0.02 * (rng.next_u64() % 100)


def make_cases():
    rng = SplitMix64(20191209)
    cases = []
    for _ in range(240):
        orbit = {"node": angle(rng), "incl": angle(rng), "peri": angle(rng),
                 "e": eccentricity(rng), "p": 6.7e6 + 1e5 * rng.unit(),
                 "M": 4.0 * PI * (rng.unit() - 0.5), "n": 1.13e-3 * (0.9 + 0.2 * rng.unit())}
        steps = [step(rng) for _ in range(1 + rng.next_u64() % 6)]
        cases.append((orbit, steps))
    return cases


# ---- Output -----------------------------------------------------------

def bits(x):
    return "0x%016xu" % struct.unpack("<Q", struct.pack("<d", x))[0]


def main():
    cases = make_cases()
    out = []
    w = out.append
    w("/* orbit_propagation_reference.h - written by make_orbit_propagation_reference.py;")
    w(" * do not edit. */")
    w("// clang-format off")
    w("#ifndef VENDRA_TEST_ORBIT_PROPAGATION_REFERENCE_H")
    w("#define VENDRA_TEST_ORBIT_PROPAGATION_REFERENCE_H")
    w("")
    w("#include <cstdint>")
    w("")
    w("/* One step (doubles as bits): dt; the state; the record's mean_anom,")
    w(" * orbital_anom, sin_v, cos_v, true_anom after it; the condition, and it")
    w(" * times the distance and the speed. */")
    w("struct ReferenceStep {")
    w("    std::uint64_t dt, pos[3], vel[3], mean_anom, orbital_anom, sin_v, cos_v, true_anom;")
    w("    double condition, pos_scale, vel_scale;")
    w("};")
    w("")
    w("/* An orbit (semiparam, e_mag, inclination, long_asc_node, arg_periapsis,")
    w(" * mean_anom, mean_motion as bits) and the steps taken on it in turn. */")
    w("struct ReferenceOrbit {")
    w("    std::uint64_t semiparam, e_mag, inclination, long_asc_node, arg_periapsis, mean_anom,")
    w("        mean_motion;")
    w("    int steps;")
    w("    ReferenceStep step[6];")
    w("};")
    w("")
    w("constexpr std::uint64_t REFERENCE_MU = %s;" % bits(MU))
    w("")
    w("const ReferenceOrbit REFERENCE_ORBITS[%d] = {" % len(cases))
    for orbit, steps in cases:
        M = orbit["M"]
        rows = []
        for dt in steps:
            M = M + dt * orbit["n"]
            pos, vel, (anom, s, c, nu), scales = state(orbit, M)
            values = [dt] + [to_double(x) for x in pos + vel] + [M] + \
                [to_double(x) for x in (anom, s, c, nu)]
            rows.append("{%s, {%s}, {%s}, %s, %.3g, %.3g, %.3g}" % (
                bits(values[0]), ", ".join(map(bits, values[1:4])),
                ", ".join(map(bits, values[4:7])), ", ".join(map(bits, values[7:12])), *scales))
        head = ", ".join(bits(orbit[k]) for k in ("p", "e", "incl", "node", "peri", "M", "n"))
        w("    {%s, %d,\n     {%s}}," % (head, len(steps), ",\n      ".join(rows)))
    w("};")
    w("")
    w("#endif")
    print("\n".join(out))


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        import check_orbit_propagation_reference
        check_orbit_propagation_reference.main()
    else:
        main()
