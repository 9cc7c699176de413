/*
 * oem_kvn.cpp - the Keyword = Value Notation of an orbit ephemeris
 * message, line by line into OemBuilder.
 */
#include <vector>

#include "io/kvn_line.h"
#include "io/regular_file.h"
#include "oem_reader.h"

namespace tavri_run
{

namespace
{

// Reads an ephemeris from a file, picks its notation and parses the KVN form in one pass.
// read_oem_file loads the text, read_oem_text chooses the XML or KVN reader, and read_oem_kvn
// hands each line to an OemBuilder according to two flags, for metadata and covariance. The first
// refusal ends the read with false and a message that gains the path on its way out through
// read_oem_file.
std::string place_text(int line, int column)
{
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

} // namespace

bool read_oem_kvn(std::string_view text, OemEphemeris &out, std::string &error)
{
    out = OemEphemeris{};
    OemBuilder build(out);
    bool in_covariance = false, in_meta = false;
    int line_number = 0;
    std::size_t from = 0;
    KvnLine line;
    while (next_kvn_line(text, from, line_number, line)) {
        if (line.kind == KvnKind::blank)
            continue;
        // Tested before the covariance skip, so a malformed line is refused even inside a block
        // whose contents are set aside.
        if (line.kind == KvnKind::malformed) {
            error = place_text(line_number, line.fault_column) + line.fault;
            return false;
        }
        const std::string_view word = line.text;
        const OemPlace at{line_number, line.column};
        // Lines here must not go further: a keyword inside the block would otherwise be passed to
        // header_value, and a row of numbers to state.
        if (in_covariance) {
            if (word == "COVARIANCE_STOP")
                in_covariance = false;
            continue;
        }
        if (line.kind == KvnKind::comment) {
            if (!build.comment(std::string(line.value), at, error))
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
        if (line.kind == KvnKind::keyword) {
            /* No keyword of the message has units: brackets are the value's. */
            const std::string key(line.keyword), value(line.written);
            const OemPlace value_at{line_number, line.value_column};
            // Outside metadata a keyword goes to header_value even after the first segment;
            // whether it may stand there is the builder's decision.
            if (!(in_meta ? build.metadata_value(key, value, value_at, error)
                          : build.header_value(key, value, value_at, error)))
                return false;
            continue;
        }
        if (in_meta) {
            error =
                place_text(line_number, line.column) + "expected KEYWORD = value in the metadata";
            return false;
        }
        std::vector<std::string> fields;
        std::vector<OemPlace> places;
        // The two lists run in parallel: places[i] is where fields[i] begins, which lets the
        // builder name the column of a single bad number.
        for (const KvnWord &w : kvn_words(line)) {
            fields.emplace_back(w.text);
            places.push_back({line_number, w.column});
        }
        if (!build.state(fields, places, error))
            return false;
    }
    const OemPlace end_at{line_number + 1, 1};
    // Checked before finish because an unclosed block has swallowed the rest of the text, later
    // segments included.
    if (in_covariance) {
        error = place_text(line_number + 1, 1) + "COVARIANCE_START without COVARIANCE_STOP";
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
    // The mark is dropped but leading blank lines stay, so that line numbers match the file. A
    // text that is empty or all blanks also comes here.
    return read_oem_kvn(text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text, out, error);
}

bool read_oem_file(const std::string &path, OemEphemeris &out, std::string &error)
{
    std::string text;
    if (!read_regular_file(path, "an ephemeris is read from a file", OEM_FILE_MOST, text, error))
        return false;
    if (!read_oem_text(text, out, error)) {
        // The path is added to parse errors alone; read_regular_file was given the path and words
        // its own.
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace tavri_run
