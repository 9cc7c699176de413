/*
 * ndm_xml.h - what the XML readers of the navigation data messages (OEM,
 * AEM; the NDM/XML schema, CCSDS 505.0-B) share: the document read by
 * pugixml, the message's element alone or inside an ndm element, element
 * names without their namespace prefix, values with their places.
 */
#ifndef TAVRI_RUN_NDM_XML_H
#define TAVRI_RUN_NDM_XML_H

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text_place.h"

namespace tavri_run
{

/* Line and column of a byte offset of a text, from the offsets where its
 * lines begin. */
class XmlPlaces
{
  public:
    explicit XmlPlaces(std::string_view text);
    /* The place of a byte offset (pugixml's offset_debug); the end of a
     * line is where its CR LF begins. */
    TextPlace at(std::ptrdiff_t offset) const;
    /* The place of an element: its text where it has one, else its tag. */
    TextPlace of(const pugi::xml_node &node) const;
    /* The line after the last. */
    TextPlace end() const;

  private:
    std::string_view text_;
    std::vector<std::size_t> starts_;
};

/* The element's name without its namespace prefix. */
std::string local_name(const pugi::xml_node &node);

/* The elements of a parent, the document's comments aside. */
std::vector<pugi::xml_node> child_elements(const pugi::xml_node &parent);

/* An element's text, its CDATA sections with it, outer blanks off. */
std::string element_text(const pugi::xml_node &node);

/* false, with error "line L, column C: what". */
bool refuse_at(TextPlace at, const std::string &what, std::string &error);

/* Given: text, a whole message; name, its element ("oem", "aem").
 * Returned: document, the text read, and message, its element: the
 * document's own, or the first of that name inside an ndm element; false
 * with error "line L, column C: ..." when the XML does not read or holds
 * no such element. */
bool read_ndm_message(std::string_view text, const XmlPlaces &places, const char *name,
                      pugi::xml_document &document, pugi::xml_node &message, std::string &error);

/* Given: message, the message's element.  Returned: its header and body
 * elements, in that order and nothing else; false with error.  A missing
 * body is left empty for the caller to refuse. */
bool message_header_and_body(const pugi::xml_node &message, const XmlPlaces &places,
                             pugi::xml_node &header, pugi::xml_node &body, std::string &error);

/* Given: segment, a segment element.  Returned: its metadata and data
 * elements, in that order and nothing else; false with error.  A missing
 * data element is left empty for the caller to refuse. */
bool segment_metadata_and_data(const pugi::xml_node &segment, const XmlPlaces &places,
                               pugi::xml_node &metadata, pugi::xml_node &data, std::string &error);

} // namespace tavri_run

#endif
