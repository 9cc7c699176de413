/*
 * option_numbers.h - numbers given on the command line, read strictly:
 * whole numbers in decimal digits only, real numbers as C's strtod writes
 * them; a value beyond what the type holds is "out of range", not "not a
 * number".
 */
#ifndef TAVRI_RUN_OPTION_NUMBERS_H
#define TAVRI_RUN_OPTION_NUMBERS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tavri_run
{

enum class NumberText { ok, not_a_number, out_of_range };

/* Reads decimal digits 0-9 only (no sign, no "0x", no spaces; leading
 * zeros are decimal: "010" is ten) into a whole number from low to high. */
NumberText read_whole_number(std::string_view text, std::uint64_t low, std::uint64_t high,
                             std::uint64_t &value);

/* Reads a real number in decimal ("60", "0.5", "1e-3"; one sign allowed,
 * "+-1" is not a number), finite; "1e309" and "1e-400" (which no double
 * holds) are out of range, a subnormal number is read; "inf" and "nan"
 * are not numbers here. */
NumberText read_real_number(std::string_view text, double &value);

/* "--frames: '0x10' must be a whole number (decimal digits) from 1 to
 * 1000000000000000", and the like: the complaint about text given to an
 * option, for either reader's failure.  what names the value and its
 * range. */
std::string number_complaint(const std::string &option, std::string_view text, NumberText why,
                             const std::string &what);

} // namespace tavri_run

#endif
