/*
 * omm_kvn.cpp - orbit mean-elements messages in KVN: "KEY = value" lines,
 * each CCSDS_OMM_VERS line beginning a message.
 */
#include <cctype>
#include <string>

#include "omm_readers.h"

namespace tavri_run
{

namespace
{

bool key_text(std::string_view key)
{
    if (key.empty())
        return false;
    for (const char c : key)
        if (!std::isupper(static_cast<unsigned char>(c)) &&
            !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

/* The column (from 1) of text's first character within line. */
int column_of(std::string_view line, std::string_view text)
{
    return static_cast<int>(text.data() - line.data()) + 1;
}

} // namespace

bool read_omm_kvn(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault)
{
    records.clear();
    fault = TleFault{};
    int number = 0;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(from, end - from);
        from = end + 1;
        ++number;
        const std::string_view content = omm_trimmed(line);
        if (content.empty() || content.substr(0, 7) == "COMMENT")
            continue;
        const std::size_t equals = content.find('=');
        const std::string_view key =
            omm_trimmed(content.substr(0, equals == std::string_view::npos ? 0 : equals));
        if (key == "CCSDS_OMM_VERS") {
            OmmRecord record;
            record.index = static_cast<int>(records.size());
            record.line = number;
            records.push_back(std::move(record));
        }
        if (records.empty()) {
            fault =
                omm_fault(number, column_of(line, content),
                          "KVN: expected CCSDS_OMM_VERS = ... before the message's other lines");
            return false;
        }
        OmmRecord &record = records.back();
        if (record.malformed)
            continue;
        if (equals == std::string_view::npos || !key_text(key)) {
            record.malformed = true;
            record.fault = omm_fault(number, column_of(line, content),
                                     equals == std::string_view::npos
                                         ? "KVN: expected KEY = value"
                                         : "KVN: a key is capital letters, digits and '_'");
            continue;
        }
        std::string_view value = omm_trimmed(content.substr(equals + 1));
        /* A unit in square brackets after a number is not part of it (a
         * name may end in brackets). */
        if (!value.empty() && value.back() == ']') {
            const std::size_t open = value.rfind('[');
            double number = 0.0;
            if (open != std::string_view::npos &&
                read_omm_decimal(omm_trimmed(value.substr(0, open)), number))
                value = omm_trimmed(value.substr(0, open));
        }
        const int column =
            value.empty() ? static_cast<int>(line.size()) + 1 : column_of(line, value);
        record.fields.push_back({std::string(key), std::string(value), number, column, ""});
    }
    if (records.empty()) {
        fault = omm_fault(number + 1, 1, "KVN: no CCSDS_OMM_VERS line");
        return false;
    }
    return true;
}

} // namespace tavri_run
