/*
 * aem_xml.cpp - the XML of an attitude ephemeris message (the NDM/XML
 * schema's aem element, CCSDS 505.0-B, alone or inside an ndm element),
 * read by pugixml and given to AemBuilder element by element, as the KVN
 * reader gives its lines.
 *
 *   aem version="..."  header (COMMENT, CREATION_DATE, ORIGINATOR, ...)
 *     body  segment+ (metadata (COMMENT, OBJECT_NAME, ...),
 *                     data (COMMENT, attitudeState+))
 *   attitudeState: quaternionEphemeris (EPOCH, quaternion),
 *     quaternionDerivative (EPOCH, quaternion, quaternionRate),
 *     quaternionEulerRate (EPOCH, quaternion, rotationRates) or
 *     quaternionAngVel (EPOCH, quaternion, angVel), as ATTITUDE_TYPE says;
 *   quaternion: QC, Q1, Q2, Q3 or Q1, Q2, Q3, QC.
 */
#include <vector>

#include "aem_attitude.h"
#include "aem_builder.h"
#include "ndm_xml.h"

namespace tavri_run
{

namespace
{

/* The elements of a parent but its COMMENT elements. */
std::vector<pugi::xml_node> values_of(const pugi::xml_node &parent)
{
    // Callers count these elements and take them by position, so a COMMENT left in would shift the
    // parts or spoil the count.
    std::vector<pugi::xml_node> out;
    for (const pugi::xml_node &n : child_elements(parent))
        if (local_name(n) != "COMMENT")
            out.push_back(n);
    return out;
}

/* A value element's text, its CDATA sections with it, outer blanks off;
 * refused where it holds elements. */
bool leaf(const pugi::xml_node &node, const XmlPlaces &places, AemField &out, std::string &error)
{
    // Without this, a nested element would go unnoticed where a plain value is due. The refusal
    // points at the first child, not at the node.
    if (!child_elements(node).empty())
        return refuse_at(places.at(child_elements(node).front().offset_debug()),
                         "unexpected element " + local_name(child_elements(node).front()) + " in " +
                             local_name(node),
                         error);
    out.text = element_text(node);
    out.at = places.of(node);
    return true;
}

/* A value element of given name and units ("" where it has none). */
bool named_leaf(const pugi::xml_node &node, const char *name, const char *units,
                const XmlPlaces &places, AemField &out, std::string &error)
{
    // Callers choose the node by its position, so this comparison is what catches elements that
    // are missing, swapped or misspelt.
    if (local_name(node) != name)
        return refuse_at(places.of(node),
                         "unexpected element " + local_name(node) + " (expected " + name + ")",
                         error);
    const pugi::xml_attribute given = node.attribute("units");
    // A missing units attribute passes; one that is present must match exactly, with no
    // conversion. ANGVEL_X with units "rad/s" is refused, since only deg/s is read. Where units is
    // "", an attribute passes only if it is empty.
    if (given && std::string(given.value()) != units)
        return refuse_at(places.at(node.offset_debug()),
                         std::string(name) + " in units '" + given.value() + "': " +
                             (*units ? std::string("only ") + units + " is read"
                                     : std::string("it has no units")),
                         error);
    return leaf(node, places, out, error);
}

/* The four components of a quaternion (or of its rate, with suffix
 * "_DOT"), scalar first in q; scalar_first tells how they were written. */
bool four_components(const pugi::xml_node &parent, const std::string &suffix, const char *units,
                     const XmlPlaces &places, AemField q[4], bool &scalar_first, std::string &error)
{
    const std::vector<pugi::xml_node> parts = values_of(parent);
    const std::string what = local_name(parent);
    const std::string qc = "QC" + suffix, q1 = "Q1" + suffix, q2 = "Q2" + suffix,
                      q3 = "Q3" + suffix;
    // The indexing below relies on exactly four parts; COMMENT elements are not counted.
    if (parts.size() != 4)
        return refuse_at(places.of(parent),
                         "the " + what + " element has " + qc + ", " + q1 + ", " + q2 + ", " + q3 +
                             " or " + q1 + ", " + q2 + ", " + q3 + ", " + qc + "; found " +
                             std::to_string(parts.size()) + " elements",
                         error);
    // The first name alone settles the order, and the loop then holds the other three to it. Q1,
    // QC, Q2, Q3 counts as scalar last, and is refused at its second element, where Q2 is
    // expected.
    scalar_first = local_name(parts[0]) == qc;
    const std::string names[4] = {qc, q1, q2, q3};
    for (int k = 0; k < 4; ++k) {
        /* The k-th written is Q(k) scalar first, else Q(k+1), QC last. */
        const int slot = scalar_first ? k : (k + 1) % 4;
        if (!named_leaf(parts[static_cast<std::size_t>(k)], names[slot].c_str(), units, places,
                        q[slot], error))
            return false;
    }
    return true;
}

/* The state elements by attitude type: the element, its rates' element
 * (and the other name it goes by), their names and units. */
struct StateKind {
    // A null rates means that the state ends with the quaternion. Otherwise a third element of
    // that name must follow it.
    const char *type, *element, *rates;
    // Empty ({}) leaves null pointers, and a null names[0] marks rates shaped like a quaternion,
    // read by four_components with the suffix _DOT. Otherwise all three names are needed, in the
    // order written.
    const char *names[3];
    // Units of the rates only; the epoch and the quaternion are read with none.
    const char *units;
    const char *rates_also = nullptr;
};
// The type is compared as a whole string with the builder's attitude_type(), so a type without a
// row here is refused at its first attitudeState.
const StateKind KINDS[] = {
    {"QUATERNION", "quaternionEphemeris", nullptr, {}, ""},
    /* The rates' element: quaternionRate in the schema of AEM version 1.0,
     * quaternionDot in that of version 2.0. */
    {"QUATERNION/DERIVATIVE", "quaternionDerivative", "quaternionRate", {}, "1/s", "quaternionDot"},
    {"QUATERNION/RATE",
     "quaternionEulerRate",
     "rotationRates",
     {"rotation1", "rotation2", "rotation3"},
     "deg/s"},
    {"QUATERNION/ANGVEL",
     "quaternionAngVel",
     "angVel",
     {"ANGVEL_X", "ANGVEL_Y", "ANGVEL_Z"},
     "deg/s"},
};

// Needs the metadata ended, since ATTITUDE_TYPE chooses the row of KINDS and the row says which
// elements are due. The parts are then taken strictly by position: EPOCH, quaternion and, if the
// row has them, rates. The numbers stay text here; the builder gets them with their places.
bool read_state(const pugi::xml_node &state, const XmlPlaces &places, AemBuilder &build,
                std::string &error)
{
    const StateKind *kind = nullptr;
    for (const StateKind &k : KINDS)
        if (build.attitude_type() == k.type)
            kind = &k;
    if (!kind)
        return refuse_at(places.of(state),
                         "ATTITUDE_TYPE " + build.attitude_type() + " is not read", error);
    const std::vector<pugi::xml_node> inner = values_of(state);
    // inner is tested for being empty before inner[0] is used, here and in choosing the place of
    // the refusal.
    if (inner.size() != 1 || local_name(inner[0]) != kind->element)
        return refuse_at(inner.empty() ? places.of(state) : places.of(inner[0]),
                         std::string("an attitudeState of ATTITUDE_TYPE ") + kind->type +
                             " holds one " + kind->element,
                         error);
    const std::vector<pugi::xml_node> parts = values_of(inner[0]);
    // EPOCH and quaternion make two, the rates' element a third. Checking the count first makes
    // parts[0] to parts[2] valid wherever they are used below.
    const std::size_t wanted = kind->rates ? 3 : 2;
    if (parts.size() != wanted)
        return refuse_at(places.of(inner[0]),
                         std::string("the ") + kind->element + " element has EPOCH, quaternion" +
                             (kind->rates ? std::string(", ") + kind->rates : std::string()) +
                             "; found " + std::to_string(parts.size()) + " elements",
                         error);
    AemField epoch, q[4];
    if (!named_leaf(parts[0], "EPOCH", "", places, epoch, error))
        return false;
    if (local_name(parts[1]) != "quaternion")
        return refuse_at(places.of(parts[1]),
                         "unexpected element " + local_name(parts[1]) + " (expected quaternion)",
                         error);
    bool scalar_first = false;
    if (!four_components(parts[1], "", "", places, q, scalar_first, error))
        return false;
    // q is scalar first by now whatever was written, so this only holds the message to its own
    // word. Without a QUATERNION_TYPE either order passes, as the element names already tell the
    // components apart.
    if (build.order_given() && scalar_first != build.scalar_first())
        return refuse_at(places.of(parts[1]),
                         std::string("QUATERNION_TYPE is ") +
                             (build.scalar_first() ? "FIRST" : "LAST") + " but QC is written " +
                             (scalar_first ? "first" : "last"),
                         error);
    // QC sits in q[0] and Q1 in q[1], so the first one written is q[0] with the scalar first and
    // q[1] with it last.
    const AemPlace first_at = q[scalar_first ? 0 : 1].at;
    std::vector<AemField> rates;
    if (kind->rates) {
        const std::string rates_name = local_name(parts[2]);
        // rates_also is null in the rows with a single name, hence the test before the comparison.
        // For QUATERNION/DERIVATIVE both quaternionRate and quaternionDot pass, though the refusal
        // names only the first.
        if (rates_name != kind->rates && (!kind->rates_also || rates_name != kind->rates_also))
            return refuse_at(places.of(parts[2]),
                             "unexpected element " + local_name(parts[2]) + " (expected " +
                                 kind->rates + ")",
                             error);
        // The component names place the derivative as they do the quaternion, so rates goes on as
        // QC_DOT, Q1_DOT, Q2_DOT, Q3_DOT in whichever order they were written.
        if (kind->names[0] == nullptr) {
            AemField dot[4];
            bool dot_first = false;
            if (!four_components(parts[2], "_DOT", kind->units, places, dot, dot_first, error))
                return false;
            rates.assign(dot, dot + 4);
        } else {
            const std::vector<pugi::xml_node> r = values_of(parts[2]);
            if (r.size() != 3)
                return refuse_at(places.of(parts[2]),
                                 std::string("the ") + kind->rates + " element has " +
                                     kind->names[0] + ", " + kind->names[1] + ", " +
                                     kind->names[2] + "; found " + std::to_string(r.size()) +
                                     " elements",
                                 error);
            // names[k] is expected at position k, so the three rates cannot be given in another
            // order.
            for (std::size_t k = 0; k < 3; ++k) {
                AemField f;
                if (!named_leaf(r[k], kind->names[k], kind->units, places, f, error))
                    return false;
                rates.push_back(f);
            }
        }
    }
    // For plain QUATERNION, rates is empty here.
    return build.state(epoch, q, rates, first_at, error);
}

// Keeps the builder's order: begin_segment, the metadata values, end_metadata, the states,
// end_segment. end_metadata must come before the first state, because read_state asks the builder
// for the attitude type and the scalar's order.
bool read_segment(const pugi::xml_node &segment, const XmlPlaces &places, AemBuilder &build,
                  std::string &error)
{
    if (!build.begin_segment(places.at(segment.offset_debug()), error))
        return false;
    pugi::xml_node metadata, data;
    if (!segment_metadata_and_data(segment, places, metadata, data, error))
        return false;
    for (const pugi::xml_node &n : values_of(metadata)) {
        AemField value;
        // leaf runs first, since metadata_value needs the text and place it fills in. The key's
        // place is the element's own offset, the value's the one leaf gives.
        if (!leaf(n, places, value, error) ||
            !build.metadata_value(local_name(n), value.text, places.at(n.offset_debug()), value.at,
                                  error))
            return false;
    }
    if (!build.end_metadata(places.at(metadata.offset_debug()), error))
        return false;
    // Asked only after the metadata has passed, so a fault there is reported before the lack of
    // data.
    if (!data)
        return refuse_at(places.at(segment.offset_debug()), "a segment without data", error);
    // A data element without an attitudeState skips the loop and goes straight to end_segment.
    for (const pugi::xml_node &n : values_of(data)) {
        if (local_name(n) != "attitudeState")
            return refuse_at(places.of(n), "unexpected element " + local_name(n) + " in data",
                             error);
        if (!read_state(n, places, build, error))
            return false;
    }
    return build.end_segment(places.at(data.offset_debug()), error);
}

} // namespace

bool read_aem_xml(std::string_view text, AemAttitude &out, std::string &error)
{
    out = AemAttitude{};
    const XmlPlaces places(text);
    // Owns the tree that every xml_node below points into, so it has to live until the last
    // segment is read.
    pugi::xml_document document;
    pugi::xml_node root;
    if (!read_ndm_message(text, places, "aem", document, root, error))
        return false;
    AemBuilder build(out);
    const pugi::xml_attribute version = root.attribute("version");
    if (!version)
        return refuse_at(places.at(root.offset_debug()), "the aem element has no version attribute",
                         error);
    // The version is an attribute in XML but a keyword in KVN. Giving it under the KVN keyword,
    // ahead of the header's elements, lets the builder's header checks serve both.
    if (!build.header_value("CCSDS_AEM_VERS", version.value(), places.at(root.offset_debug()),
                            error))
        return false;
    pugi::xml_node header, body;
    if (!message_header_and_body(root, places, header, body, error))
        return false;
    for (const pugi::xml_node &n : values_of(header)) {
        const std::string name = local_name(n);
        // The attribute has already given the version, so an element of that name would give it a
        // second time.
        if (name == "CCSDS_AEM_VERS")
            return refuse_at(places.of(n), "CCSDS_AEM_VERS is the aem element's version attribute",
                             error);
        AemField value;
        if (!leaf(n, places, value, error) ||
            !build.header_value(name, value.text, value.at, error))
            return false;
    }
    if (!body)
        return refuse_at(places.at(root.offset_debug()), "the aem element has no body", error);
    // child_elements and not values_of: even a COMMENT directly in body is refused.
    for (const pugi::xml_node &n : child_elements(body)) {
        if (local_name(n) != "segment")
            return refuse_at(places.of(n), "unexpected element " + local_name(n) + " in body",
                             error);
        if (!read_segment(n, places, build, error))
            return false;
    }
    return build.finish(places.end(), error);
}

} // namespace tavri_run
