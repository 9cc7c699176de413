/*
 * option_numbers.cpp - strict reading of numbers given to options.
 */
#include "option_numbers.h"

#include <charconv>
#include <cmath>

namespace tavri_run
{

// Turns option text into numbers and words the complaint when that fails. Both readers settle
// whether the text has the form of a number before they judge its size, so twenty-five digits
// followed by a letter is not a number rather than out of range. They assign value on success
// alone, so after a failure the caller's variable still holds what it held. The status they return
// is what number_complaint takes to choose its wording.
NumberText read_whole_number(std::string_view text, std::uint64_t low, std::uint64_t high,
                             std::uint64_t &value)
{
    if (text.empty())
        return NumberText::not_a_number;
    for (char c : text)
        if (c < '0' || c > '9')
            return NumberText::not_a_number;
    std::uint64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (r.ec == std::errc::result_out_of_range)
        return NumberText::out_of_range;
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return NumberText::not_a_number;
    if (v < low || v > high)
        return NumberText::out_of_range;
    value = v;
    return NumberText::ok;
}

NumberText read_real_number(std::string_view text, double &value)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    /* One sign at most: "+-1" is not a number. */
    if (digits.empty() || (text.front() == '+' && digits.front() == '-'))
        return NumberText::not_a_number;
    /* Decimal only: no hexadecimal floats, no words. */
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return NumberText::not_a_number;
    double v = 0.0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v,
                                   std::chars_format::general);
    if (r.ptr != digits.data() + digits.size())
        return NumberText::not_a_number;
    if (r.ec == std::errc::result_out_of_range) {
        /* Too large is out of range; too small to hold (1e-400) is as well,
         * rather than silently 0.  A subnormal number (4.9e-324) is held,
         * and read. */
        return NumberText::out_of_range;
    }
    if (r.ec != std::errc() || !std::isfinite(v))
        return NumberText::not_a_number;
    value = v;
    return NumberText::ok;
}

std::string number_complaint(const std::string &option, std::string_view text, NumberText why,
                             const std::string &what)
{
    const std::string quoted = "'" + std::string(text) + "'";
    if (why == NumberText::out_of_range)
        return option + ": " + quoted + " is out of range: " + what;
    return option + ": " + quoted + " is not a number: " + what;
}

} // namespace tavri_run
