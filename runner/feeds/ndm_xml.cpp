/*
 * ndm_xml.cpp - what the XML readers of the navigation data messages
 * share.
 */
#include "ndm_xml.h"

#include <algorithm>
#include <cstring>

namespace tavri_run
{

// Turns message text into an XML tree and checks its outer shape, with errors that name a line and
// column. Line starts are gathered once, and byte offsets from the parser are then looked up among
// them. A caller first gets the message element, then splits it into header and body, and each
// segment into metadata and data. The nodes handed out point into the caller's document, which
// must outlive them. Each check stops at the first fault and returns false with the error set.
XmlPlaces::XmlPlaces(std::string_view text) : text_(text)
{
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts_.push_back(i + 1);
}

TextPlace XmlPlaces::at(std::ptrdiff_t offset) const
{
    if (offset < 0)
        offset = 0;
    const std::size_t o = static_cast<std::size_t>(offset);
    // The line feed of a CRLF pair counts as the carriage return before it: in "ab\r\n" offset 3
    // is given as column 3, not 4.
    if (o > 0 && o < text_.size() && text_[o] == '\n' && text_[o - 1] == '\r')
        --offset;
    const auto after =
        std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::size_t>(offset));
    const std::size_t line = static_cast<std::size_t>(after - starts_.begin());
    return {static_cast<int>(line),
            static_cast<int>(static_cast<std::size_t>(offset) - starts_[line - 1]) + 1};
}

TextPlace XmlPlaces::of(const pugi::xml_node &node) const
{
    // An element that begins with text is placed at that text, so an error about a value points at
    // the value and not at the tag.
    const pugi::xml_node text = node.first_child();
    if (text && (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata))
        return at(text.offset_debug());
    return at(node.offset_debug());
}

TextPlace XmlPlaces::end() const
{
    return {static_cast<int>(starts_.size()), 1};
}

// Drops a namespace prefix without checking what it is bound to: "x:header" and "header" both give
// "header".
std::string local_name(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

std::vector<pugi::xml_node> child_elements(const pugi::xml_node &parent)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element)
            out.push_back(n);
    return out;
}

// Joins the node's own text pieces, since a comment or CDATA section can split a value: "12<!-- c
// -->34" gives "1234". Text inside child elements is left out, and blank text gives an empty
// string.
std::string element_text(const pugi::xml_node &node)
{
    std::string t;
    for (const pugi::xml_node &part : node.children())
        if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata)
            t += part.value();
    const std::size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    const std::size_t b = t.find_last_not_of(" \t\r\n");
    return t.substr(a, b - a + 1);
}

// Always false, so that a check can set the error and fail in one return statement.
bool refuse_at(TextPlace at, const std::string &what, std::string &error)
{
    error =
        "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + what;
    return false;
}

bool read_ndm_message(std::string_view text, const XmlPlaces &places, const char *name,
                      pugi::xml_document &document, pugi::xml_node &message, std::string &error)
{
    // Naming UTF-8 rules out a guessed encoding and a conversion, which would shift the parser's
    // offsets away from those in text.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return refuse_at(places.at(parsed.offset),
                         std::string("the XML does not read: ") + parsed.description(), error);
    pugi::xml_node root = document.document_element();
    if (local_name(root) == "ndm") {
        pugi::xml_node inner;
        // The first child with the wanted name is taken; other children of the ndm element are not
        // looked at.
        for (const pugi::xml_node &n : child_elements(root))
            if (local_name(n) == name) {
                inner = n;
                break;
            }
        if (!inner)
            return refuse_at(places.at(root.offset_debug()),
                             std::string("an ndm element without an ") + name + " element", error);
        root = inner;
    }
    if (local_name(root) != name)
        return refuse_at(places.at(root.offset_debug()),
                         "the document's element is " + local_name(root) + ", not " + name, error);
    message = root;
    return true;
}

// Header and body must come in as null nodes, because the order check reads them to know what has
// been seen. A missing body is no error here: body stays null and the result is true.
bool message_header_and_body(const pugi::xml_node &message, const XmlPlaces &places,
                             pugi::xml_node &header, pugi::xml_node &body, std::string &error)
{
    const std::string name = local_name(message);
    for (const pugi::xml_node &n : child_elements(message)) {
        const std::string element = local_name(n);
        if (element == "header" && !header && !body)
            header = n;
        else if (element == "body" && header && !body)
            body = n;
        else
            return refuse_at(places.of(n), "unexpected element " + element + " in " + name, error);
    }
    // Reached without a header only when the message has no child elements, as anything else in
    // first place was refused above.
    if (!header)
        return refuse_at(places.at(message.offset_debug()),
                         "the " + name + " element has no header", error);
    return true;
}

// Takes metadata, then at most one data element, under the same null-on-entry rule; data stays
// null when the segment has none.
bool segment_metadata_and_data(const pugi::xml_node &segment, const XmlPlaces &places,
                               pugi::xml_node &metadata, pugi::xml_node &data, std::string &error)
{
    for (const pugi::xml_node &n : child_elements(segment)) {
        const std::string name = local_name(n);
        if (name == "metadata" && !metadata && !data)
            metadata = n;
        else if (name == "data" && metadata && !data)
            data = n;
        else
            return refuse_at(places.of(n), "unexpected element " + name + " in segment", error);
    }
    if (!metadata)
        return refuse_at(places.at(segment.offset_debug()), "a segment without metadata", error);
    return true;
}

} // namespace tavri_run
