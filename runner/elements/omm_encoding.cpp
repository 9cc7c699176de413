/*
 * omm_encoding.cpp - an element-set file's encoding told from its first
 * bytes, and the reader of each.
 */
#include <algorithm>
#include <string>

#include "omm_readers.h"

namespace tavri_run
{

namespace
{

/* The first line other than blank and COMMENT lines, trimmed. */
std::string_view first_content_line(std::string_view text)
{
    // A last line without a line feed ends at the text's end; from then becomes size + 1, which
    // stops the loop. Text cut in the middle of a line is therefore still read up to the cut.
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = omm_trimmed(text.substr(from, end - from));
        from = end + 1;
        if (!line.empty() && line.substr(0, 7) != "COMMENT")
            return line;
    }
    return {};
}

// Expects text with the white space before it already removed. substr cuts at the end of a short
// text, so no length check is needed before the comparisons.
bool xml_start(std::string_view text)
{
    if (text.substr(0, 5) == "<?xml" || text.substr(0, 4) == "<!--")
        return true;
    // The character after the name must end it: "<omm id=" is taken, "<ommx>" is not. A text of
    // exactly these four characters is taken too.
    for (const std::string_view element : {"<ndm", "<omm"})
        if (text.substr(0, 4) == element &&
            (text.size() == 4 || text[4] == '>' || text[4] == '/' || text[4] == ' ' ||
             text[4] == '\t' || text[4] == '\r' || text[4] == '\n'))
            return true;
    return false;
}

bool names_a_field(std::string_view header)
{
    // The bound is <= so that an empty cell after a last comma is still visited. For "a,b" from
    // takes the values 0 and 2, then 4, which is past the size of 3 and ends the loop.
    for (std::size_t from = 0; from <= header.size();) {
        std::size_t end = header.find(',', from);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view cell = omm_trimmed(header.substr(from, end - from));
        // Quotes come off only as a pair; the size test keeps a lone quote from counting as both
        // the opening and the closing one.
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
            cell = cell.substr(1, cell.size() - 2);
        if (cell == "NORAD_CAT_ID" || cell == "MEAN_MOTION")
            return true;
        from = end + 1;
    }
    return false;
}

} // namespace

std::string_view omm_trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Without this return, npos would go to substr as a start and make it throw.
    if (first == std::string_view::npos)
        return text.substr(0, 0);
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void omm_line_column(std::string_view text, std::size_t offset, int &line, int &column)
{
    /* A parser may report an error at the end of the text as past it. */
    offset = std::min(offset, text.size());
    line = 1;
    std::size_t start = 0;
    for (std::size_t k = 0; k < offset && k < text.size(); ++k)
        if (text[k] == '\n')
            ++line, start = k + 1;
    column = static_cast<int>(offset - start) + 1;
}

ElementSetEncoding element_set_encoding(std::string_view head)
{
    std::string_view text = head;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos) {
        /* JSON: an array of objects (or an empty one) or an object of
         * members; XML: a declaration, a comment, an ndm or omm element.
         * A name line that merely begins with one of '[', '{', '<' (a
         * three-line set's) is not taken for them. */
        const std::string_view from = text.substr(first);
        // The search starts at 1 to skip the opening character. With nothing after it, after is
        // '\0', which matches no accepted pair, so a lone '[' falls through to the line tests.
        const std::size_t next = from.find_first_not_of(" \t\r\n", 1);
        const char after = next == std::string_view::npos ? '\0' : from[next];
        if ((from[0] == '[' && (after == '{' || after == ']')) ||
            (from[0] == '{' && (after == '"' || after == '}')))
            return ElementSetEncoding::omm_json;
        if (xml_start(from))
            return ElementSetEncoding::omm_xml;
    }
    const std::string_view line = first_content_line(text);
    if (line.substr(0, 14) == "CCSDS_OMM_VERS")
        return ElementSetEncoding::omm_kvn;
    // The comma alone is not enough: a satellite name line may hold one, and it stays with the
    // two-line sets unless a cell is one of the two field names.
    if (line.find(',') != std::string_view::npos && names_a_field(line))
        return ElementSetEncoding::omm_csv;
    return ElementSetEncoding::two_line;
}

const char *element_set_encoding_name(ElementSetEncoding encoding)
{
    switch (encoding) {
    case ElementSetEncoding::omm_json:
        return "OMM JSON";
    case ElementSetEncoding::omm_csv:
        return "OMM CSV";
    case ElementSetEncoding::omm_xml:
        return "OMM XML";
    case ElementSetEncoding::omm_kvn:
        return "OMM KVN";
    case ElementSetEncoding::two_line:
        // Leaves the switch for the return below it, which also serves a value outside the
        // enumerators.
        break;
    }
    return "two-line sets";
}

bool read_omm_records(std::string_view text, ElementSetEncoding encoding,
                      std::vector<OmmRecord> &records, TleFault &fault)
{
    switch (encoding) {
    case ElementSetEncoding::omm_json:
        return read_omm_json(text, records, fault);
    case ElementSetEncoding::omm_csv:
        return read_omm_csv(text, records, fault);
    case ElementSetEncoding::omm_xml:
        return read_omm_xml(text, records, fault);
    case ElementSetEncoding::omm_kvn:
        return read_omm_kvn(text, records, fault);
    case ElementSetEncoding::two_line:
        break;
    }
    // No reader runs for two_line, so the records of an earlier call are dropped and the fault is
    // set here.
    records.clear();
    fault = omm_fault(1, 1, "not an orbit mean-elements message");
    return false;
}

} // namespace tavri_run
