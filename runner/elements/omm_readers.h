/*
 * omm_readers.h - the four encodings of orbit mean-elements messages
 * (CCSDS 502.0-B-3), each read into records of fields (omm_record.h), and
 * the encoding of a file told from its content.
 *
 * - JSON: an array of objects, or one object; each object a record, its
 *   members the fields, a value a JSON number or a string (both services'
 *   habits).  Read with nlohmann-json; a number keeps its own text.
 * - CSV: a header row naming the fields, then a record a row; cells
 *   separated by commas, in double quotes where they hold a comma or a
 *   quote ("" for a quote), CR LF or LF line ends; blank lines passed over.
 * - XML: NDM/XML, an omm element or an ndm element of omm elements; the
 *   fields are the elements in body/segment/metadata, .../data/meanElements
 *   and .../data/tleParameters.  Read with pugixml (no document type, no
 *   entities beyond XML's own).
 * - KVN: "KEY = value" lines, a number's unit in square brackets after it
 *   allowed; COMMENT and blank lines passed over; each CCSDS_OMM_VERS line
 *   begins a message, so that a file may hold many.
 * Values are taken with the spaces around them removed (JSON strings as
 * they are).
 */
#ifndef TAVRI_RUN_OMM_READERS_H
#define TAVRI_RUN_OMM_READERS_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "omm_record.h"

namespace tavri_run
{

enum class ElementSetEncoding { two_line, omm_json, omm_csv, omm_xml, omm_kvn };

/* Given: head, the first bytes of a file (a few kB).  Returned: its
 * encoding: JSON when the text other than white space (and a UTF-8
 * byte-order mark) begins with '[' and then '{' or ']', or '{' and then '"'
 * or '}'; XML when it begins with "<?xml", "<!--", or an ndm or omm
 * element; KVN when the
 * first line other than blank and COMMENT lines begins with
 * CCSDS_OMM_VERS; CSV when that line's cells (commas between them) name
 * NORAD_CAT_ID or MEAN_MOTION; two-line sets otherwise. */
ElementSetEncoding element_set_encoding(std::string_view head);

/* "two-line sets", "OMM JSON", "OMM CSV", "OMM XML", "OMM KVN". */
const char *element_set_encoding_name(ElementSetEncoding encoding);

/* Given: text, a whole file in the encoding.  Returned: records, every
 * record in file order (malformed ones marked, for the choice to pass
 * over).  False with fault when the file as a whole does not read (JSON or
 * XML syntax, a CSV header naming a field twice, KVN fields before
 * CCSDS_OMM_VERS): its line and column, or for JSON a byte offset made
 * into them. */
bool read_omm_json(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault);
bool read_omm_csv(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault);
bool read_omm_xml(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault);
bool read_omm_kvn(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault);

/* The reader of the encoding (not two_line). */
bool read_omm_records(std::string_view text, ElementSetEncoding encoding,
                      std::vector<OmmRecord> &records, TleFault &fault);

/* A fault of a file at line and column (from 1). */
inline TleFault omm_fault(int line, int column, std::string what)
{
    TleFault fault;
    fault.line = line;
    fault.column = column;
    fault.what = std::move(what);
    return fault;
}

/* Line and column (from 1) of byte offset in text (an offset past the
 * end taken as the end). */
void omm_line_column(std::string_view text, std::size_t offset, int &line, int &column);

/* The text without the spaces, tabs and CRs around it. */
std::string_view omm_trimmed(std::string_view text);

} // namespace tavri_run

#endif
