"""What the scripts beside it share with the identity tests
(reference_inputs.h): the inputs' generator, splitmix64, and the digest the
reference values are frozen as, FNV-1a 64 of their bytes."""
import struct

MASK = (1 << 64) - 1


class SplitMix64:
    """splitmix64 (Steele, Lea and Flood 2014)."""

    def __init__(self, seed):
        self.state = seed & MASK

    def next_u64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def unit(self):
        """[0, 1) in steps of 2^-53."""
        return (self.next_u64() >> 11) * (1.0 / 9007199254740992.0)

    def between(self, low, high):
        return low + (high - low) * self.unit()


class Digest:
    """FNV-1a 64 of doubles (8 bytes) and int32s (4 bytes), little-endian."""

    def __init__(self):
        self.h = 0xCBF29CE484222325

    def add_bytes(self, data):
        for b in data:
            self.h = ((self.h ^ b) * 0x100000001B3) & MASK

    def add_double(self, x):
        self.add_bytes(struct.pack("<d", x))

    def add_int32(self, n):
        self.add_bytes(struct.pack("<i", n))


def table(name, values):
    rows = ",\n".join("    0x%016xu" % v for v in values)
    return "constexpr std::uint64_t %s[%d] = {\n%s,\n};\n" % (name, len(values), rows)
