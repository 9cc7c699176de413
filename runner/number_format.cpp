/*
 * number_format.cpp - %.17g formatting through std::to_chars.
 *
 * std::to_chars(first, last, v, std::chars_format::general, 17) is defined
 * to give what printf("%.17g") gives in the C locale; integral values below
 * 1e17 in magnitude print as plain integers under %.17g and take a shorter
 * road here.
 */
#include "number_format.h"

#include <charconv>
#include <cmath>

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
    return std::to_chars(first, first + G17_MAX_CHARS, v, std::chars_format::general, 17).ptr;
}
