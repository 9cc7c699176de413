/*
 * aem_reader.cpp - the Keyword = Value Notation of an attitude ephemeris
 * message, read line by line (CCSDS 504.0-B, section 4).
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "aem_attitude.h"
#include "aem_builder.h"
#include "io/kvn_line.h"
#include "io/regular_file.h"

namespace tavri_run
{

namespace
{

// part_ says which lines may come next: header, metadata after META_START, between after
// META_STOP, data after DATA_START, and header again after DATA_STOP. Only these marker lines move
// it, and only once their checks and the builder's have passed, so state and end_segment reach the
// builder only after end_metadata. A Reader serves one message: nothing here sets part_ back for
// another.
class Reader
{
  public:
    explicit Reader(AemAttitude &out) : out_(out), build_(out) {}
    bool read(std::string_view text, std::string &error);

  private:
    bool fail(int line, int column, const std::string &what, std::string &error) const
    {
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }
    bool data_line(const KvnLine &line, std::string &error);

    // Filled through build_, which holds the same object; the Reader itself looks at it only to
    // see whether a segment has been read. It must outlive the Reader.
    AemAttitude &out_;
    AemBuilder build_;
    enum class Part { header, metadata, between, data } part_ = Part::header;
};

// Called only in the data part, after end_metadata, because the count and the order of the numbers
// come from the metadata just ended.
bool Reader::data_line(const KvnLine &line, std::string &error)
{
    std::vector<AemField> fields;
    for (const KvnWord &word : kvn_words(line))
        fields.push_back({std::string(word.text), {line.number, word.column}});
    // With three rates, values is 7 and the line must have 8 words, the epoch being the one more.
    // The check also makes sure that fields[1] to fields[4] exist for the copying below.
    const std::size_t values = 4 + build_.rates();
    if (fields.size() != values + 1)
        return fail(line.number, line.column,
                    "a data line has an epoch and " + std::to_string(values) + " numbers, found " +
                        std::to_string(fields.size() - 1),
                    error);
    /* Scalar first in the runner. */
    AemField q[4];
    // With the scalar last, the numbers 0 0 0 1 after the epoch give q = 1 0 0 0: fields[4] moves
    // to the front and the other three keep their order.
    if (build_.scalar_first())
        std::copy(fields.begin() + 1, fields.begin() + 5, q);
    else
        q[0] = fields[4], q[1] = fields[1], q[2] = fields[2], q[3] = fields[3];
    const std::vector<AemField> rates(fields.begin() + 5, fields.end());
    // fields[1] is the first component written in either order, so its place serves for the whole
    // quaternion.
    return build_.state(fields[0], q, rates, fields[1].at, error);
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
            if (!build_.begin_segment({number, 1}, error))
                return false;
            part_ = Part::metadata;
            continue;
        }
        if (word == "META_STOP") {
            if (part_ != Part::metadata)
                return fail(number, line.column, "META_STOP without META_START", error);
            if (!build_.end_metadata({number, 1}, error))
                return false;
            part_ = Part::between;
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
            if (!build_.end_segment({number, line.column}, error))
                return false;
            part_ = Part::header; /* a next segment may follow */
            continue;
        }
        // Tested after the markers, so that DATA_STOP can end the data, and before the keyword
        // test, which would refuse a line of bare words.
        if (part_ == Part::data) {
            if (!data_line(line, error))
                return false;
            continue;
        }
        if (line.kind == KvnKind::words)
            return fail(number, line.column, "expected KEYWORD = value", error);
        /* No keyword of the message has units: brackets are the value's. */
        const std::string key(line.keyword);
        const std::string value(line.written);
        if (value.empty())
            return fail(number, line.value_column, key + " has no value", error);
        if (part_ == Part::metadata) {
            if (!build_.metadata_value(key, value, {number, line.column},
                                       {number, line.value_column}, error))
                return false;
            continue;
        }
        // After DATA_STOP part_ is header again, so the segments already read are what tells the
        // gap between segments from the true header. A keyword between META_STOP and DATA_START is
        // refused here too.
        if (part_ != Part::header || !out_.segments.empty())
            return fail(number, line.column, key + " outside the header or metadata", error);
        if (!build_.header_value(key, value, {number, line.value_column}, error))
            return false;
    }
    // Only the header part may end the message, be it before a first segment or after a DATA_STOP;
    // finish judges the rest.
    if (part_ == Part::metadata || part_ == Part::between || part_ == Part::data)
        return fail(number + 1, 1, "the message ends inside a segment", error);
    return build_.finish({number + 1, 1}, error);
}

} // namespace

// Clears out first, so nothing of an earlier message stays in it; after a refusal its content is
// not a whole message.
bool read_aem_kvn(std::string_view text, AemAttitude &out, std::string &error)
{
    out = AemAttitude{};
    Reader reader(out);
    return reader.read(text, error);
}

bool read_aem_text(std::string_view text, AemAttitude &out, std::string &error)
{
    std::size_t first = 0;
    /* A byte-order mark and blanks before the first character. */
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        first = 3;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t' ||
                                   text[first] == '\r' || text[first] == '\n'))
        ++first;
    // first serves only to find this character. The reader gets the text from its very start, so
    // places count from there. A text that is empty or all blanks goes to the KVN reader.
    if (first < text.size() && text[first] == '<')
        return read_aem_xml(text, out, error);
    return read_aem_kvn(text, out, error);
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
