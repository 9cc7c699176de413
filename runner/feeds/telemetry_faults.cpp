/*
 * telemetry_faults.cpp - the names of the telemetry link's faults.
 */
#include "telemetry_faults.h"

namespace tavri_run
{

namespace
{

struct FaultName {
    const char *name;
    Fault fault;
};
const FaultName FAULT_NAMES[] = {{"drop", Fault::drop},
                                 {"stale", Fault::stale},
                                 {"late", Fault::late},
                                 {"outage", Fault::outage}};

} // namespace

// Clears faults before reading, so after a false return it holds the words accepted before the bad
// one: "drop,foo" leaves drop set.
bool parse_fault_list(const std::string &text, Faults &faults, std::string &error)
{
    faults = Faults();
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        // For the last word comma is npos, and the huge count that results is cut by substr to the
        // end of text. An empty word, from empty text or a trailing comma, matches no name and is
        // refused.
        const std::string word = text.substr(from, comma - from);
        bool known = false;
        if (word == "all")
            faults |= ALL_FAULTS, known = true;
        // Adds nothing and clears nothing, so "none,drop" gives drop.
        if (word == "none")
            known = true;
        for (const FaultName &f : FAULT_NAMES)
            if (word == f.name)
                faults |= f.fault, known = true;
        if (!known) {
            error = "unknown fault '" + word + "' (known: drop, stale, late, outage, all, none)";
            return false;
        }
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

std::string fault_list_text(Faults faults)
{
    std::string text;
    // Names come out in table order, whatever order they were given in: "late,drop" prints as
    // "drop,late".
    for (const FaultName &f : FAULT_NAMES)
        if (faults.has(f.fault))
            text += (text.empty() ? "" : ",") + std::string(f.name);
    return text.empty() ? "none" : text;
}

} // namespace tavri_run
