/*
 * number_format.cpp - %.17g formatting.
 *
 * Three roads to the same text:
 * - integral values below 1e17 in magnitude print as plain integers;
 * - values printed without exponent whose binary fraction has at most 70
 *   bits (every such double from 2^-17 up: the plug-in's latitude,
 *   longitude and altitude, the frame times, positions, angles) are
 *   expanded exactly in 128-bit integer arithmetic and rounded to 17
 *   digits;
 * - everything else goes through std::to_chars(..., general, 17), which the
 *   C++ standard defines to give what printf("%.17g") gives in the C locale.
 */
#include "number_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tavri_run
{

namespace
{

using u128 = unsigned __int128;

constexpr int PRECISION = 17;
/* Most fraction bits of the exact road: keeps F * 10^17 below
 * 2^70 * 2^56.5 < 2^128. */
constexpr int MAX_FRACTION_BITS = 70;

/* 10^k for k = 0 .. 19. */
constexpr std::uint64_t POWERS_OF_TEN[20] = {1u,
                                             10u,
                                             100u,
                                             1000u,
                                             10000u,
                                             100000u,
                                             1000000u,
                                             10000000u,
                                             100000000u,
                                             1000000000u,
                                             10000000000u,
                                             100000000000u,
                                             1000000000000u,
                                             10000000000000u,
                                             100000000000000u,
                                             1000000000000000u,
                                             10000000000000000u,
                                             100000000000000000u,
                                             1000000000000000000u,
                                             10000000000000000000u};

constexpr std::uint64_t power_of_ten(int k)
{
    return POWERS_OF_TEN[k];
}

/* Number of decimal digits of n >= 1. */
int digit_count(std::uint64_t n)
{
    /* From the bit length: 1233 / 4096 is just above log10(2). */
    const int bits = 64 - std::countl_zero(n);
    const int guess = (bits * 1233) >> 12;
    return guess + (n >= POWERS_OF_TEN[guess] ? 1 : 0);
}

constexpr char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324"
                               "25262728293031323334353637383940414243444546474849"
                               "50515253545556575859606162636465666768697071727374"
                               "75767778798081828384858687888990919293949596979899";

/* The eight decimal digits of n < 10^8, leading zeros written, at p: two
 * halves of four digits, each two pairs, all in 32-bit arithmetic by
 * constants. */
void write_eight_digits(char *p, std::uint32_t n)
{
    const std::uint32_t high = n / 10000u, low = n % 10000u;
    std::memcpy(p, DIGIT_PAIRS + 2 * (high / 100u), 2);
    std::memcpy(p + 2, DIGIT_PAIRS + 2 * (high % 100u), 2);
    std::memcpy(p + 4, DIGIT_PAIRS + 2 * (low / 100u), 2);
    std::memcpy(p + 6, DIGIT_PAIRS + 2 * (low % 100u), 2);
}

/* The PRECISION (17) decimal digits of n < 10^17, leading zeros written,
 * at p: one digit, then two blocks of eight. */
void write_seventeen_digits(char *p, std::uint64_t n)
{
    constexpr std::uint64_t BLOCK = 100000000u;
    const std::uint64_t top = n / BLOCK; /* below 10^9 */
    const auto lead = static_cast<std::uint32_t>(top / BLOCK);
    p[0] = static_cast<char>('0' + lead);
    write_eight_digits(p + 1, static_cast<std::uint32_t>(top - lead * BLOCK));
    write_eight_digits(p + 9, static_cast<std::uint32_t>(n - top * BLOCK));
}

/* Writes digits (no leading zeros, trailing zeros removed) of the value
 * digits * 10^(exponent - count + 1) in %g's fixed notation; negative adds
 * the sign. */
char *write_fixed(char *p, bool negative, const char *digits, int count, int exponent)
{
    if (negative)
        *p++ = '-';
    if (exponent < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int z = -exponent - 1; z > 0; --z)
            *p++ = '0';
        for (int i = 0; i < count; ++i)
            *p++ = digits[i];
        return p;
    }
    for (int i = 0; i <= exponent; ++i)
        *p++ = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
        *p++ = '.';
        for (int i = exponent + 1; i < count; ++i)
            *p++ = digits[i];
    }
    return p;
}

/* The exact fixed-point road, for finite non-integral values whose %.17g
 * text has no exponent (10^-4 <= |v| < 10^16) and that are m * 2^-s with
 * s <= MAX_FRACTION_BITS.  Then the exact value's digits come from one
 * 128-bit product: |v| = I + F / 2^s, and F * 10^d / 2^s gives the next d
 * digits, the remainder deciding the rounding (half to even, as the C
 * library rounds the exact value).  False for any other value. */
bool format_exact_fixed(char *&first, double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ffu);
    if (biased == 0 || biased == 0x7ff)
        return false;
    std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int e = biased - 1075;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    if (e >= 0 || -e > MAX_FRACTION_BITS)
        return false;
    const int s = -e;
    const u128 one = u128{1} << s;
    const u128 mask = one - 1;
    const std::uint64_t whole = s < 64 ? m >> s : 0;
    u128 fraction = u128{m} & mask;
    std::uint64_t kept;
    u128 rest;
    int exponent;
    if (whole != 0) {
        const int count = digit_count(whole);
        const int more = PRECISION - count;
        const u128 product = fraction * power_of_ten(more);
        kept = whole * power_of_ten(more) + static_cast<std::uint64_t>(product >> s);
        rest = product & mask;
        exponent = count - 1;
    } else {
        exponent = -1;
        while (fraction * 10 < one) {
            fraction *= 10;
            if (--exponent < -4)
                return false;
        }
        const u128 product = fraction * power_of_ten(PRECISION);
        kept = static_cast<std::uint64_t>(product >> s);
        rest = product & mask;
    }
    const u128 half = one >> 1;
    if (rest > half || (rest == half && (kept & 1u)))
        ++kept;
    if (kept == power_of_ten(PRECISION)) {
        kept /= 10;
        ++exponent;
    }
    if (exponent >= PRECISION)
        return false;
    /* The 17 digits of kept, 10^16 <= kept < 10^17. */
    char digits[48];
    write_seventeen_digits(digits, kept);
    if (exponent < 0) {
        int length = PRECISION;
        while (digits[length - 1] == '0')
            --length;
        first = write_fixed(first, v < 0.0, digits, length, exponent);
        return true;
    }
    /* Integer part, point and fraction into place by copies of fixed size
     * (in a local buffer: they reach past the text), then the fraction's
     * trailing zeros (and a bare point) taken back, and the text, at most
     * 19 characters, copied out by G17_MAX_CHARS. */
    char text[48] = {};
    char *p = text;
    if (v < 0.0)
        *p++ = '-';
    std::memcpy(p, digits, PRECISION);
    std::memcpy(p + exponent + 2, digits + exponent + 1, PRECISION - 1);
    p[exponent + 1] = '.';
    p += PRECISION + 1;
    while (*(p - 1) == '0')
        --p;
    if (*(p - 1) == '.')
        --p;
    std::memcpy(first, text, G17_MAX_CHARS);
    first += p - text;
    return true;
}

} // namespace

char *format_integer(char *first, std::int64_t n)
{
    return std::to_chars(first, first + G17_MAX_CHARS, n).ptr;
}

char *format_g17(char *first, double v)
{
    /* %.17g prints an integral value of fewer than 18 digits without
     * exponent and without a decimal point; the sign of -0.0 stays. */
    if (v > -1e17 && v < 1e17) {
        const auto whole = static_cast<std::int64_t>(v);
        if (static_cast<double>(whole) == v) {
            if (whole == 0 && std::signbit(v)) {
                first[0] = '-';
                first[1] = '0';
                return first + 2;
            }
            return format_integer(first, whole);
        }
    }
    if (format_exact_fixed(first, v))
        return first;
    return std::to_chars(first, first + G17_MAX_CHARS, v, std::chars_format::general, PRECISION)
        .ptr;
}

} // namespace tavri_run
