/*
 * omm_catalogue.cpp - the choice of one set among an orbit mean-elements
 * file's records.
 */
#include "omm_catalogue.h"

namespace tavri_run
{

bool choose_omm_element_set(std::string_view text, ElementSetEncoding encoding,
                            const std::string &label, const std::string &selector,
                            double run_epoch_unix, ElementSetChoice &choice, std::string &error)
{
    std::vector<OmmRecord> records;
    TleFault fault;
    // A text that cannot be split into records refuses the whole file; only faults within a record
    // reach the chooser.
    if (!read_omm_records(text, encoding, records, fault)) {
        error = tle_fault_text(label, fault);
        return false;
    }
    ElementSetChooser chooser(label, selector, run_epoch_unix);
    ElementSet set;
    for (const OmmRecord &record : records) {
        // Without a selector the first record decides, and the rest need not be converted.
        if (chooser.decided())
            break;
        if (omm_element_set(record, set, fault))
            chooser.take(set);
        else
            chooser.take(fault);
    }
    if (!chooser.choose(choice, error))
        return false;
    // Set after choose, which resets choice and with it the encoding to its default.
    choice.encoding = element_set_encoding_name(encoding);
    return true;
}

bool parse_omm_element_sets(std::string_view text, ElementSetEncoding encoding,
                            const std::string &label, std::vector<ElementSet> &sets,
                            std::string &error)
{
    // Earlier content is dropped even when reading fails.
    sets.clear();
    std::vector<OmmRecord> records;
    TleFault fault;
    if (!read_omm_records(text, encoding, records, fault)) {
        error = tle_fault_text(label, fault);
        return false;
    }
    for (const OmmRecord &record : records) {
        ElementSet set;
        // Unlike the choice above, one bad record ends the reading; sets then still holds those
        // before it, so callers must go by the result.
        if (!omm_element_set(record, set, fault)) {
            error = tle_fault_text(label, fault);
            return false;
        }
        sets.push_back(set);
    }
    return true;
}

} // namespace tavri_run
