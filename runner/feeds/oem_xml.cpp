/*
 * oem_xml.cpp - the XML of an orbit ephemeris message (the NDM/XML
 * schema's oem element, alone or inside an ndm element), read by pugixml
 * and given to OemBuilder element by element, as the KVN reader gives its
 * lines.
 */
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include "oem_reader.h"

namespace tavri_run
{

namespace
{

/* Line and column of a byte offset, from the offsets where lines begin. */
class Places
{
  public:
    explicit Places(std::string_view text)
    {
        starts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                starts_.push_back(i + 1);
    }
    OemPlace at(std::ptrdiff_t offset) const
    {
        if (offset < 0)
            offset = 0;
        const auto after =
            std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::size_t>(offset));
        const std::size_t line = static_cast<std::size_t>(after - starts_.begin());
        return {static_cast<int>(line),
                static_cast<int>(static_cast<std::size_t>(offset) - starts_[line - 1]) + 1};
    }
    OemPlace of(const pugi::xml_node &node) const
    {
        /* The element's text where it has one, else the element. */
        const pugi::xml_node text = node.first_child();
        if (text && (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata))
            return at(text.offset_debug());
        return at(node.offset_debug());
    }
    OemPlace end() const { return {static_cast<int>(starts_.size()), 1}; }

  private:
    std::vector<std::size_t> starts_;
};

/* The element's name without its namespace prefix. */
std::string local_name(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

/* The element's text, outer blanks off. */
std::string text_of(const pugi::xml_node &node)
{
    std::string t = node.child_value();
    const std::size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    const std::size_t b = t.find_last_not_of(" \t\r\n");
    return t.substr(a, b - a + 1);
}

bool refuse(OemPlace at, const std::string &what, std::string &error)
{
    error =
        "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + what;
    return false;
}

/* The elements of a parent, comments of the document aside. */
std::vector<pugi::xml_node> elements(const pugi::xml_node &parent)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element)
            out.push_back(n);
    return out;
}

const char *const STATE_FIELDS[] = {"EPOCH", "X",     "Y",      "Z",      "X_DOT",
                                    "Y_DOT", "Z_DOT", "X_DDOT", "Y_DDOT", "Z_DDOT"};
const char *const STATE_UNITS[] = {"",     "km",   "km",      "km",      "km/s",
                                   "km/s", "km/s", "km/s**2", "km/s**2", "km/s**2"};

bool read_state(const pugi::xml_node &vector, const Places &places, OemBuilder &build,
                std::string &error)
{
    std::vector<std::string> fields;
    std::vector<OemPlace> where;
    std::size_t k = 0;
    for (const pugi::xml_node &n : elements(vector)) {
        const std::string name = local_name(n);
        if (name == "COMMENT")
            continue;
        if (k >= std::size(STATE_FIELDS) || name != STATE_FIELDS[k])
            return refuse(places.of(n),
                          "unexpected element " + name + " in stateVector" +
                              (k < std::size(STATE_FIELDS)
                                   ? std::string(" (expected ") + STATE_FIELDS[k] + ")"
                                   : std::string()),
                          error);
        const pugi::xml_attribute units = n.attribute("units");
        if (units && std::string(units.value()) != STATE_UNITS[k])
            return refuse(places.at(n.offset_debug()),
                          name + " in units '" + units.value() + "': only " + STATE_UNITS[k] +
                              " is read",
                          error);
        fields.push_back(text_of(n));
        where.push_back(places.of(n));
        ++k;
    }
    if (fields.empty())
        return refuse(places.of(vector), "a stateVector without EPOCH", error);
    if (fields.size() != 7 && fields.size() != 10)
        return refuse(places.of(vector),
                      "a stateVector has EPOCH, X, Y, Z, X_DOT, Y_DOT, Z_DOT (and optionally "
                      "X_DDOT, Y_DDOT, Z_DDOT); found " +
                          std::to_string(fields.size()) + " elements",
                      error);
    return build.state(fields, where, error);
}

bool read_segment(const pugi::xml_node &segment, const Places &places, OemBuilder &build,
                  std::string &error)
{
    if (!build.begin_segment(places.at(segment.offset_debug()), error))
        return false;
    pugi::xml_node metadata, data;
    for (const pugi::xml_node &n : elements(segment)) {
        const std::string name = local_name(n);
        if (name == "metadata" && !metadata && !data)
            metadata = n;
        else if (name == "data" && metadata && !data)
            data = n;
        else
            return refuse(places.of(n), "unexpected element " + name + " in segment", error);
    }
    if (!metadata)
        return refuse(places.at(segment.offset_debug()), "a segment without metadata", error);
    for (const pugi::xml_node &n : elements(metadata)) {
        const std::string name = local_name(n);
        if (name == "COMMENT") {
            if (!build.comment(text_of(n), places.of(n), error))
                return false;
        } else if (!build.metadata_value(name, text_of(n), places.of(n), error)) {
            return false;
        }
    }
    if (!build.end_metadata(places.at(metadata.offset_debug()), error))
        return false;
    if (!data)
        return refuse(places.at(segment.offset_debug()), "a segment without data", error);
    for (const pugi::xml_node &n : elements(data)) {
        const std::string name = local_name(n);
        if (name == "COMMENT") {
            if (!build.comment(text_of(n), places.of(n), error))
                return false;
        } else if (name == "stateVector") {
            if (!read_state(n, places, build, error))
                return false;
        } else if (name != "covarianceMatrix") {
            return refuse(places.of(n), "unexpected element " + name + " in data", error);
        }
    }
    return build.end_segment(places.at(data.offset_debug()), error);
}

} // namespace

bool read_oem_xml(std::string_view text, OemEphemeris &out, std::string &error)
{
    out = OemEphemeris{};
    out.xml = true;
    const Places places(text);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return refuse(places.at(parsed.offset),
                      std::string("the XML does not read: ") + parsed.description(), error);
    pugi::xml_node root = document.document_element();
    if (local_name(root) == "ndm") {
        pugi::xml_node inner;
        for (const pugi::xml_node &n : elements(root))
            if (local_name(n) == "oem") {
                inner = n;
                break;
            }
        if (!inner)
            return refuse(places.at(root.offset_debug()), "an ndm element without an oem element",
                          error);
        root = inner;
    }
    if (local_name(root) != "oem")
        return refuse(places.at(root.offset_debug()),
                      "the document's element is " + local_name(root) + ", not oem", error);
    OemBuilder build(out);
    const pugi::xml_attribute version = root.attribute("version");
    if (!version)
        return refuse(places.at(root.offset_debug()), "the oem element has no version attribute",
                      error);
    if (!build.header_value("CCSDS_OEM_VERS", version.value(), places.at(root.offset_debug()),
                            error))
        return false;
    pugi::xml_node header, body;
    for (const pugi::xml_node &n : elements(root)) {
        const std::string name = local_name(n);
        if (name == "header" && !header && !body)
            header = n;
        else if (name == "body" && header && !body)
            body = n;
        else
            return refuse(places.of(n), "unexpected element " + name + " in oem", error);
    }
    if (!header)
        return refuse(places.at(root.offset_debug()), "the oem element has no header", error);
    for (const pugi::xml_node &n : elements(header)) {
        const std::string name = local_name(n);
        if (name == "COMMENT") {
            if (!build.comment(text_of(n), places.of(n), error))
                return false;
        } else if (name == "CCSDS_OEM_VERS") {
            return refuse(places.of(n), "CCSDS_OEM_VERS is the oem element's version attribute",
                          error);
        } else if (!build.header_value(name, text_of(n), places.of(n), error)) {
            return false;
        }
    }
    if (!body)
        return refuse(places.at(root.offset_debug()), "the oem element has no body", error);
    for (const pugi::xml_node &n : elements(body)) {
        if (local_name(n) != "segment")
            return refuse(places.of(n), "unexpected element " + local_name(n) + " in body", error);
        if (!read_segment(n, places, build, error))
            return false;
    }
    return build.finish(places.end(), error);
}

} // namespace tavri_run
