/*
 * omm_kvn.cpp - orbit mean-elements messages in KVN: "KEY = value" lines,
 * each CCSDS_OMM_VERS line beginning a message.
 */
#include <string>

#include "io/kvn_line.h"
#include "omm_readers.h"

namespace tavri_run
{

namespace
{

/* The value of a keyword line: a unit in square brackets after a number
 * is not part of it; other brackets are the value's (a name may end in
 * them). */
std::string_view value_of(const KvnLine &line)
{
    double number = 0.0;
    if (line.units_column != 0 && read_omm_decimal(line.value, number))
        return line.value;
    return line.written;
}

} // namespace

bool read_omm_kvn(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault)
{
    records.clear();
    fault = TleFault{};
    int number = 0;
    std::size_t from = 0;
    KvnLine line;
    while (next_kvn_line(text, from, number, line)) {
        if (line.kind == KvnKind::blank || line.kind == KvnKind::comment)
            continue;
        if (line.kind == KvnKind::keyword && line.keyword == "CCSDS_OMM_VERS") {
            OmmRecord record;
            record.index = static_cast<int>(records.size());
            record.line = number;
            records.push_back(std::move(record));
        }
        if (records.empty()) {
            fault =
                omm_fault(number, line.column,
                          "KVN: expected CCSDS_OMM_VERS = ... before the message's other lines");
            return false;
        }
        OmmRecord &record = records.back();
        if (record.malformed)
            continue;
        if (line.kind != KvnKind::keyword) {
            record.malformed = true;
            if (line.kind == KvnKind::malformed)
                record.fault =
                    omm_fault(number, line.fault_column, std::string("KVN: ") + line.fault);
            else
                record.fault = omm_fault(number, line.column,
                                         line.kind == KvnKind::words
                                             ? "KVN: expected KEY = value"
                                             : "KVN: a key is capital letters, digits and '_'");
            continue;
        }
        record.fields.push_back({std::string(line.keyword), std::string(value_of(line)), number,
                                 line.value_column, ""});
    }
    if (records.empty()) {
        fault = omm_fault(number + 1, 1, "KVN: no CCSDS_OMM_VERS line");
        return false;
    }
    return true;
}

} // namespace tavri_run
