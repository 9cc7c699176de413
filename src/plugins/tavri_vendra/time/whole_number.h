/*
 * whole_number.h - conversions of a double to a whole number, truncated
 * toward zero, that are defined for every double.
 */
#ifndef TAVRI_VENDRA_WHOLE_NUMBER_H
#define TAVRI_VENDRA_WHOLE_NUMBER_H

#include <math.h>
#include <stdint.h>

/* Given: x.  Returned: whether x truncated toward zero lies in the range
 * of a signed 32-bit integer (false for not a number). */
static inline bool truncates_into_int32(double x)
{
    return x > -2147483649.0 && x < 2147483648.0;
}

/* Given: x.  Returned: x truncated toward zero into a signed 32-bit
 * integer; for not a number and for values outside the range, INT32_MIN,
 * the value x86 processors' conversion gives, where the language leaves the
 * conversion undefined. */
static inline int32_t int32_toward_zero(double x)
{
    if (truncates_into_int32(x))
        return (int32_t)x;
    return INT32_MIN;
}

/* Given: x.  Returned: the whole part of x, truncated toward zero: by
 * conversion to a 32-bit integer inside its range, by trunc outside it and
 * for not a number; the same number either way inside. */
static inline double whole_part(double x)
{
    if (truncates_into_int32(x))
        return (double)(int32_t)x;
    return trunc(x);
}

#endif
