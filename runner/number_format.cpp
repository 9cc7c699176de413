/*
 * number_format.cpp - %.17g formatting.
 *
 * Three roads to the same text:
 * - integral values below 1e17 in magnitude print as plain integers;
 * - values that are exactly a single-precision number (the plug-in's
 *   latitude, longitude and altitude) have a short exact decimal expansion
 *   m * 5^n * 10^-n, which is rounded to 17 digits (half to even, as the
 *   C library rounds the exact value) in integer arithmetic;
 * - everything else goes through std::to_chars(..., general, 17), which the
 *   C++ standard defines to give what printf("%.17g") gives in the C locale.
 */
#include "number_format.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace
{

using u128 = unsigned __int128;

constexpr int PRECISION = 17;
/* Largest power of 5 of the single-precision road: keeps m * 5^n below
 * 2^24 * 5^30 < 10^29, so that rounding divides by at most 10^12. */
constexpr int MAX_FIVE_POWER = 30;

constexpr std::uint64_t power_of_ten(int k)
{
    std::uint64_t p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

constexpr u128 power_of_five(int k)
{
    u128 p = 1;
    while (k-- > 0)
        p *= 5;
    return p;
}

/* Number of decimal digits of n >= 1. */
int digit_count(u128 n)
{
    int d = 1;
    u128 p = 10;
    while (d < 39 && n >= p)
        ++d, p *= 10;
    return d;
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

/* The single-precision road; false when v is not exactly a float or lies
 * outside its range. */
bool format_single_valued(char *&first, double v)
{
    const float f = static_cast<float>(v);
    if (static_cast<double>(f) != v || !std::isfinite(f))
        return false;
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const std::uint32_t biased = (bits >> 23) & 0xffu;
    std::uint64_t m = biased == 0 ? (bits & 0x7fffffu) : ((bits & 0x7fffffu) | 0x800000u);
    int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    if (m == 0)
        return false;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    if (e >= 0 || -e > MAX_FIVE_POWER)
        return false;
    const int n = -e;
    /* |v| = m * 2^-n = (m * 5^n) * 10^-n exactly. */
    const u128 exact = static_cast<u128>(m) * power_of_five(n);
    int count = digit_count(exact);
    std::uint64_t kept;
    if (count <= PRECISION) {
        kept = static_cast<std::uint64_t>(exact);
    } else {
        const std::uint64_t divisor = power_of_ten(count - PRECISION);
        kept = static_cast<std::uint64_t>(exact / divisor);
        const auto rest = static_cast<std::uint64_t>(exact % divisor);
        const std::uint64_t half = divisor / 2;
        if (rest > half || (rest == half && (kept & 1u)))
            ++kept;
        if (kept == power_of_ten(PRECISION)) {
            kept /= 10;
            ++count;
        }
    }
    const int exponent = count - 1 - n;
    if (exponent < -4 || exponent >= PRECISION)
        return false;
    char digits[24];
    int length = static_cast<int>(std::to_chars(digits, digits + sizeof digits, kept).ptr - digits);
    while (length > 1 && digits[length - 1] == '0')
        --length;
    first = write_fixed(first, v < 0.0, digits, length, exponent);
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
    if (format_single_valued(first, v))
        return first;
    return std::to_chars(first, first + G17_MAX_CHARS, v, std::chars_format::general, PRECISION)
        .ptr;
}
