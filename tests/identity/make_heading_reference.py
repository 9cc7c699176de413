#!/usr/bin/env python3
"""Writes heading_reference.h: the reference means of the ground-track
heading smoothing for the inputs of heading_identity_test.cpp, frozen as
digests of their bits.

The smoothing is evaluated here as its model reads: a ring of 100
headings; once more than 100 have come, a sample beyond +-56 degrees, or
whose magnitude exceeds that of the last mean by more than 3 degrees, is
replaced by the last mean; the sample is stored in slot count mod 100; the
count goes to 200 and then folds back to 101 every 100 samples; the mean is
the sum of slots 0 to n - 1 taken in slot order (n = min(count, 100))
divided by n, and the answer is 0 until 100 samples have come.  Python's
floats are IEEE doubles with round-to-nearest additions and divisions, so
the means here are those of the plain C evaluation bit for bit.

The inputs come from splitmix64 (reference_inputs.py) exactly as the test
makes them (awkward_sample and the ordinary track there).  Each case's means are cut
into blocks, and each block is kept as the FNV-1a 64 digest of the means'
bits (8 bytes each, little-endian).

Run from this folder:  python3 make_heading_reference.py > heading_reference.h
"""
import math

from reference_inputs import Digest, SplitMix64, table


def awkward_sample(rng):
    pick = rng.next_u64() % 20
    u = rng.unit()
    if pick == 0:
        return -0.0
    if pick == 1:
        return 0.0
    if pick == 2:
        return float("nan")
    if pick == 3:
        return math.inf
    if pick == 4:
        return -math.inf
    if pick == 5:
        return (2.0 * u - 1.0) * 1e308
    if pick == 6:
        return math.ldexp(-60.0 + 120.0 * u, -1070)  # subnormal
    return -60.0 + 120.0 * u


class Ring:
    def __init__(self):
        self.values = [0.0] * 100
        self.count = 0
        self.lastavg = 0.0
        self.counts = set()

    def add(self, sample):
        if self.count > 100:
            if sample < -56.0 or sample > 56.0:
                sample = self.lastavg
            elif abs(sample) - abs(self.lastavg) > 3.0:
                sample = self.lastavg
        self.values[self.count % 100] = sample
        self.count = self.count + 1 if self.count < 200 else 101 + (self.count - 100) % 100
        self.counts.add(self.count)
        n = 100 if self.count > 99 else self.count
        total = 0.0
        for i in range(n):
            total += self.values[i]
        self.lastavg = total / n
        return self.lastavg if self.count > 99 else 0.0


def digests(means, block):
    out = []
    for start in range(0, len(means), block):
        d = Digest()
        for m in means[start:start + block]:
            d.add_double(m)
        out.append(d.h)
    return out


def ordinary_track():
    rng, ring, heading, means = SplitMix64(100), Ring(), 30.0, []
    for _ in range(100000):
        heading += -0.7 + 1.4 * rng.unit()
        if heading > 50.0 or heading < -50.0:
            heading = 0.0
        means.append(ring.add(heading))
    return means


def awkward(seed, samples):
    rng, ring = SplitMix64(seed), Ring()
    means = [ring.add(awkward_sample(rng)) for _ in range(samples)]
    return means, ring


def negative_zero_runs():
    ring = Ring()
    return [ring.add(0.0 if k % 7 == 3 else -0.0) for k in range(500)]


def main():
    awkward_means, _ = awkward(200, 100000)
    rounds_means, rounds_ring = awkward(300, 200 * 150)
    # The rounds reach every count the smoothing has, 1 to 200.
    assert rounds_ring.counts == set(range(1, 201)), "not every count reached"
    print("/* heading_reference.h - written by make_heading_reference.py; do not edit. */")
    print("// clang-format off")
    print("#ifndef VENDRA_TEST_HEADING_REFERENCE_H")
    print("#define VENDRA_TEST_HEADING_REFERENCE_H")
    print()
    print("#include <cstdint>")
    print()
    print("/* FNV-1a 64 digests of the reference means, one per block. */")
    print("constexpr int HEADING_BLOCK = 500;      /* means of a block, but ROUNDS */")
    print("constexpr int HEADING_ROUND = 150;      /* means of a round of ROUNDS */")
    print(table("HEADING_ORDINARY", digests(ordinary_track(), 500)))
    print(table("HEADING_AWKWARD", digests(awkward_means, 500)))
    print(table("HEADING_NEGATIVE_ZERO", digests(negative_zero_runs(), 500)))
    print(table("HEADING_ROUNDS", digests(rounds_means, 150)))
    print("#endif")


if __name__ == "__main__":
    main()
