/*
 * oem_kvn.cpp - the Keyword = Value Notation of an orbit ephemeris
 * message, line by line into OemBuilder.
 */
#include <fstream>
#include <sstream>
#include <vector>

#include "oem_reader.h"

namespace tavri_run
{

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

/* "KEY = value": a keyword of capitals, digits and '_' before the '='. */
bool keyword_line(const std::string &line, std::size_t first, std::string &key, std::string &value,
                  std::size_t &value_column)
{
    const std::size_t equals = line.find('=', first);
    if (equals == std::string::npos)
        return false;
    std::size_t end = equals;
    while (end > first && is_blank(line[end - 1]))
        --end;
    if (end == first)
        return false;
    for (std::size_t i = first; i < end; ++i) {
        const char c = line[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    key = line.substr(first, end - first);
    std::size_t from = equals + 1;
    while (from < line.size() && is_blank(line[from]))
        ++from;
    std::size_t to = line.size();
    while (to > from && is_blank(line[to - 1]))
        --to;
    value = line.substr(from, to - from);
    value_column = from + 1;
    return true;
}

} // namespace

bool read_oem_kvn(std::string_view text, OemEphemeris &out, std::string &error)
{
    out = OemEphemeris{};
    OemBuilder build(out);
    bool in_covariance = false, in_meta = false;
    int line_number = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(from, end - from));
        from = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t first = 0;
        while (first < line.size() && is_blank(line[first]))
            ++first;
        if (first == line.size())
            continue;
        std::size_t last = line.size();
        while (last > first && is_blank(line[last - 1]))
            --last;
        const std::string word = line.substr(first, last - first);
        const OemPlace at{line_number, static_cast<int>(first) + 1};
        if (line.find('\0') != std::string::npos) {
            error = "line " + std::to_string(line_number) + ", column " +
                    std::to_string(line.find('\0') + 1) + ": a NUL character";
            return false;
        }
        if (in_covariance) {
            if (word == "COVARIANCE_STOP")
                in_covariance = false;
            continue;
        }
        if (word == "COMMENT" || word.rfind("COMMENT ", 0) == 0 ||
            word.rfind("COMMENT\t", 0) == 0) {
            std::size_t c = 7;
            while (c < word.size() && is_blank(word[c]))
                ++c;
            if (!build.comment(word.substr(c), at, error))
                return false;
            continue;
        }
        if (word == "META_START") {
            if (!build.begin_segment(at, error))
                return false;
            in_meta = true;
            continue;
        }
        if (word == "META_STOP") {
            if (!build.end_metadata(at, error))
                return false;
            in_meta = false;
            continue;
        }
        if (word == "COVARIANCE_START") {
            in_covariance = true;
            continue;
        }
        std::string key, value;
        std::size_t value_column = 0;
        if (keyword_line(line, first, key, value, value_column)) {
            const OemPlace value_at{line_number, static_cast<int>(value_column)};
            if (!(in_meta ? build.metadata_value(key, value, value_at, error)
                          : build.header_value(key, value, value_at, error)))
                return false;
            continue;
        }
        if (in_meta) {
            error = "line " + std::to_string(line_number) + ", column " +
                    std::to_string(first + 1) + ": expected KEYWORD = value in the metadata";
            return false;
        }
        std::vector<std::string> fields;
        std::vector<OemPlace> places;
        for (std::size_t i = first; i < last;) {
            std::size_t j = i;
            while (j < last && !is_blank(line[j]))
                ++j;
            fields.push_back(line.substr(i, j - i));
            places.push_back({line_number, static_cast<int>(i) + 1});
            while (j < last && is_blank(line[j]))
                ++j;
            i = j;
        }
        if (!build.state(fields, places, error))
            return false;
    }
    const OemPlace end_at{line_number + 1, 1};
    if (in_covariance) {
        error = "line " + std::to_string(line_number + 1) +
                ", column 1: COVARIANCE_START without COVARIANCE_STOP";
        return false;
    }
    return build.finish(end_at, error);
}

bool read_oem_text(std::string_view text, OemEphemeris &out, std::string &error)
{
    std::size_t first = 0;
    /* A byte-order mark and blanks before the first character. */
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        first = 3;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t' ||
                                   text[first] == '\r' || text[first] == '\n'))
        ++first;
    if (first < text.size() && text[first] == '<')
        return read_oem_xml(text, out, error);
    return read_oem_kvn(text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text, out, error);
}

bool read_oem_file(const std::string &path, OemEphemeris &out, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    if (!read_oem_text(whole.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace tavri_run
