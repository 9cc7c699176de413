/*
 * aem_builder.cpp - the checks of an attitude ephemeris message (CCSDS
 * 504.0-B, sections 4.2 and 4.3) and its attitudes, whichever notation
 * it came in.
 */
#include "aem_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavri_run
{

namespace
{

// Checks the keywords and data lines of an attitude message as a reader hands them over, and
// builds the AemAttitude from them, stopping at a fault with its line and column. The calls run
// header_value, begin_segment, metadata_value, end_metadata, state for each data line and
// end_segment, repeated from begin_segment for a further segment, with finish once at the end.
// Metadata gather in meta_ until end_metadata judges them together, appends the segment and leaves
// the time scale, direction, scalar order and time limits that state applies to its lines.
const char *const HEADER_KEYS[] = {"CCSDS_AEM_VERS", "CREATION_DATE", "ORIGINATOR", "MESSAGE_ID",
                                   "CLASSIFICATION"};
const char *const METADATA_KEYS[] = {
    "OBJECT_NAME",          "OBJECT_ID",           "CENTER_NAME",  "REF_FRAME_A",
    "REF_FRAME_B",          "ATTITUDE_DIR",        "TIME_SYSTEM",  "START_TIME",
    "USEABLE_START_TIME",   "USEABLE_STOP_TIME",   "STOP_TIME",    "ATTITUDE_TYPE",
    "QUATERNION_TYPE",      "EULER_ROT_SEQ",       "ANGVEL_FRAME", "RATE_FRAME",
    "INTERPOLATION_METHOD", "INTERPOLATION_DEGREE"};
// Needed whatever the version; ATTITUDE_DIR and QUATERNION_TYPE depend on it and are tested in
// end_metadata.
const char *const REQUIRED[] = {"OBJECT_NAME", "OBJECT_ID",  "REF_FRAME_A", "REF_FRAME_B",
                                "TIME_SYSTEM", "START_TIME", "STOP_TIME",   "ATTITUDE_TYPE"};

bool listed(const char *const *keys, std::size_t n, const std::string &key)
{
    return std::find(keys, keys + n, key) != keys + n;
}

} // namespace

bool aem_number(const std::string &text, double &value)
{
    // strtod would also take hexadecimal, "inf" and "nan"; these letters rule them out beforehand.
    if (text.empty() || text.find_first_of("xXpPnN") != std::string::npos)
        return false;
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be used, so "1.5a" fails, and an overflow such as "1e999" fails as
    // infinite.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Returns false so that a caller can set the error and refuse in one return statement.
bool AemBuilder::fail(AemPlace at, const std::string &what, std::string &error) const
{
    error =
        "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + what;
    return false;
}

// The pointer leads into meta_, so it must not be used after meta_ is cleared.
const AemBuilder::Entry *AemBuilder::find(const std::string &key) const
{
    for (const Entry &e : meta_)
        if (e.key == key)
            return &e;
    return nullptr;
}

// Reads the date in scale_, so TIME_SYSTEM has to be settled before this is called.
bool AemBuilder::epoch(const Entry &e, double &tt, std::string &error) const
{
    CalendarTime t;
    std::string why;
    if (!parse_ccsds_epoch(e.value, t, why))
        return fail(e.at, e.key + " '" + e.value + "': " + why, error);
    if (!tt_seconds_of(t, scale_, tt))
        return fail(e.at, e.key + " '" + e.value + "' is not a date of " + time_scale_name(scale_),
                    error);
    return true;
}

bool AemBuilder::header_value(const std::string &key, const std::string &value, AemPlace at,
                              std::string &error)
{
    if (value.empty())
        return fail(at, key + " has no value", error);
    // The version comes first because later checks depend on it.
    if (header_seen_.empty() && key != "CCSDS_AEM_VERS")
        return fail(at, "the message must begin with CCSDS_AEM_VERS, found " + key, error);
    if (!listed(HEADER_KEYS, std::size(HEADER_KEYS), key))
        return fail(at, "unknown header keyword " + key, error);
    if (std::find(header_seen_.begin(), header_seen_.end(), key) != header_seen_.end())
        return fail(at, key + " given twice", error);
    header_seen_.push_back(key);
    if (key == "CCSDS_AEM_VERS") {
        double v;
        if (!aem_number(value, v) || (v != 1.0 && v != 2.0))
            return fail(at, "CCSDS_AEM_VERS " + value + " is not read: only versions 1.0 and 2.0",
                        error);
        out_.version = value;
    }
    return true;
}

// MESSAGE_ID and CLASSIFICATION may be absent. Clearing meta_ keeps one segment's keywords from
// counting as duplicates in the next.
bool AemBuilder::begin_segment(AemPlace at, std::string &error)
{
    for (const char *key : {"CCSDS_AEM_VERS", "CREATION_DATE", "ORIGINATOR"})
        if (std::find(header_seen_.begin(), header_seen_.end(), key) == header_seen_.end())
            return fail(at, std::string("the header has no ") + key, error);
    meta_.clear();
    return true;
}

bool AemBuilder::metadata_value(const std::string &key, const std::string &value, AemPlace key_at,
                                AemPlace value_at, std::string &error)
{
    if (value.empty())
        return fail(value_at, key + " has no value", error);
    if (!listed(METADATA_KEYS, std::size(METADATA_KEYS), key))
        return fail(key_at, "unknown metadata keyword " + key, error);
    if (find(key))
        return fail(key_at, key + " given twice", error);
    meta_.push_back({key, value, key_at, value_at});
    return true;
}

bool AemBuilder::end_metadata(AemPlace at, std::string &error)
{
    const int line = at.line;
    for (const char *key : REQUIRED)
        if (!find(key))
            return fail(at, std::string("the segment's metadata have no ") + key, error);
    // Comes before any epoch is read, since the same date text means different instants in
    // different scales.
    const Entry *scale = find("TIME_SYSTEM");
    if (!time_scale_from_name(scale->value, scale_))
        return fail(scale->at,
                    "TIME_SYSTEM " + scale->value + " is not read (UTC, TAI, TT, GPS or TDB)",
                    error);
    const Entry *a = find("REF_FRAME_A");
    if (a->value != "EME2000")
        return fail(a->at,
                    "REF_FRAME_A " + a->value + " is not read: only EME2000 (the J2000 frame)",
                    error);
    // Reset for each segment, so that a B2A in one does not carry over to the next; outside
    // version 1.0 a missing direction is taken as A2B.
    b2a_ = false;
    if (const Entry *dir = find("ATTITUDE_DIR")) {
        if (dir->value != "A2B" && dir->value != "B2A")
            return fail(dir->at, "ATTITUDE_DIR " + dir->value + " is not A2B or B2A", error);
        b2a_ = dir->value == "B2A";
    } else if (out_.version == "1.0") {
        return fail(at, "the segment's metadata have no ATTITUDE_DIR", error);
    }
    const Entry *type = find("ATTITUDE_TYPE");
    type_ = type->value;
    // Counts the numbers after the epoch: 4 for the quaternion, plus 4 for its derivative or 3 for
    // angular rates.
    if (type->value == "QUATERNION")
        values_ = 4;
    else if (type->value == "QUATERNION/DERIVATIVE")
        values_ = 8;
    else if (type->value == "QUATERNION/ANGVEL" || type->value == "QUATERNION/RATE")
        values_ = 7;
    else
        return fail(type->at,
                    "ATTITUDE_TYPE " + type->value +
                        " is not read (QUATERNION, QUATERNION/DERIVATIVE, QUATERNION/ANGVEL)",
                    error);
    scalar_first_ = false;
    order_given_ = false;
    if (const Entry *order = find("QUATERNION_TYPE")) {
        if (order->value != "FIRST" && order->value != "LAST")
            return fail(order->at, "QUATERNION_TYPE " + order->value + " is not FIRST or LAST",
                        error);
        scalar_first_ = order->value == "FIRST";
        order_given_ = true;
        // The keyword is still obeyed here; only a warning is left for the user.
        if (out_.version != "1.0")
            out_.warnings.push_back("line " + std::to_string(order->at.line) +
                                    ": QUATERNION_TYPE is a version 1 keyword; read as given");
    } else if (out_.version == "1.0") {
        return fail(at, "a version 1 quaternion segment needs QUATERNION_TYPE (FIRST or LAST)",
                    error);
    }
    AemSegment segment;
    segment.line = line;
    segment.object_name = find("OBJECT_NAME")->value;
    segment.object_id = find("OBJECT_ID")->value;
    segment.frame_b = find("REF_FRAME_B")->value;
    if (!epoch(*find("START_TIME"), start_, error) || !epoch(*find("STOP_TIME"), stop_, error))
        return false;
    // Without the USEABLE keywords the whole START_TIME to STOP_TIME span counts as useable.
    segment.useable_start = start_, segment.useable_stop = stop_;
    if (const Entry *e = find("USEABLE_START_TIME"))
        if (!epoch(*e, segment.useable_start, error))
            return false;
    if (const Entry *e = find("USEABLE_STOP_TIME"))
        if (!epoch(*e, segment.useable_stop, error))
            return false;
    if (stop_ < start_ || segment.useable_start < start_ || segment.useable_stop > stop_ ||
        segment.useable_stop < segment.useable_start)
        return fail(at,
                    "the useable span must lie within START_TIME ... STOP_TIME, its stop not "
                    "before its start",
                    error);
    if (const Entry *m = find("INTERPOLATION_METHOD")) {
        const Entry *d = find("INTERPOLATION_DEGREE");
        if (m->value == "LAGRANGE") {
            double degree;
            // The missing keyword is tested first, as d is null then. A fractional degree such as
            // 2.5 is refused by the floor test.
            if (!d || !aem_number(d->value, degree) || degree < 1 || degree > 15 ||
                degree != std::floor(degree))
                return fail(
                    d ? d->at : m->at,
                    "INTERPOLATION_METHOD LAGRANGE needs an INTERPOLATION_DEGREE of 1 to 15",
                    error);
            // Degree 1 is a straight line between two nodes, so it is left to the spherical linear
            // path.
            segment.lagrange = degree > 1;
            segment.degree = static_cast<int>(degree);
        } else if (m->value != "LINEAR") {
            out_.warnings.push_back("line " + std::to_string(m->at.line) +
                                    ": INTERPOLATION_METHOD " + m->value +
                                    " is not the runner's: spherical linear interpolation used");
        }
    }
    // Appended only once its metadata have passed; state then adds nodes to this last segment.
    out_.segments.push_back(segment);
    meta_.clear();
    return true;
}

// Takes q scalar first, whichever order the message used. The rates are checked to be numbers but
// not stored.
bool AemBuilder::state(const AemField &epoch_field, const AemField q[4],
                       const std::vector<AemField> &rates, AemPlace first_at, std::string &error)
{
    AemNode node;
    if (!epoch({"the line's epoch", epoch_field.text, epoch_field.at, epoch_field.at}, node.tt,
               error))
        return false;
    /* The numbers in the order written. */
    std::vector<const AemField *> written;
    // Restores the order on the line, so that the fault reported is the leftmost bad number.
    if (scalar_first_)
        written = {&q[0], &q[1], &q[2], &q[3]};
    else
        written = {&q[1], &q[2], &q[3], &q[0]};
    for (const AemField &f : rates)
        written.push_back(&f);
    for (const AemField *f : written) {
        double value;
        if (!aem_number(f->text, value))
            return fail(f->at, "'" + f->text + "' is not a number", error);
    }
    // These texts have just passed the loop above, so the result needs no second test.
    for (int k = 0; k < 4; ++k)
        aem_number(q[k].text, node.q[k]);
    const double norm = std::sqrt(node.q[0] * node.q[0] + node.q[1] * node.q[1] +
                                  node.q[2] * node.q[2] + node.q[3] * node.q[3]);
    // Allows for decimals rounded in the message: a length of 0.9995 passes and is scaled to 1,
    // while 1.002 is refused.
    if (std::fabs(norm - 1.0) > 1e-3)
        return fail(first_at, "the quaternion's length is not 1 (to 1e-3)", error);
    for (double &c : node.q)
        c /= norm;
    // The inverse of a unit quaternion is its conjugate, so negating the vector part turns B-to-A
    // into the A-to-B that nodes hold.
    if (b2a_)
        for (int k = 1; k < 4; ++k)
            node.q[k] = -node.q[k];
    AemSegment &s = out_.segments.back();
    // The microsecond of slack keeps rounding in the time conversion from refusing a line at the
    // very start or stop.
    if (node.tt < start_ - 1e-6 || node.tt > stop_ + 1e-6)
        return fail(epoch_field.at,
                    "the epoch " + epoch_field.text + " is outside START_TIME ... STOP_TIME",
                    error);
    // Strictly rising times are what the binary search in attitude_at relies on, and they keep the
    // interval it divides by above zero.
    if (!s.nodes.empty() && node.tt <= s.nodes.back().tt)
        return fail(epoch_field.at,
                    "the epoch " + epoch_field.text + " is not after the one above it", error);
    s.nodes.push_back(node);
    return true;
}

bool AemBuilder::end_segment(AemPlace at, std::string &error)
{
    if (out_.segments.empty() || out_.segments.back().nodes.empty())
        return fail(at, "a segment without data lines", error);
    /* A next segment needs no header of its own. */
    header_seen_.assign({"CCSDS_AEM_VERS", "CREATION_DATE", "ORIGINATOR"});
    return true;
}

// Must run once, after the last segment: it appends to times, so a second call would double them
// against the nodes.
bool AemBuilder::finish(AemPlace at, std::string &error)
{
    if (out_.segments.empty())
        return fail(at, "the message has no segment", error);
    for (AemSegment &s : out_.segments) {
        for (const AemNode &n : s.nodes)
            s.times.push_back(n.tt);
        // Narrows the span to the nodes, so that no attitude is extrapolated: a span of 0 to 120
        // with nodes from 10 to 110 becomes 10 to 110.
        s.useable_start = std::max(s.useable_start, s.nodes.front().tt);
        s.useable_stop = std::min(s.useable_stop, s.nodes.back().tt);
        // A degree of 5 needs 6 nodes, and their number is known only now; the fault points to
        // where the segment's metadata ended.
        if (s.lagrange && static_cast<int>(s.nodes.size()) <= s.degree)
            return fail({s.line, 1}, "the segment has fewer lines than its Lagrange degree needs",
                        error);
    }
    return true;
}

} // namespace tavri_run
