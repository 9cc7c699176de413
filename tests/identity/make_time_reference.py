#!/usr/bin/env python3
"""Writes time_reference.h: the calendar date and the GPS week of the
plug-in's time record, evaluated as their model reads, for the inputs of
time_identity_test.cpp, frozen as digests of their values.

The calendar date of a Julian date jd (whole parts by floor):
J = jd + 0.5, a = floor(J),
b = a + 1537, c = floor((b - 122.1) / 365.25), d = floor(365.25 c),
e = floor((b - d) / 30.6001); day = b - d - floor(30.6001 e),
month = e - 1 - 12 (e / 14), year = c - 4715 - (month + 7) / 10 (integer
quotients truncated); the fraction of J (modf) gives hours 24 F, whose
whole part is the hour, the rest minutes and seconds.  The GPS time:
g = jd - DUT1 / 86400 + deltaTLS / 86400 - 2444244.5 days since the GPS
epoch, week = g / 7 truncated, seconds of week (g - 7 week) 86400, the week
modulo 1024 (fmod, keeping the sign) and the rollovers week / 1024.

Python's floats are IEEE doubles with round-to-nearest operations, and
floor, modf and fmod are exact, so these are the values of the plain C
evaluation bit for bit.  The inputs come from splitmix64
(reference_inputs.py) exactly as the test makes them.  Values are cut
into blocks, each kept as the FNV-1a 64 digest of the fields (int32s in 4
bytes, doubles in 8, little-endian); the edge dates one digest each.

Run from this folder:  python3 make_time_reference.py > time_reference.h
"""
import math

from reference_inputs import Digest, SplitMix64, table


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def calendar_date(jd):
    J = jd + 0.5
    a = math.floor(J)
    b = a + 1537
    c = math.floor((b - 122.1) / 365.25)
    d = math.floor(365.25 * c)
    e = math.floor((b - d) / 30.6001)
    day = b - d - math.floor(30.6001 * e)
    month = e - 1 - 12 * trunc_div(e, 14)
    year = c - 4715 - trunc_div(month + 7, 10)
    F = math.modf(J)[0]
    hdec = 24 * F
    hour = math.floor(hdec)
    mdec = (hdec - hour) * 60
    minute = math.floor(mdec)
    sec = (mdec - minute) * 60
    return year, month, day, hour, minute, sec


def add_calendar(digest, jd):
    *whole, sec = calendar_date(jd)
    for n in whole:
        digest.add_int32(n)
    digest.add_double(sec)


def gps_week_seconds(jd, dut1, tls):
    g = jd - dut1 / 86400 + tls / 86400.0 - 2444244.5
    week = int(g / 7.0)
    sow = (g - 7 * week) * 86400
    return int(math.fmod(week, 1024.0)), trunc_div(week, 1024), sow


def edge_dates():
    v = [2451545.0, 2451544.5, 2451545.5, -0.5, -0.0, 0.0, -1.0, -1.5, -0.75, -0.25, 0.25, 1e9,
         -1e9, 2415020.5, 2488069.5]
    for base in (2451544.5, -100.5, 1e8 + 0.5, -1e8 - 0.5):
        for k in range(-3, 4):
            v.append(math.nextafter(base, base + k))
    for k in range(48):
        v.append(2460000.5 + k / 48.0)
    return v


def calendar_blocks(seed, low, high, count, block):
    rng, out, d = SplitMix64(seed), [], Digest()
    for k in range(count):
        add_calendar(d, rng.between(low, high))
        if (k + 1) % block == 0 or k + 1 == count:
            out.append(d.h)
            d = Digest()
    return out


def edge_digests():
    out = []
    for jd in edge_dates():
        d = Digest()
        add_calendar(d, jd)
        out.append(d.h)
    return out


def gps_blocks(block):
    rng = SplitMix64(1980)
    dates = [rng.between(2415020.5, 2488069.5) for _ in range(100000)]
    for w in (0.0, 1024.0, 2048.0, -1024.0, -1.0, 1023.0):
        for eps in (-1e-6, 0.0, 1e-6):
            dates.append(2444244.5 + 7.0 * w + eps)
    out, d = [], Digest()
    for k, jd in enumerate(dates):
        dut1 = rng.between(-0.9, 0.9)
        tls = -19 + rng.next_u64() % 60
        week, rollovers, sow = gps_week_seconds(jd, dut1, tls)
        d.add_int32(week)
        d.add_int32(rollovers)
        d.add_double(sow)
        if (k + 1) % block == 0 or k + 1 == len(dates):
            out.append(d.h)
            d = Digest()
    return out


def main():
    print("/* time_reference.h - written by make_time_reference.py; do not edit. */")
    print("// clang-format off")
    print("#ifndef VENDRA_TEST_TIME_REFERENCE_H")
    print("#define VENDRA_TEST_TIME_REFERENCE_H")
    print()
    print("#include <cstdint>")
    print()
    print("/* FNV-1a 64 digests of the reference values, one per block of TIME_BLOCK")
    print(" * dates (the last block may be shorter), one per date of the edges. */")
    print("constexpr int TIME_BLOCK = 1000;")
    print(table("CALENDAR_TWO_CENTURIES", calendar_blocks(1900, 2415020.5, 2488069.5, 200000, 1000)))
    print(table("CALENDAR_FAR", calendar_blocks(2100, -1e9, 1e9, 100000, 1000)))
    print(table("CALENDAR_EDGES", edge_digests()))
    print(table("GPS_WEEKS", gps_blocks(1000)))
    print("#endif")


if __name__ == "__main__":
    main()
