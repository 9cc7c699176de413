/*
 * aem_reader.cpp - the Keyword = Value Notation of an attitude ephemeris
 * message, read line by line (CCSDS 504.0-B, section 4).
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "aem_attitude.h"
#include "io/kvn_line.h"
#include "io/regular_file.h"

namespace tavri_run
{

namespace
{

const char *const HEADER_KEYS[] = {"CCSDS_AEM_VERS", "CREATION_DATE", "ORIGINATOR", "MESSAGE_ID",
                                   "CLASSIFICATION"};
const char *const METADATA_KEYS[] = {
    "OBJECT_NAME",          "OBJECT_ID",           "CENTER_NAME",  "REF_FRAME_A",
    "REF_FRAME_B",          "ATTITUDE_DIR",        "TIME_SYSTEM",  "START_TIME",
    "USEABLE_START_TIME",   "USEABLE_STOP_TIME",   "STOP_TIME",    "ATTITUDE_TYPE",
    "QUATERNION_TYPE",      "EULER_ROT_SEQ",       "ANGVEL_FRAME", "RATE_FRAME",
    "INTERPOLATION_METHOD", "INTERPOLATION_DEGREE"};
const char *const REQUIRED[] = {"OBJECT_NAME", "OBJECT_ID",  "REF_FRAME_A", "REF_FRAME_B",
                                "TIME_SYSTEM", "START_TIME", "STOP_TIME",   "ATTITUDE_TYPE"};

struct Entry {
    std::string key, value;
    int line = 0, column = 0;
};

class Reader
{
  public:
    explicit Reader(AemAttitude &out) : out_(out) {}
    bool read(std::string_view text, std::string &error);

  private:
    bool fail(int line, int column, const std::string &what, std::string &error) const
    {
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }
    bool header(const Entry &e, std::string &error);
    bool end_metadata(int line, std::string &error);
    bool data_line(const KvnLine &line, std::string &error);
    bool epoch(const Entry &e, double &tt, std::string &error) const;
    const Entry *find(const std::string &key) const
    {
        for (const Entry &e : meta_)
            if (e.key == key)
                return &e;
        return nullptr;
    }

    AemAttitude &out_;
    std::vector<std::string> header_seen_;
    std::vector<Entry> meta_;
    enum class Part { header, metadata, between, data } part_ = Part::header;
    TimeScale scale_ = TimeScale::utc;
    bool scalar_first_ = false, b2a_ = false;
    std::size_t values_ = 4; /* numbers on a data line */
    double start_ = 0.0, stop_ = 0.0;
};

bool listed(const char *const *keys, std::size_t n, const std::string &key)
{
    return std::find(keys, keys + n, key) != keys + n;
}

bool whole_number(const std::string &text, double &value)
{
    if (text.empty() || text.find_first_of("xXpPnN") != std::string::npos)
        return false;
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool Reader::epoch(const Entry &e, double &tt, std::string &error) const
{
    CalendarTime t;
    std::string why;
    if (!parse_ccsds_epoch(e.value, t, why))
        return fail(e.line, e.column, e.key + " '" + e.value + "': " + why, error);
    if (!tt_seconds_of(t, scale_, tt))
        return fail(e.line, e.column,
                    e.key + " '" + e.value + "' is not a date of " + time_scale_name(scale_),
                    error);
    return true;
}

bool Reader::header(const Entry &e, std::string &error)
{
    if (header_seen_.empty() && e.key != "CCSDS_AEM_VERS")
        return fail(e.line, e.column, "the message must begin with CCSDS_AEM_VERS, found " + e.key,
                    error);
    if (!listed(HEADER_KEYS, std::size(HEADER_KEYS), e.key))
        return fail(e.line, e.column, "unknown header keyword " + e.key, error);
    if (std::find(header_seen_.begin(), header_seen_.end(), e.key) != header_seen_.end())
        return fail(e.line, e.column, e.key + " given twice", error);
    header_seen_.push_back(e.key);
    if (e.key == "CCSDS_AEM_VERS") {
        double v;
        if (!whole_number(e.value, v) || (v != 1.0 && v != 2.0))
            return fail(e.line, e.column,
                        "CCSDS_AEM_VERS " + e.value + " is not read: only versions 1.0 and 2.0",
                        error);
        out_.version = e.value;
    }
    return true;
}

bool Reader::end_metadata(int line, std::string &error)
{
    for (const char *key : REQUIRED)
        if (!find(key))
            return fail(line, 1, std::string("the segment's metadata have no ") + key, error);
    const Entry *scale = find("TIME_SYSTEM");
    if (!time_scale_from_name(scale->value, scale_))
        return fail(scale->line, scale->column,
                    "TIME_SYSTEM " + scale->value + " is not read (UTC, TAI, TT, GPS or TDB)",
                    error);
    const Entry *a = find("REF_FRAME_A");
    if (a->value != "EME2000")
        return fail(a->line, a->column,
                    "REF_FRAME_A " + a->value + " is not read: only EME2000 (the J2000 frame)",
                    error);
    b2a_ = false;
    if (const Entry *dir = find("ATTITUDE_DIR")) {
        if (dir->value != "A2B" && dir->value != "B2A")
            return fail(dir->line, dir->column, "ATTITUDE_DIR " + dir->value + " is not A2B or B2A",
                        error);
        b2a_ = dir->value == "B2A";
    } else if (out_.version == "1.0") {
        return fail(line, 1, "the segment's metadata have no ATTITUDE_DIR", error);
    }
    const Entry *type = find("ATTITUDE_TYPE");
    if (type->value == "QUATERNION")
        values_ = 4;
    else if (type->value == "QUATERNION/DERIVATIVE")
        values_ = 8;
    else if (type->value == "QUATERNION/ANGVEL" || type->value == "QUATERNION/RATE")
        values_ = 7;
    else
        return fail(type->line, type->column,
                    "ATTITUDE_TYPE " + type->value +
                        " is not read (QUATERNION, QUATERNION/DERIVATIVE, QUATERNION/ANGVEL)",
                    error);
    scalar_first_ = false;
    if (const Entry *order = find("QUATERNION_TYPE")) {
        if (order->value != "FIRST" && order->value != "LAST")
            return fail(order->line, order->column,
                        "QUATERNION_TYPE " + order->value + " is not FIRST or LAST", error);
        scalar_first_ = order->value == "FIRST";
        if (out_.version != "1.0")
            out_.warnings.push_back("line " + std::to_string(order->line) +
                                    ": QUATERNION_TYPE is a version 1 keyword; read as given");
    } else if (out_.version == "1.0") {
        return fail(line, 1, "a version 1 quaternion segment needs QUATERNION_TYPE (FIRST or LAST)",
                    error);
    }
    AemSegment segment;
    segment.line = line;
    segment.object_name = find("OBJECT_NAME")->value;
    segment.object_id = find("OBJECT_ID")->value;
    segment.frame_b = find("REF_FRAME_B")->value;
    if (!epoch(*find("START_TIME"), start_, error) || !epoch(*find("STOP_TIME"), stop_, error))
        return false;
    segment.useable_start = start_, segment.useable_stop = stop_;
    if (const Entry *e = find("USEABLE_START_TIME"))
        if (!epoch(*e, segment.useable_start, error))
            return false;
    if (const Entry *e = find("USEABLE_STOP_TIME"))
        if (!epoch(*e, segment.useable_stop, error))
            return false;
    if (stop_ < start_ || segment.useable_start < start_ || segment.useable_stop > stop_ ||
        segment.useable_stop < segment.useable_start)
        return fail(line, 1,
                    "the useable span must lie within START_TIME ... STOP_TIME, its stop not "
                    "before its start",
                    error);
    if (const Entry *m = find("INTERPOLATION_METHOD")) {
        const Entry *d = find("INTERPOLATION_DEGREE");
        if (m->value == "LAGRANGE") {
            double degree;
            if (!d || !whole_number(d->value, degree) || degree < 1 || degree > 15 ||
                degree != std::floor(degree))
                return fail(
                    d ? d->line : m->line, d ? d->column : m->column,
                    "INTERPOLATION_METHOD LAGRANGE needs an INTERPOLATION_DEGREE of 1 to 15",
                    error);
            segment.lagrange = degree > 1;
            segment.degree = static_cast<int>(degree);
        } else if (m->value != "LINEAR") {
            out_.warnings.push_back("line " + std::to_string(m->line) + ": INTERPOLATION_METHOD " +
                                    m->value +
                                    " is not the runner's: spherical linear interpolation used");
        }
    }
    out_.segments.push_back(segment);
    meta_.clear();
    part_ = Part::between;
    return true;
}

bool Reader::data_line(const KvnLine &line, std::string &error)
{
    std::vector<std::string> fields;
    std::vector<int> columns;
    for (const KvnWord &word : kvn_words(line)) {
        fields.emplace_back(word.text);
        columns.push_back(word.column);
    }
    const int number = line.number;
    if (fields.size() != values_ + 1)
        return fail(number, line.column,
                    "a data line has an epoch and " + std::to_string(values_) + " numbers, found " +
                        std::to_string(fields.size() - 1),
                    error);
    AemNode node;
    if (!epoch({"the line's epoch", fields[0], number, columns[0]}, node.tt, error))
        return false;
    double v[4];
    for (std::size_t k = 0; k < values_; ++k) {
        double value;
        if (!whole_number(fields[k + 1], value))
            return fail(number, columns[k + 1], "'" + fields[k + 1] + "' is not a number", error);
        if (k < 4)
            v[k] = value;
    }
    /* Scalar first in the runner. */
    if (scalar_first_)
        std::copy(v, v + 4, node.q);
    else
        node.q[0] = v[3], node.q[1] = v[0], node.q[2] = v[1], node.q[3] = v[2];
    const double norm = std::sqrt(node.q[0] * node.q[0] + node.q[1] * node.q[1] +
                                  node.q[2] * node.q[2] + node.q[3] * node.q[3]);
    if (std::fabs(norm - 1.0) > 1e-3)
        return fail(number, columns[1], "the quaternion's length is not 1 (to 1e-3)", error);
    for (double &c : node.q)
        c /= norm;
    if (b2a_)
        for (int k = 1; k < 4; ++k)
            node.q[k] = -node.q[k];
    AemSegment &s = out_.segments.back();
    if (node.tt < start_ - 1e-6 || node.tt > stop_ + 1e-6)
        return fail(number, columns[0],
                    "the epoch " + fields[0] + " is outside START_TIME ... STOP_TIME", error);
    if (!s.nodes.empty() && node.tt <= s.nodes.back().tt)
        return fail(number, columns[0], "the epoch " + fields[0] + " is not after the one above it",
                    error);
    s.nodes.push_back(node);
    return true;
}

bool Reader::read(std::string_view text, std::string &error)
{
    int number = 0;
    std::size_t from = 0;
    KvnLine line;
    while (next_kvn_line(text, from, number, line)) {
        if (line.kind == KvnKind::blank || line.kind == KvnKind::comment)
            continue;
        if (line.kind == KvnKind::malformed)
            return fail(number, line.fault_column, line.fault, error);
        const std::string_view word = line.text;
        if (word == "META_START") {
            if (part_ == Part::metadata || part_ == Part::data)
                return fail(number, line.column, "META_START inside a segment", error);
            if (part_ == Part::header)
                for (const char *key : {"CCSDS_AEM_VERS", "CREATION_DATE", "ORIGINATOR"})
                    if (std::find(header_seen_.begin(), header_seen_.end(), key) ==
                        header_seen_.end())
                        return fail(number, 1, std::string("the header has no ") + key, error);
            part_ = Part::metadata;
            continue;
        }
        if (word == "META_STOP") {
            if (part_ != Part::metadata)
                return fail(number, line.column, "META_STOP without META_START", error);
            if (!end_metadata(number, error))
                return false;
            continue;
        }
        if (word == "DATA_START") {
            if (part_ != Part::between)
                return fail(number, line.column, "DATA_START not after a segment's metadata",
                            error);
            part_ = Part::data;
            continue;
        }
        if (word == "DATA_STOP") {
            if (part_ != Part::data)
                return fail(number, line.column, "DATA_STOP without DATA_START", error);
            if (out_.segments.back().nodes.empty())
                return fail(number, line.column, "a segment without data lines", error);
            part_ = Part::header; /* a next segment may follow */
            header_seen_.assign({"CCSDS_AEM_VERS", "CREATION_DATE", "ORIGINATOR"});
            continue;
        }
        if (part_ == Part::data) {
            if (!data_line(line, error))
                return false;
            continue;
        }
        if (line.kind == KvnKind::words)
            return fail(number, line.column, "expected KEYWORD = value", error);
        /* No keyword of the message has units: brackets are the value's. */
        const std::string key(line.keyword);
        Entry e{key, std::string(line.written), number, line.value_column};
        if (e.value.empty())
            return fail(e.line, e.column, key + " has no value", error);
        if (part_ == Part::metadata) {
            if (!listed(METADATA_KEYS, std::size(METADATA_KEYS), key))
                return fail(e.line, line.column, "unknown metadata keyword " + key, error);
            if (find(key))
                return fail(e.line, line.column, key + " given twice", error);
            meta_.push_back(e);
            continue;
        }
        if (part_ != Part::header || !out_.segments.empty())
            return fail(e.line, line.column, key + " outside the header or metadata", error);
        if (!header(e, error))
            return false;
    }
    if (part_ == Part::metadata || part_ == Part::between || part_ == Part::data)
        return fail(number + 1, 1, "the message ends inside a segment", error);
    if (out_.segments.empty())
        return fail(number + 1, 1, "the message has no segment", error);
    for (AemSegment &s : out_.segments) {
        for (const AemNode &n : s.nodes)
            s.times.push_back(n.tt);
        s.useable_start = std::max(s.useable_start, s.nodes.front().tt);
        s.useable_stop = std::min(s.useable_stop, s.nodes.back().tt);
        if (s.lagrange && static_cast<int>(s.nodes.size()) <= s.degree)
            return fail(s.line, 1, "the segment has fewer lines than its Lagrange degree needs",
                        error);
    }
    return true;
}

} // namespace

bool read_aem_text(std::string_view text, AemAttitude &out, std::string &error)
{
    out = AemAttitude{};
    Reader reader(out);
    return reader.read(text, error);
}

bool read_aem_file(const std::string &path, AemAttitude &out, std::string &error)
{
    std::string text;
    if (!read_regular_file(path, "an attitude ephemeris is read from a file", AEM_FILE_MOST, text,
                           error))
        return false;
    if (!read_aem_text(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace tavri_run
