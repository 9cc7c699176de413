/*
 * oem_xml.cpp - the XML of an orbit ephemeris message (the NDM/XML
 * schema's oem element, alone or inside an ndm element), read by pugixml
 * and given to OemBuilder element by element, as the KVN reader gives its
 * lines.
 */
#include <vector>

#include "ndm_xml.h"
#include "oem_reader.h"

namespace tavri_run
{

namespace
{

// Walks the XML tree of an ephemeris message and passes its contents to an OemBuilder in document
// order. read_oem_xml gives the version and header, read_segment each segment's metadata and data,
// and read_state turns one stateVector into a list of values. Texts travel with their place in the
// source, so that a refusal can name line and column. The first refusal stops the walk, and
// build.finish is reached only when all segments were accepted.
const char *const STATE_FIELDS[] = {"EPOCH", "X",     "Y",      "Z",      "X_DOT",
                                    "Y_DOT", "Z_DOT", "X_DDOT", "Y_DDOT", "Z_DDOT"};
// Read with the same index as STATE_FIELDS, so both tables must keep the same length and order:
// index 4 pairs X_DOT with km/s.
const char *const STATE_UNITS[] = {"",     "km",   "km",      "km",      "km/s",
                                   "km/s", "km/s", "km/s**2", "km/s**2", "km/s**2"};

// The builder receives values without their names, so position alone gives them meaning; that is
// why the elements must come in exactly the table's order.
bool read_state(const pugi::xml_node &vector, const XmlPlaces &places, OemBuilder &build,
                std::string &error)
{
    std::vector<std::string> fields;
    std::vector<OemPlace> where;
    std::size_t k = 0;
    for (const pugi::xml_node &n : child_elements(vector)) {
        const std::string name = local_name(n);
        // Skipped before k is advanced, so a comment between two values does not shift the
        // expected name.
        if (name == "COMMENT")
            continue;
        // The bound is tested first, which keeps an eleventh element from reading past the table.
        if (k >= std::size(STATE_FIELDS) || name != STATE_FIELDS[k])
            return refuse_at(places.of(n),
                             "unexpected element " + name + " in stateVector" +
                                 (k < std::size(STATE_FIELDS)
                                      ? std::string(" (expected ") + STATE_FIELDS[k] + ")"
                                      : std::string()),
                             error);
        const pugi::xml_attribute units = n.attribute("units");
        // A missing units attribute is accepted; one that is present must match exactly, so X_DOT
        // in m/s is refused rather than converted.
        if (units && std::string(units.value()) != STATE_UNITS[k])
            return refuse_at(places.at(n.offset_debug()),
                             name + " in units '" + units.value() + "': only " + STATE_UNITS[k] +
                                 " is read",
                             error);
        fields.push_back(element_text(n));
        where.push_back(places.of(n));
        ++k;
    }
    if (fields.empty())
        return refuse_at(places.of(vector), "a stateVector without EPOCH", error);
    // Names and order are already settled, so the count is enough: EPOCH and six values make 7,
    // three accelerations make 10. Eight or nine would be an acceleration cut short.
    if (fields.size() != 7 && fields.size() != 10)
        return refuse_at(places.of(vector),
                         "a stateVector has EPOCH, X, Y, Z, X_DOT, Y_DOT, Z_DOT (and optionally "
                         "X_DDOT, Y_DDOT, Z_DDOT); found " +
                             std::to_string(fields.size()) + " elements",
                         error);
    return build.state(fields, where, error);
}

bool read_segment(const pugi::xml_node &segment, const XmlPlaces &places, OemBuilder &build,
                  std::string &error)
{
    if (!build.begin_segment(places.at(segment.offset_debug()), error))
        return false;
    pugi::xml_node metadata, data;
    if (!segment_metadata_and_data(segment, places, metadata, data, error))
        return false;
    for (const pugi::xml_node &n : child_elements(metadata)) {
        const std::string name = local_name(n);
        if (name == "COMMENT") {
            if (!build.comment(element_text(n), places.of(n), error))
                return false;
        } else if (!build.metadata_value(name, element_text(n), places.of(n), error)) {
            return false;
        }
    }
    // Closed before the data is visited, so the builder has the complete metadata when the first
    // state arrives.
    if (!build.end_metadata(places.at(metadata.offset_debug()), error))
        return false;
    // A null pugixml node tests false. Asking only now lets a fault in the metadata be reported
    // ahead of the absent data.
    if (!data)
        return refuse_at(places.at(segment.offset_debug()), "a segment without data", error);
    for (const pugi::xml_node &n : child_elements(data)) {
        const std::string name = local_name(n);
        if (name == "COMMENT") {
            if (!build.comment(element_text(n), places.of(n), error))
                return false;
        } else if (name == "stateVector") {
            if (!read_state(n, places, build, error))
                return false;
        } else if (name != "covarianceMatrix") {
            // A covarianceMatrix falls through all the branches and is set aside without its
            // contents being looked at.
            return refuse_at(places.of(n), "unexpected element " + name + " in data", error);
        }
    }
    // The segment element has an explicit end, so the segment is closed here; the KVN loop makes
    // no such call.
    return build.end_segment(places.at(data.offset_debug()), error);
}

} // namespace

bool read_oem_xml(std::string_view text, OemEphemeris &out, std::string &error)
{
    out = OemEphemeris{};
    // Set after the reset above, which would clear it.
    out.xml = true;
    const XmlPlaces places(text);
    // The document owns the tree, and root, header, body and the nodes below are handles into it,
    // so it must live until the walk is over.
    pugi::xml_document document;
    pugi::xml_node root;
    if (!read_ndm_message(text, places, "oem", document, root, error))
        return false;
    OemBuilder build(out);
    const pugi::xml_attribute version = root.attribute("version");
    if (!version)
        return refuse_at(places.at(root.offset_debug()), "the oem element has no version attribute",
                         error);
    // The version is passed under its KVN keyword and ahead of the other header values, so the
    // builder handles both notations by one rule.
    if (!build.header_value("CCSDS_OEM_VERS", version.value(), places.at(root.offset_debug()),
                            error))
        return false;
    pugi::xml_node header, body;
    if (!message_header_and_body(root, places, header, body, error))
        return false;
    for (const pugi::xml_node &n : child_elements(header)) {
        const std::string name = local_name(n);
        if (name == "COMMENT") {
            if (!build.comment(element_text(n), places.of(n), error))
                return false;
        } else if (name == "CCSDS_OEM_VERS") {
            // The version was already given from the attribute; an element of this name would give
            // it a second time.
            return refuse_at(places.of(n), "CCSDS_OEM_VERS is the oem element's version attribute",
                             error);
        } else if (!build.header_value(name, element_text(n), places.of(n), error)) {
            return false;
        }
    }
    if (!body)
        return refuse_at(places.at(root.offset_debug()), "the oem element has no body", error);
    for (const pugi::xml_node &n : child_elements(body)) {
        if (local_name(n) != "segment")
            return refuse_at(places.of(n), "unexpected element " + local_name(n) + " in body",
                             error);
        if (!read_segment(n, places, build, error))
            return false;
    }
    // A body without segments gets here with no begin_segment made, which leaves the verdict on it
    // to finish.
    return build.finish(places.end(), error);
}

} // namespace tavri_run
