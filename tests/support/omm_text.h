/*
 * omm_text.h - orbit mean-elements messages written by the tests from the
 * columns of two-line sets, as the public services write them: each value
 * the text of its columns (an implied "0." made explicit, the exponent
 * fields written as decimal exponents), the epoch as a calendar date to
 * the microsecond, in the four encodings.  Made here, column by column,
 * not by the reader under test.
 */
#ifndef VENDRA_OMM_TEXT_H
#define VENDRA_OMM_TEXT_H

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace omm_text
{

/* A record: its fields, name and value text, in the standard's order. */
using Record = std::vector<std::pair<std::string, std::string>>;

inline std::string trimmed(const std::string &s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

/* Columns from..to (1-based) of a line. */
inline std::string columns(const std::string &line, int from, int to)
{
    return line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

/* " 12345-5" (sign, five digits after an implied "0.", exponent) as
 * "0.12345e-5". */
inline std::string exponent_text(const std::string &field)
{
    return std::string(field[0] == '-' ? "-" : "") + "0." + field.substr(1, 5) + "e" + field[6] +
           field[7];
}

/* Civil date of a day count from 1970-01-01 (the inverse of the
 * proleptic Gregorian day count, by eras of 400 years). */
inline void civil_of_days(std::int64_t z, int &year, int &month, int &day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

/* Days from 1970-01-01 to January 1 of year, counted year by year. */
inline std::int64_t days_to_january_first(int year)
{
    std::int64_t days = 0;
    for (int y = 1970; y < year; ++y)
        days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    return days;
}

/* The epoch of columns 19-32 ("YYDDD.DDDDDDDD") as an OMM EPOCH: 1e-8 day
 * is 864 microseconds exactly. */
inline std::string epoch_text(const std::string &line1)
{
    const int yy = std::stoi(columns(line1, 19, 20));
    const int year = yy < 57 ? 2000 + yy : 1900 + yy;
    const int yday = std::stoi(columns(line1, 21, 23));
    const std::int64_t eighths = std::stoll(columns(line1, 25, 32));
    const std::int64_t us = eighths * 864;
    int y = 0, m = 0, d = 0;
    civil_of_days(days_to_january_first(year) + yday - 1, y, m, d);
    const std::int64_t s = us / 1000000;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld", y, m, d,
                  static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60), static_cast<long long>(us % 1000000));
    return text;
}

/* The record of a two-line set (name may be empty). */
inline Record record_of_set(const std::string &name, const std::string &l1, const std::string &l2)
{
    const std::string designator = trimmed(columns(l1, 10, 17));
    const bool year_digits =
        designator.size() >= 5 && designator.find_first_not_of("0123456789") >= 2;
    const int yy = year_digits ? std::stoi(designator.substr(0, 2)) : 0;
    const std::string object_id =
        year_digits ? std::to_string(yy < 57 ? 2000 + yy : 1900 + yy) + "-" + designator.substr(2)
                    : designator;
    Record r = {{"OBJECT_NAME", name},
                {"OBJECT_ID", object_id},
                {"CENTER_NAME", "EARTH"},
                {"REF_FRAME", "TEME"},
                {"TIME_SYSTEM", "UTC"},
                {"MEAN_ELEMENT_THEORY", "SGP4"},
                {"EPOCH", epoch_text(l1)},
                {"MEAN_MOTION", trimmed(columns(l2, 53, 63))},
                {"ECCENTRICITY", "0." + columns(l2, 27, 33)},
                {"INCLINATION", trimmed(columns(l2, 9, 16))},
                {"RA_OF_ASC_NODE", trimmed(columns(l2, 18, 25))},
                {"ARG_OF_PERICENTER", trimmed(columns(l2, 35, 42))},
                {"MEAN_ANOMALY", trimmed(columns(l2, 44, 51))},
                {"EPHEMERIS_TYPE", trimmed(columns(l1, 63, 63))},
                {"CLASSIFICATION_TYPE", columns(l1, 8, 8)},
                {"NORAD_CAT_ID", std::to_string(std::stoi(columns(l1, 3, 7)))},
                {"ELEMENT_SET_NO", trimmed(columns(l1, 65, 68))},
                {"REV_AT_EPOCH", trimmed(columns(l2, 64, 68))},
                {"BSTAR", exponent_text(columns(l1, 54, 61))},
                {"MEAN_MOTION_DOT", trimmed(columns(l1, 34, 43))},
                {"MEAN_MOTION_DDOT", exponent_text(columns(l1, 45, 52))}};
    for (auto &field : r) {
        if (field.second.empty() && field.first != "OBJECT_NAME" && field.first != "OBJECT_ID")
            field.second = "0";
        /* Whole numbers without their leading zeros, as JSON writes them. */
        if (field.first == "ELEMENT_SET_NO" || field.first == "REV_AT_EPOCH" ||
            field.first == "EPHEMERIS_TYPE")
            field.second = std::to_string(std::stoi(field.second));
    }
    return r;
}

/* Fields that are numbers, written bare in JSON when numbers_bare. */
inline bool numeric(const std::string &name)
{
    return name != "OBJECT_NAME" && name != "OBJECT_ID" && name != "CENTER_NAME" &&
           name != "REF_FRAME" && name != "TIME_SYSTEM" && name != "MEAN_ELEMENT_THEORY" &&
           name != "EPOCH" && name != "CLASSIFICATION_TYPE";
}

inline std::string json(const std::vector<Record> &records, bool numbers_bare)
{
    std::string out = "[";
    for (std::size_t k = 0; k < records.size(); ++k) {
        out += k ? ",\n{" : "{";
        for (std::size_t f = 0; f < records[k].size(); ++f) {
            const auto &[name, value] = records[k][f];
            /* JSON numbers have no leading '.', '+' or zeros. */
            std::string number = value;
            if (number.compare(0, 1, "+") == 0)
                number = number.substr(1);
            if (number.compare(0, 1, ".") == 0)
                number = "0" + number;
            if (number.compare(0, 2, "-.") == 0)
                number = "-0" + number.substr(1);
            /* Nor leading zeros before another digit ("05.5" is 5.5). */
            const std::size_t digits = number.compare(0, 1, "-") == 0 ? 1 : 0;
            while (number.size() > digits + 1 && number[digits] == '0' &&
                   std::isdigit(static_cast<unsigned char>(number[digits + 1])))
                number.erase(digits, 1);
            /* A string with its quotes and backslashes escaped. */
            std::string quoted = "\"";
            for (const char c : value)
                quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            quoted += "\"";
            out += (f ? "," : "") + std::string("\"") + name +
                   "\":" + (numbers_bare && numeric(name) ? number : quoted);
        }
        out += "}";
    }
    return out + "]\n";
}

inline std::string csv(const std::vector<Record> &records)
{
    std::string out;
    for (std::size_t f = 0; f < records.front().size(); ++f)
        out += (f ? "," : "") + records.front()[f].first;
    out += "\r\n";
    for (const Record &r : records) {
        for (std::size_t f = 0; f < r.size(); ++f) {
            const std::string &v = r[f].second;
            std::string quoted = "\"";
            for (const char c : v)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted += "\"";
            out += (f ? "," : "") + (v.find_first_of(",\"") == std::string::npos ? v : quoted);
        }
        out += "\r\n";
    }
    return out;
}

inline std::string kvn(const std::vector<Record> &records)
{
    std::string out;
    for (const Record &r : records) {
        out += "CCSDS_OMM_VERS = 3.0\nCREATION_DATE = 2027-01-01T00:00:00\nORIGINATOR = TESTS\n";
        for (const auto &[name, value] : r)
            out += name + " = " + value +
                   (name == "MEAN_MOTION"   ? " [rev/day]"
                    : name == "INCLINATION" ? " [deg]"
                                            : "") +
                   "\n";
        out += "\n";
    }
    return out;
}

inline std::string xml(const std::vector<Record> &records)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ndm>\n";
    for (const Record &r : records) {
        out += " <omm id=\"CCSDS_OMM_VERS\" version=\"3.0\">\n  <header><CREATION_DATE>"
               "2027-01-01T00:00:00</CREATION_DATE><ORIGINATOR>TESTS</ORIGINATOR></header>\n"
               "  <body><segment>\n   <metadata>\n";
        std::size_t f = 0;
        const auto element = [&out](const std::pair<std::string, std::string> &field) {
            std::string v;
            for (const char c : field.second)
                v += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
            out += "    <" + field.first + ">" + v + "</" + field.first + ">\n";
        };
        for (; f < r.size() && r[f].first != "EPOCH"; ++f)
            element(r[f]);
        out += "   </metadata>\n   <data>\n    <meanElements>\n";
        for (; f < r.size() && r[f].first != "EPHEMERIS_TYPE"; ++f)
            element(r[f]);
        out += "    </meanElements>\n    <tleParameters>\n";
        for (; f < r.size(); ++f)
            element(r[f]);
        out += "    </tleParameters>\n   </data>\n  </segment></body>\n </omm>\n";
    }
    return out + "</ndm>\n";
}

/* The four encodings (JSON twice: numbers as strings and bare). */
inline std::vector<std::pair<std::string, std::string>>
encodings(const std::vector<Record> &records)
{
    return {{"json_strings", json(records, false)},
            {"json_numbers", json(records, true)},
            {"csv", csv(records)},
            {"xml", xml(records)},
            {"kvn", kvn(records)}};
}

} // namespace omm_text

#endif
