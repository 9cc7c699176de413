/*
 * omm_fuzzer.cpp - libFuzzer target of the orbit mean-elements readers
 * (JSON, CSV, XML, KVN) and of the choice of a set among their records.
 *
 * Input: a byte of flags, then the --satellite text up to the first '\n',
 * then a file.  Flag bit 0 clear: the file is read as the runner reads it
 * (its encoding told from its content).  Besides running without a
 * sanitizer report:
 * - a refusal is "FILE: line L, column C: what" with L a line of the file
 *   (or the one after the last) and C within it, or "FILE: record R: what"
 *   with R a record of the file;
 * - every set read has finite elements within the two-line format's ranges
 *   and its record's number, in file order;
 * - the sets written again by the harness (values as %.17g, the epoch to
 *   the microsecond) in each of the four encodings read back as the same
 *   sets, field for field: the encodings agree on the same content;
 * - the file read from a path chooses as its text does.
 * Flag bit 0 set: the file is two- and three-line sets; each set the
 * two-line reader accepts is written by the harness, from its columns, as
 * an OMM in each encoding (omm_text.h, as the public services write it),
 * and each must give the same elements, bit for bit, and the same SGP4
 * states at its epoch, an hour and a day after.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "astro/sgp4.h"
#include "elements/omm_catalogue.h"
#include "elements/omm_readers.h"
#include "elements/tle_catalogue.h"
#include "elements/tle_parse.h"
#include "omm_text.h"

using namespace tavri_run;

namespace
{

const std::string LABEL = "sets.omm";

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "omm_fuzz: %s\n", what.c_str());
    std::abort();
}

bool same_set(const ElementSet &a, const ElementSet &b)
{
    return a.name == b.name && a.catalog_number == b.catalog_number &&
           a.classification == b.classification && a.epoch_us == b.epoch_us &&
           a.epoch_unix == b.epoch_unix && a.epoch_year == b.epoch_year && a.ndot == b.ndot &&
           a.nddot == b.nddot && a.bstar == b.bstar && a.ephemeris_type == b.ephemeris_type &&
           a.element_number == b.element_number && a.inclination == b.inclination &&
           a.raan == b.raan && a.eccentricity == b.eccentricity && a.argp == b.argp &&
           a.mean_anomaly == b.mean_anomaly && a.mean_motion == b.mean_motion &&
           a.revolution == b.revolution;
}

std::vector<std::string> file_lines(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(from, end - from));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

/* A refusal names a place of the file. */
void check_error(const std::string &error, std::string_view text, std::size_t records)
{
    const std::string head = LABEL + ": ";
    if (error.compare(0, head.size(), head) != 0)
        fail("refusal without the file's name: " + error);
    long line = 0, column = 0, record = 0;
    int used = 0;
    const char *rest = error.c_str() + head.size();
    if (std::sscanf(rest, "line %ld, column %ld: %n", &line, &column, &used) == 2 && used > 0) {
        /* Lines and columns as the readers count them: from 1, '\n' ends a line. */
        std::vector<std::size_t> lengths;
        std::size_t start = 0;
        for (std::size_t k = 0; k <= text.size(); ++k)
            if (k == text.size() || text[k] == '\n')
                lengths.push_back(k - start), start = k + 1;
        if (line < 1 || static_cast<std::size_t>(line) > lengths.size() + 1 || column < 1 ||
            (static_cast<std::size_t>(line) <= lengths.size() &&
             static_cast<std::size_t>(column) > lengths[static_cast<std::size_t>(line - 1)] + 1))
            fail("refusal at a place outside the file: " + error);
        return;
    }
    if (std::sscanf(rest, "record %ld: %n", &record, &used) == 1 && used > 0) {
        if (record < 1 || static_cast<std::size_t>(record) > records)
            fail("refusal of a record the file does not hold: " + error);
        return;
    }
    if (error.find("no element set") == std::string::npos &&
        error.find("different satellites") == std::string::npos)
        fail("refusal of no place: " + error);
}

void check_ranges(const ElementSet &s, int record)
{
    const bool ok = s.record == record && s.mean_motion > 0.0 && std::isfinite(s.mean_motion) &&
                    s.eccentricity >= 0.0 && s.eccentricity < 1.0 && s.inclination >= 0.0 &&
                    s.inclination <= 180.0 && s.raan >= 0.0 && s.raan < 360.0 && s.argp >= 0.0 &&
                    s.argp < 360.0 && s.mean_anomaly >= 0.0 && s.mean_anomaly < 360.0 &&
                    std::isfinite(s.bstar) && std::isfinite(s.ndot) && std::isfinite(s.nddot) &&
                    s.catalog_number >= 0 && s.catalog_number <= 999999999 &&
                    s.epoch_year >= 1957 && s.epoch_year <= 2099 && s.epoch_day >= 1.0 &&
                    s.epoch_day < 367.0 && s.epoch_unix == static_cast<double>(s.epoch_us) / 1e6;
    if (!ok)
        fail("record " + std::to_string(record) + " read outside the format's ranges");
}

/* Text the four encodings carry alike: printable ASCII, no outer spaces,
 * not ending in a bracket (a KVN unit). */
bool plain(const std::string &s)
{
    for (const char c : s)
        if (c < 0x20 || c > 0x7e)
            return false;
    return s.empty() ||
           (s.front() != ' ' && s.back() != ' ' && s.back() != ']' && s.front() != '"');
}

std::string g17(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

/* A set written again as a record, at full precision. */
omm_text::Record record_of(const ElementSet &s)
{
    constexpr std::int64_t DAY_US = 86400000000LL;
    int y = 0, m = 0, d = 0;
    /* Days rounded down, so that an epoch before 1970 has its time of day. */
    const std::int64_t days = s.epoch_us / DAY_US - (s.epoch_us % DAY_US < 0 ? 1 : 0);
    const std::int64_t us = s.epoch_us - days * DAY_US;
    omm_text::civil_of_days(days, y, m, d);
    char epoch[64];
    std::snprintf(epoch, sizeof epoch, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld", y, m, d,
                  static_cast<int>(us / 3600000000LL), static_cast<int>(us / 60000000 % 60),
                  static_cast<int>(us / 1000000 % 60), static_cast<long long>(us % 1000000));
    return {{"OBJECT_NAME", s.name},
            {"OBJECT_ID", s.designator},
            {"EPOCH", epoch},
            {"MEAN_MOTION", g17(s.mean_motion)},
            {"ECCENTRICITY", g17(s.eccentricity)},
            {"INCLINATION", g17(s.inclination)},
            {"RA_OF_ASC_NODE", g17(s.raan)},
            {"ARG_OF_PERICENTER", g17(s.argp)},
            {"MEAN_ANOMALY", g17(s.mean_anomaly)},
            {"EPHEMERIS_TYPE", std::to_string(s.ephemeris_type)},
            {"CLASSIFICATION_TYPE", std::string(1, s.classification)},
            {"NORAD_CAT_ID", std::to_string(s.catalog_number)},
            {"ELEMENT_SET_NO", std::to_string(s.element_number)},
            {"REV_AT_EPOCH", std::to_string(s.revolution)},
            {"BSTAR", g17(s.bstar)},
            {"MEAN_MOTION_DOT", g17(s.ndot)},
            {"MEAN_MOTION_DDOT", g17(s.nddot)}};
}

/* The sets of the four encodings of the same records. */
void check_encodings_agree(const std::vector<ElementSet> &sets, const char *what)
{
    std::vector<omm_text::Record> records;
    for (const ElementSet &s : sets)
        records.push_back(record_of(s));
    if (records.empty())
        return;
    for (const auto &[encoding, text] : omm_text::encodings(records)) {
        std::vector<ElementSet> again;
        std::string error;
        if (!parse_omm_element_sets(text, element_set_encoding(text), LABEL, again, error))
            fail(std::string(what) + " written as " + encoding + " is refused: " + error);
        if (again.size() != sets.size())
            fail(std::string(what) + " written as " + encoding + " gives another count");
        for (std::size_t k = 0; k < sets.size(); ++k)
            if (!same_set(again[k], sets[k]))
                fail(std::string(what) + " written as " + encoding + " reads otherwise, record " +
                     std::to_string(k + 1));
    }
}

class MemoryFile
{
  public:
    explicit MemoryFile(std::string_view text) : fd_(memfd_create("sets.omm", MFD_CLOEXEC))
    {
        if (fd_ < 0)
            fail("memfd_create failed");
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(fd_, text.data() + done, text.size() - done);
            if (n <= 0)
                fail("write to the memory file failed");
            done += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() { close(fd_); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

void raw_file(std::string_view text, const std::string &selector)
{
    const ElementSetEncoding encoding = element_set_encoding(text.substr(0, 4096));
    if (encoding == ElementSetEncoding::two_line)
        return;
    std::vector<OmmRecord> records;
    TleFault fault;
    const bool read = read_omm_records(text, encoding, records, fault);
    std::vector<ElementSet> sets, good;
    std::string error;
    if (parse_omm_element_sets(text, encoding, LABEL, sets, error)) {
        if (!read)
            fail("sets of a file its reader refuses");
    } else {
        check_error(error, text, records.size());
    }
    for (const OmmRecord &record : records) {
        ElementSet set;
        if (omm_element_set(record, set, fault)) {
            check_ranges(set, record.index + 1);
            if (plain(set.name) && plain(set.designator))
                good.push_back(set);
        } else {
            check_error(tle_fault_text(LABEL, fault), text, records.size());
        }
    }
    check_encodings_agree(good, "the sets read");
    /* The file from a path chooses as its text. */
    const MemoryFile file(text);
    ElementSetChoice a, b;
    std::string why_a, why_b;
    const bool chose_a = read_chosen_element_set(file.path(), selector, 1.2e9, a, why_a);
    const bool chose_b =
        choose_element_set_in_any_text(text, file.path(), selector, 1.2e9, b, why_b);
    if (chose_a != chose_b || why_a != why_b ||
        (chose_a && (!same_set(a.set, b.set) || a.note != b.note || a.warning != b.warning)))
        fail("the file from a path chooses otherwise than its text: " + why_a + " / " + why_b);
    if (!chose_b)
        check_error(LABEL + why_b.substr(std::min(why_b.size(), file.path().size())), text,
                    records.size());
}

void two_line_file(std::string_view text)
{
    std::vector<ElementSet> sets;
    std::string error;
    if (!parse_element_sets(text, "sets.tle", sets, error, false))
        return;
    const std::vector<std::string> lines = file_lines(text);
    std::vector<omm_text::Record> records;
    /* The sets the harness writes from their columns: a name the four
     * encodings carry alike, the epoch day as "DDD.DDDDDDDD". */
    std::vector<ElementSet> written;
    for (const ElementSet &s : sets) {
        const auto k = static_cast<std::size_t>(s.file_line - 1);
        const std::string &l1 = lines[k];
        if (!plain(s.name) || l1[23] != '.' || l1.substr(20, 3).find(' ') != std::string::npos)
            continue;
        records.push_back(omm_text::record_of_set(s.name, l1, lines[k + 1]));
        written.push_back(s);
    }
    if (written.empty())
        return;
    for (const auto &[encoding, omm] : omm_text::encodings(records)) {
        std::vector<ElementSet> read;
        if (!parse_omm_element_sets(omm, element_set_encoding(omm), LABEL, read, error))
            fail("two-line sets written as " + encoding + " are refused: " + error);
        if (read.size() != written.size())
            fail("two-line sets written as " + encoding + " give another count");
        for (std::size_t k = 0; k < written.size(); ++k) {
            if (!same_set(read[k], written[k]))
                fail("the set at line " + std::to_string(written[k].file_line) + " as " + encoding +
                     " holds other elements than its two-line set");
            Sgp4Model a, b;
            const Sgp4Error ia = sgp4_init(sgp4_mean_elements(read[k]), a);
            if (ia != sgp4_init(sgp4_mean_elements(written[k]), b))
                fail("SGP4 starts otherwise from " + encoding);
            if (ia != Sgp4Error::none)
                continue;
            for (const double minutes : {0.0, 60.0, 1440.0}) {
                double r1[3], v1[3], r2[3], v2[3];
                const Sgp4Error pa = sgp4_propagate(a, minutes, r1, v1);
                const Sgp4Error pb = sgp4_propagate(b, minutes, r2, v2);
                bool same = pa == pb;
                for (int i = 0; same && pa == Sgp4Error::none && i < 3; ++i)
                    same = r1[i] == r2[i] && v1[i] == v2[i];
                if (!same)
                    fail("SGP4 state of the set at line " + std::to_string(written[k].file_line) +
                         " as " + encoding + " differs from the two-line set's");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos)
        return 0;
    const std::string selector(rest.substr(0, newline));
    const std::string_view text = rest.substr(newline + 1);
    if (data[0] & 1u)
        two_line_file(text);
    else
        raw_file(text, selector);
    return 0;
}
