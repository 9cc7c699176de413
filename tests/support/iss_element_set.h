/*
 * iss_element_set.h - the ISS element set of 2008-09-20 (epoch day
 * 264.51782528) that is widely published as the example of the two-line
 * format, and its lines edited with the checksum made right again: what
 * the element-set tests build their files from.
 */
#ifndef VENDRA_ISS_ELEMENT_SET_H
#define VENDRA_ISS_ELEMENT_SET_H

#include <cctype>
#include <cstddef>
#include <string>

namespace iss_element_set
{

inline const std::string ISS_1 =
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
inline const std::string ISS_2 =
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

/* The line with columns from column to column + text.size() - 1 (1-based)
 * replaced by text and the checksum (column 69) made right again: digits
 * plus one per '-', modulo 10. */
inline std::string edited(const std::string &line, int column, const std::string &text)
{
    std::string s = line;
    s.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    int sum = 0;
    for (int k = 0; k < 68; ++k)
        sum += std::isdigit(static_cast<unsigned char>(s[k])) ? s[k] - '0' : (s[k] == '-');
    s[68] = static_cast<char>('0' + sum % 10);
    return s;
}

} // namespace iss_element_set

#endif
