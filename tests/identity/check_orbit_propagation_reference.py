#!/usr/bin/env python3
"""Checks the states make_orbit_propagation_reference.py freezes (the
header is its output, which the test orbit_propagation_reference_is_generated
checks) by a route of their own: from each frozen position and velocity
(the doubles) back to the orbit, with the two-body integrals and the
inverse of Kepler's equation, which takes no iteration:

  - the angular momentum r x v: its size sqrt(mu p), its direction
    (sin O sin i, -cos O sin i, cos i), made by the rotation
    R3(-O) R1(-i) applied to the z axis;
  - the energy v^2 / 2 - mu / r = -mu (1 - e^2) / (2 p);
  - the eccentricity vector ((v^2 - mu / r) r - (r . v) v) / mu: its size e
    and, for an orbit that is not circular, its direction, periapsis,
    R3(-O) R1(-i) R3(-w) applied to the x axis;
  - the true anomaly from r and the eccentricity vector, and from it the
    mean anomaly (E - e sin E, e sinh H - H, B + B^3 / 3): the frozen mean
    anomaly, modulo a turn for the closed orbits.

Each within 1e-12 of its scale times the step's condition: ten thousand
times what the rounding of the frozen doubles can give, and a thousand
times less than any fault worth the name (a wrong sign, a wrong step, a
wrong class convention).

Run from this folder:  python3 make_orbit_propagation_reference.py --check
"""
import math
import sys

import mpmath
from mpmath import mpf

import make_orbit_propagation_reference as m

failures = []
worst = {}
TOLERANCE = 1e-12


def expect(what, got, want, scale):
    d = abs(mpf(got) - mpf(want))
    tol = TOLERANCE * scale
    worst[what] = max(worst.get(what, 0.0), float(d / tol))
    if not d <= tol:
        failures.append("%s: %s, expected %s (off by %.3g, tolerance %.3g)"
                        % (what, mpmath.nstr(got, 17), mpmath.nstr(want, 17), float(d), tol))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def check_state(orbit, M, pos, vel, condition):
    mu, p, e = mpf(m.MU), mpf(orbit["p"]), mpf(orbit["e"])
    r_vec, v_vec = [mpf(x) for x in pos], [mpf(x) for x in vel]
    r, v2 = mpmath.sqrt(dot(r_vec, r_vec)), dot(v_vec, v_vec)
    h_vec = cross(r_vec, v_vec)
    h = mpmath.sqrt(dot(h_vec, h_vec))
    expect("angular momentum", h, mpmath.sqrt(mu * p), condition * h)
    energy = v2 / 2 - mu / r
    expect("energy", energy, -mu * (1 - e * e) / (2 * p), condition * (v2 + mu / r))
    e_vec = [((v2 - mu / r) * r_vec[k] - dot(r_vec, v_vec) * v_vec[k]) / mu for k in range(3)]
    e_got = mpmath.sqrt(dot(e_vec, e_vec))
    expect("eccentricity", e_got, abs(e), condition * (1 + abs(e)))

    # The orientation the orbit's angles give, after the class conventions.
    i = orbit["incl"]
    equatorial = i < m.TOLERANCE or i > m.PI - m.TOLERANCE
    O = mpf(0) if equatorial else mpf(orbit["node"])
    inc = mpf(0 if i < m.TOLERANCE else 1) * mpmath.pi if equatorial else mpf(i)
    circular = orbit["e"] < m.TOLERANCE
    w = mpf(0) if circular else mpf(orbit["peri"])
    rot = mpmath.matrix([[mpmath.cos(O), -mpmath.sin(O), 0], [mpmath.sin(O), mpmath.cos(O), 0],
                         [0, 0, 1]])
    rot = rot * mpmath.matrix([[1, 0, 0], [0, mpmath.cos(inc), -mpmath.sin(inc)],
                               [0, mpmath.sin(inc), mpmath.cos(inc)]])
    W = rot * mpmath.matrix([0, 0, 1])
    for k in range(3):
        expect("angular momentum's direction", h_vec[k] / h, W[k], condition)
    rot = rot * mpmath.matrix([[mpmath.cos(w), -mpmath.sin(w), 0],
                               [mpmath.sin(w), mpmath.cos(w), 0], [0, 0, 1]])
    P = rot * mpmath.matrix([1, 0, 0])
    if circular:
        nu = mpmath.atan2(dot(r_vec, cross(h_vec, [P[0], P[1], P[2]])) / h,
                          dot(r_vec, [P[0], P[1], P[2]]))
        mean = nu
    else:
        for k in range(3):
            expect("periapsis direction", e_vec[k] / e_got, P[k], condition / abs(e))
        Q = cross(h_vec, e_vec)
        nu = mpmath.atan2(dot(r_vec, Q) / (h * e_got), dot(r_vec, e_vec) / e_got)
        if e < 1 - m.TOLERANCE:
            E = 2 * mpmath.atan(mpmath.sqrt((1 - e) / (1 + e)) * mpmath.tan(nu / 2))
            mean = E - e * mpmath.sin(E)
        elif e > 1 + m.TOLERANCE:
            H = 2 * mpmath.atanh(mpmath.sqrt((e - 1) / (e + 1)) * mpmath.tan(nu / 2))
            mean = e * mpmath.sinh(H) - H
        else:
            B = mpmath.tan(nu / 2)
            mean = B + B**3 / 3
    if e < 1 - m.TOLERANCE:  # closed: modulo a turn
        mean += 2 * mpmath.pi * mpmath.nint((mpf(M) - mean) / (2 * mpmath.pi))
    expect("mean anomaly", mean, M, condition * max(1.0, abs(M)))


def main():
    for orbit, steps in m.make_cases():
        if not (math.isfinite(orbit["e"]) and abs(orbit["e"] - 1.0) > 1e-6 or orbit["e"] == 1.0):
            failures.append("an eccentricity the tables leave out: %r" % orbit["e"])
        M = orbit["M"]
        for dt in steps:
            M = M + dt * orbit["n"]
            pos, vel, _, (condition, _, _) = m.state(orbit, M)
            pos, vel = [m.to_double(x) for x in pos], [m.to_double(x) for x in vel]
            if all(math.isfinite(x) for x in pos + vel):
                check_state(orbit, M, pos, vel, condition)
            else:  # only an angle the orbit uses that is not finite
                used = [orbit["incl"]]
                if not (orbit["incl"] < m.TOLERANCE or orbit["incl"] > m.PI - m.TOLERANCE):
                    used.append(orbit["node"])
                if orbit["e"] >= m.TOLERANCE:
                    used.append(orbit["peri"])
                if all(math.isfinite(a) for a in used):
                    failures.append("a state not finite from finite angles: %r" % orbit)
    for what in sorted(worst):
        print("%-32s worst %.3g of its tolerance" % (what, worst[what]))
    if failures:
        print("\n".join(failures[:40]), file=sys.stderr)
        print("%d values fail the checks" % len(failures), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
