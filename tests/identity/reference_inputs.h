/*
 * reference_inputs.h - what the identity tests share with the scripts that
 * freeze their reference values (reference_inputs.py): the inputs'
 * generator, splitmix64, and the digest the values are frozen as, FNV-1a
 * 64 of their bytes.
 */
#ifndef VENDRA_TEST_REFERENCE_INPUTS_H
#define VENDRA_TEST_REFERENCE_INPUTS_H

#include <cstdint>
#include <cstring>

/* splitmix64 (Steele, Lea and Flood 2014). */
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next_u64()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    /* [0, 1) in steps of 2^-53. */
    double unit() { return static_cast<double>(next_u64() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double low, double high) { return low + (high - low) * unit(); }
};

/* FNV-1a 64 of doubles (8 bytes) and int32s (4 bytes), little-endian as
 * the machines this runs on store them. */
struct Digest {
    std::uint64_t h = 0xCBF29CE484222325u;
    void add_bytes(const void *data, std::size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(data);
        for (std::size_t k = 0; k < n; ++k)
            h = (h ^ b[k]) * 0x100000001B3u;
    }
    void add(double x) { add_bytes(&x, sizeof x); }
    void add(std::int32_t n) { add_bytes(&n, sizeof n); }
};

#endif
