/*
 * omm_xml.cpp - orbit mean-elements messages in NDM/XML, read with
 * pugixml.
 */
#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "omm_readers.h"

namespace tavri_run
{

namespace
{

/* The parts of a message whose elements are fields. */
const char *const FIELD_PARTS[] = {"metadata", "data/meanElements", "data/tleParameters"};

// Turns a node into a line and column of text. Pugixml counts an element's offset from its name,
// past the "<", and a text node's from its first character; -1, where it knows no offset, is taken
// as the beginning of the file. The text must be the very bytes the document was loaded from.
void place(std::string_view text, const pugi::xml_node &node, int &line, int &column)
{
    const std::ptrdiff_t offset = node.offset_debug();
    omm_line_column(text, offset < 0 ? 0 : static_cast<std::size_t>(offset), line, column);
}

/* One omm element as a record. */
OmmRecord omm_record(std::string_view text, const pugi::xml_node &omm, int index)
{
    OmmRecord record;
    record.index = index;
    int column = 0;
    place(text, omm, record.line, column);
    const pugi::xml_node segment = omm.child("body").child("segment");
    // A null node's child() is null again, so this one test catches a missing body as well as a
    // missing segment. The record keeps its index and line, and the messages after it are still
    // read.
    if (!segment) {
        record.malformed = true;
        record.fault = omm_fault(record.line, column, "omm: no body/segment element");
        return record;
    }
    // A part that is absent gives a null parent with no children, which is no fault here:
    // omm_element_set refuses the required fields that are missing.
    for (const char *part : FIELD_PARTS) {
        const pugi::xml_node parent = segment.first_element_by_path(part);
        for (const pugi::xml_node &element : parent.children()) {
            if (element.type() != pugi::node_element || std::strcmp(element.name(), "COMMENT") == 0)
                continue;
            OmmField field;
            field.name = element.name();
            const pugi::xml_node value = element.first_child();
            // Marked, not refused at once, since an element with a structure inside matters only
            // if its field is one that is used.
            if (element.find_child(
                    [](const pugi::xml_node &n) { return n.type() == pugi::node_element; }))
                field.wrong_kind = "an element with elements inside";
            const std::string_view raw = element.child_value();
            field.value = std::string(omm_trimmed(raw));
            if (value && (value.type() == pugi::node_pcdata || value.type() == pugi::node_cdata)) {
                place(text, value, field.line, field.column);
                /* The value's first character, past the spaces before it. */
                const std::size_t lead = raw.find_first_not_of(" \t\r\n");
                // For "\n  15.5" lead is 3: the newline moves to column 1 of the next line and the
                // two spaces to column 3, where the 1 stands.
                for (std::size_t k = 0; lead != std::string_view::npos && k < lead; ++k) {
                    if (raw[k] == '\n')
                        ++field.line, field.column = 1;
                    else
                        ++field.column;
                }
            } else {
                // An element with no text has no value to point at, so the place is that of the
                // element's own name.
                place(text, element, field.line, field.column);
            }
            record.fields.push_back(std::move(field));
        }
    }
    return record;
}

} // namespace

// False is for the document as a whole: XML that does not parse, another root element, or an ndm
// without omm; records is then empty. A single malformed omm still returns true and carries its
// fault in its record.
bool read_omm_xml(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault)
{
    records.clear();
    fault = TleFault{};
    pugi::xml_document document;
    /* Line ends as they are, so that the offsets of nodes are those of the
     * file (CRs are trimmed from values); no document type declaration
     * is kept (entities are not expanded in any case). */
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        omm_line_column(text, static_cast<std::size_t>(parsed.offset), fault.line, fault.column);
        fault.what = std::string("XML: ") + parsed.description();
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "omm") == 0) {
        records.push_back(omm_record(text, root, 0));
        return true;
    }
    if (std::strcmp(root.name(), "ndm") != 0) {
        place(text, root, fault.line, fault.column);
        fault.what =
            std::string("XML: expected an ndm or omm element, found <") + root.name() + ">";
        return false;
    }
    // Direct children of ndm named omm are taken, other messages beside them passed over; the size
    // before each push is the index from 0.
    for (const pugi::xml_node &omm : root.children("omm"))
        records.push_back(omm_record(text, omm, static_cast<int>(records.size())));
    if (records.empty()) {
        place(text, root, fault.line, fault.column);
        fault.what = "XML: the ndm element holds no omm element";
        return false;
    }
    return true;
}

} // namespace tavri_run
