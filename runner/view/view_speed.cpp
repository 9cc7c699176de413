/*
 * view_speed.cpp - checking and reading viewer speeds.
 */
#include "view_speed.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tavri_run
{

const char *const VIEW_SPEED_RULE =
    "the speed is a number of host seconds per wall-clock second, from 0 (as fast as the "
    "machine allows) up to 1e6";

bool view_speed_valid(double speed)
{
    return std::isfinite(speed) && speed >= 0.0 && speed <= VIEW_SPEED_MAX;
}

bool parse_view_speed(const std::string &text, double &speed)
{
    /* strtod also reads "inf", "nan" and hexadecimal forms: only digits,
     * one point, an exponent and a leading sign are taken. */
    if (text.empty() || text.size() > 32 ||
        text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !view_speed_valid(v))
        return false;
    speed = v == 0.0 ? 0.0 : v; /* "-0" is 0, not a negative zero */
    return true;
}

} // namespace tavri_run
