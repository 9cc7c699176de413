/*
 * element_sets_fuzzer.cpp - libFuzzer target of the element-set reader:
 * two- and three-line sets, many to a file, the choice of one by
 * --satellite, and the SGP4 source the runner makes of it.
 *
 * Input: a byte of flags (bit 0: check the checksums in the direct
 * reading; bit 1: the harness writes the right checksum, computed here,
 * into column 69 of every line of 69 columns that begins "1 " or "2 ", so
 * that changed fields are read past the checksum), two bytes of the run's
 * start in minutes from the first set's
 * epoch (signed, big-endian: within 23 days), then the --satellite text up
 * to the first '\n', then the file.  The run lasts five minutes.  Besides
 * running without a sanitizer report:
 * - an accepted set has the values its columns say, read here on their own
 *   (every field: the catalog number, Alpha-5 decoded here, the epoch, the
 *   derivatives of the mean motion and B* from mantissa and exponent, the
 *   ephemeris type, element set and revolution numbers), within the
 *   format's ranges, and its file line holds line 1; read with checksums,
 *   both its lines carry the checksum computed here, and a checksum
 *   refusal is of a line whose checksum is not the one computed here;
 * - SGP4 of an accepted near-Earth set: at its epoch within its orbit's
 *   two-body bounds (perigee and apogee radius of the mean motion by
 *   Kepler's third law, widened by 2% and 30 km for SGP4's short-period
 *   terms); a set that is one of the published verification sets (the
 *   seeds hold them) at every published time within the published states
 *   (3.5e-8 km, 2e-9 km/s, as sgp4_verification_test);
 * - a refusal names the file, a line of the file (or the one after the
 *   last) and a column, or says the file has no set;
 * - the same file with CR LF line ends reads the same;
 * - a file accepted with checksums is accepted without, with the same sets;
 * - each set read alone from its own lines is the set read in the file;
 * - the chosen set is the first set without --satellite; with a selector
 *   that reads as a catalog number (up to nine digits, or Alpha-5) the
 *   sets of that number, or when there are none the sets of that name; a
 *   selector in double quotes, or any other, the sets of that name (case
 *   and outer spaces aside); of those, all of one satellite, the first
 *   with the epoch nearest the run's start; none only when no set fits or
 *   several satellites do;
 * - open_tle_source, reading the file from a path line by line, chooses
 *   the same set as the whole text when that reads; when it does not, a
 *   set it still chooses has what its columns say and fits the choice;
 * - read_chosen_element_set and choose_element_set_in_text give the same
 *   choice, note, warning or refusal for any file;
 * - a run check_tle_run lets start gives whole, finite samples.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "astro/sgp4.h"
#include "element_set_text.h"
#include "elements/omm_readers.h"
#include "elements/tle_catalogue.h"
#include "elements/tle_parse.h"
#include "feeds/tle_feed.h"
#include "sgp4_verification_data.h"

using namespace tavri_run;

namespace
{

const std::string LABEL = "sets.tle";

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "element_sets_fuzz: %s\n", what.c_str());
    std::abort();
}

/* The file's lines as the format counts them: split at '\n', a '\r' before
 * it and trailing spaces not part of the line. */
std::vector<std::string> file_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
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

bool same_set(const ElementSet &a, const ElementSet &b, bool same_line = true)
{
    return a.name == b.name && (!same_line || a.file_line == b.file_line) &&
           a.catalog_number == b.catalog_number && a.classification == b.classification &&
           a.designator == b.designator && a.epoch_year == b.epoch_year &&
           a.epoch_day == b.epoch_day && a.epoch_unix == b.epoch_unix && a.ndot == b.ndot &&
           a.nddot == b.nddot && a.bstar == b.bstar && a.ephemeris_type == b.ephemeris_type &&
           a.element_number == b.element_number && a.inclination == b.inclination &&
           a.raan == b.raan && a.eccentricity == b.eccentricity && a.argp == b.argp &&
           a.mean_anomaly == b.mean_anomaly && a.mean_motion == b.mean_motion &&
           a.revolution == b.revolution;
}

bool same_sets(const std::vector<ElementSet> &a, const std::vector<ElementSet> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!same_set(a[k], b[k]))
            return false;
    return true;
}

/* Columns from..to (1-based) of a line as a number. */
double columns(const std::string &line, int from, int to)
{
    return std::strtod(line.substr(from - 1, to - from + 1).c_str(), nullptr);
}

/* Unix seconds of 0 h UTC of January 1 of year, by the C library. */
double january_first(int year)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mday = 1;
    return static_cast<double>(timegm(&t));
}

/* The checksum of a data line, computed here: the digits of columns 1-68,
 * each '-' counting one, modulo 10. */
int checksum_of(const std::string &line)
{
    int sum = 0;
    for (std::size_t k = 0; k < 68 && k < line.size(); ++k)
        sum += line[k] >= '0' && line[k] <= '9' ? line[k] - '0' : line[k] == '-' ? 1 : 0;
    return sum % 10;
}

/* Columns 3-7 as a catalog number: five digits after spaces, or an
 * Alpha-5 letter (A-Z without I and O: 10 to 33) and four digits. */
int catalog_columns(const std::string &line)
{
    static const std::string LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    const std::size_t letter = LETTERS.find(line[2]);
    if (letter != std::string::npos)
        return static_cast<int>(10 + letter) * 10000 + std::atoi(line.substr(3, 4).c_str());
    return static_cast<int>(columns(line, 3, 7));
}

/* "SMMMMMSE": sign, five digits after an implied "0.", exponent sign and
 * digit, as a long double: +-M * 10^(E - 5). */
long double exponent_field(const std::string &field)
{
    const long double mantissa = std::atoi(field.substr(1, 5).c_str());
    const int exponent = (field[6] == '-' ? -1 : 1) * (field[7] - '0');
    return (field[0] == '-' ? -1.0L : 1.0L) * mantissa * powl(10.0L, exponent - 5);
}

/* Within one rounding of the decimal value. */
bool near_value(double read, long double expected)
{
    return std::fabs(static_cast<long double>(read) - expected) <= 2e-16L * fabsl(expected);
}

/* The fields after the epoch, read here from their columns. */
void check_more_fields(const ElementSet &set, const std::string &l1, const std::string &l2)
{
    const bool ok = set.ndot == columns(l1, 34, 43) &&
                    near_value(set.nddot, exponent_field(l1.substr(44, 8))) &&
                    near_value(set.bstar, exponent_field(l1.substr(53, 8))) &&
                    set.ephemeris_type == (l1[62] == ' ' ? 0 : l1[62] - '0') &&
                    set.element_number == static_cast<int>(columns(l1, 65, 68)) &&
                    set.revolution == static_cast<int>(columns(l2, 64, 68));
    if (!ok)
        fail("set at line " + std::to_string(set.file_line) +
             ": a derivative of the mean motion, B*, the ephemeris type, element set or "
             "revolution number differs from its columns");
}

/* An accepted set read with checksums: both lines carry the checksum
 * computed here. */
void check_checksums(const ElementSet &set, const std::vector<std::string> &lines)
{
    const auto k = static_cast<std::size_t>(set.file_line - 1);
    for (const std::string *line : {&lines[k], &lines[k + 1]})
        if ((*line)[68] - '0' != checksum_of(*line))
            fail("a set accepted with checksums whose line " + line->substr(0, 1) +
                 " has not the checksum computed here");
}

/* The published verification cases, by their two lines. */
const std::vector<sgp4_verification::Case> &verification_cases()
{
    static const std::vector<sgp4_verification::Case> cases = sgp4_verification::read_cases();
    return cases;
}

/* SGP4 of an accepted set against what is known of it independently. */
void check_sgp4(const ElementSet &set, const std::vector<std::string> &lines)
{
    Sgp4Model model;
    if (sgp4_init(sgp4_mean_elements(set), model) != Sgp4Error::none)
        return;
    /* Two-body bounds at the epoch: a from n by Kepler's third law
     * (mu = 398600.8 km^3/s^2, WGS-72). */
    const double n = set.mean_motion * 2.0 * M_PI / 86400.0;
    const double a = std::cbrt(398600.8 / (n * n));
    double r[3], v[3];
    if (sgp4_propagate(model, 0.0, r, v) == Sgp4Error::none) {
        const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        const double low = a * (1.0 - set.eccentricity) * 0.98 - 30.0;
        const double high = a * (1.0 + set.eccentricity) * 1.02 + 30.0;
        if (!(radius >= low && radius <= high))
            fail("SGP4 at the epoch of the set at line " + std::to_string(set.file_line) + " is " +
                 std::to_string(radius) + " km from the centre, outside its orbit's " +
                 std::to_string(low) + " to " + std::to_string(high) + " km");
    }
    const auto k = static_cast<std::size_t>(set.file_line - 1);
    for (const sgp4_verification::Case &c : verification_cases()) {
        if (c.line1 != lines[k] || c.line2 != lines[k + 1])
            continue;
        for (const sgp4_verification::State &e : c.states) {
            if (sgp4_propagate(model, e.t, r, v) != Sgp4Error::none)
                fail("no SGP4 state of verification set " + std::to_string(c.catalog) +
                     " at a published time");
            for (int i = 0; i < 3; ++i)
                if (!(std::fabs(r[i] - e.r[i]) <= 3.5e-8 && std::fabs(v[i] - e.v[i]) <= 2e-9))
                    fail("SGP4 of verification set " + std::to_string(c.catalog) + " at " +
                         std::to_string(e.t) + " min differs from the published state");
        }
    }
}

/* The text with the checksum computed here in column 69 of every line of
 * 69 columns (as the format counts them) that begins "1 " or "2 ". */
std::string with_checksums_made(std::string_view text)
{
    std::string out(text);
    std::size_t from = 0;
    while (from < out.size()) {
        std::size_t end = out.find('\n', from);
        if (end == std::string::npos)
            end = out.size();
        std::size_t last = end;
        if (last > from && out[last - 1] == '\r')
            --last;
        while (last > from && out[last - 1] == ' ')
            --last;
        if (last - from == 69 && (out[from] == '1' || out[from] == '2') && out[from + 1] == ' ')
            out[from + 68] = static_cast<char>('0' + checksum_of(out.substr(from, 69)));
        from = end + 1;
    }
    return out;
}

/* An accepted set against its own lines, read here column by column. */
void check_set(const ElementSet &set, const std::vector<std::string> &lines)
{
    const auto k = static_cast<std::size_t>(set.file_line - 1);
    if (set.file_line < 1 || k + 1 >= lines.size())
        fail("set of catalog number " + std::to_string(set.catalog_number) +
             " at a line outside the file: " + std::to_string(set.file_line));
    const std::string &l1 = lines[k], &l2 = lines[k + 1];
    if (l1.size() != 69 || l2.size() != 69 || l1.compare(0, 2, "1 ") != 0 ||
        l2.compare(0, 2, "2 ") != 0)
        fail("set at line " + std::to_string(set.file_line) + " is not two lines of 69 columns");
    const int year2 = static_cast<int>(columns(l1, 19, 20));
    check_more_fields(set, l1, l2);
    const double day = columns(l1, 21, 32);
    const double days_in_year =
        (set.epoch_year % 4 == 0 && set.epoch_year % 100 != 0) || set.epoch_year % 400 == 0 ? 366.0
                                                                                            : 365.0;
    const double epoch = january_first(set.epoch_year) + (day - 1.0) * 86400.0;
    const bool ok =
        set.catalog_number == catalog_columns(l1) && set.catalog_number == catalog_columns(l2) &&
        set.classification == l1[7] && set.epoch_unix == static_cast<double>(set.epoch_us) / 1e6 &&
        set.epoch_year == (year2 < 57 ? 2000 : 1900) + year2 && set.epoch_day == day &&
        day >= 1.0 && day < days_in_year + 1.0 && std::fabs(set.epoch_unix - epoch) <= 1e-6 &&
        set.inclination == columns(l2, 9, 16) && set.raan == columns(l2, 18, 25) &&
        /* The eccentricity is seven digits after an implied "0.": their
         * decimal reading, to the last bit of a number below 1. */
        std::fabs(set.eccentricity - std::strtod(("0." + l2.substr(26, 7)).c_str(), nullptr)) <=
            0x1p-53 &&
        set.argp == columns(l2, 35, 42) && set.mean_anomaly == columns(l2, 44, 51) &&
        set.mean_motion == columns(l2, 53, 63) && set.inclination >= 0.0 &&
        set.inclination <= 180.0 && set.raan >= 0.0 && set.raan < 360.0 && set.argp >= 0.0 &&
        set.argp < 360.0 && set.mean_anomaly >= 0.0 && set.mean_anomaly < 360.0 &&
        set.mean_motion > 0.0 && set.eccentricity >= 0.0 && set.eccentricity < 1.0;
    if (!ok)
        fail("set at line " + std::to_string(set.file_line) + " differs from what its columns say");
}

/* A refusal: "LABEL: line L, column C: ..." with L a line of the file
 * and C one of its columns or the one after (column 1 of the line after the
 * last), or "LABEL: no element set in the file". */
void check_error(const std::string &error, const std::string &label,
                 const std::vector<std::string> &lines)
{
    if (error == label + ": no element set in the file")
        return;
    const std::string head = label + ": line ";
    long line = 0, column = 0;
    int used = 0;
    if (error.compare(0, head.size(), head) != 0 ||
        std::sscanf(error.c_str() + head.size(), "%ld, column %ld: %n", &line, &column, &used) !=
            2 ||
        used == 0)
        fail("refusal not of the form \"FILE: line L, column C: what\": " + error);
    if (line < 1 || static_cast<std::size_t>(line) > lines.size() + 1)
        fail("refusal at a line outside the file: " + error);
    const auto l = static_cast<std::size_t>(line);
    const std::size_t last = l <= lines.size() ? std::max<std::size_t>(lines[l - 1].size(), 69) : 0;
    if (column < 1 || static_cast<std::size_t>(column) > last + 1)
        fail("refusal at a place outside the file: " + error);
    if (column == 69 && error.find(": checksum ") != std::string::npos && l <= lines.size() &&
        lines[l - 1].size() == 69 && std::isdigit(static_cast<unsigned char>(lines[l - 1][68])) &&
        lines[l - 1][68] - '0' == checksum_of(lines[l - 1]))
        fail("a checksum refused that is the one computed here: " + error);
}

/* How a selector (not empty) chooses: by catalog number when it reads as
 * one (up to nine digits, or Alpha-5) and is not in double quotes, and by
 * the name, case and outer spaces aside. */
struct Selector {
    bool by_number = false;
    int number = 0;
    std::string name; /* in capitals */
};

std::string capitals_trimmed(const std::string &s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    std::string out = s.substr(first, s.find_last_not_of(' ') - first + 1);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

Selector read_selector(const std::string &selector)
{
    Selector s;
    const auto first = selector.find_first_not_of(' ');
    const std::string shown = selector.substr(first, selector.find_last_not_of(' ') - first + 1);
    const bool quoted = shown.size() >= 2 && shown.front() == '"' && shown.back() == '"';
    s.name = capitals_trimmed(quoted ? shown.substr(1, shown.size() - 2) : shown);
    if (quoted)
        return s;
    static const std::string LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    const bool digits =
        !shown.empty() && shown.find_first_not_of("0123456789") == std::string::npos;
    if (digits && shown.size() <= 9) {
        s.by_number = true;
        s.number = std::atoi(shown.c_str());
    } else if (shown.size() == 5 && LETTERS.find(shown[0]) != std::string::npos &&
               shown.find_first_not_of("0123456789", 1) == std::string::npos) {
        s.by_number = true;
        s.number = static_cast<int>(10 + LETTERS.find(shown[0])) * 10000 +
                   std::atoi(shown.substr(1).c_str());
    }
    return s;
}

bool name_fits(const ElementSet &set, const Selector &s)
{
    return !set.name.empty() && !s.name.empty() && capitals_trimmed(set.name) == s.name;
}

/* Whether set could be chosen by selector (not empty). */
bool fits(const ElementSet &set, const std::string &selector)
{
    const Selector s = read_selector(selector);
    return (s.by_number && set.catalog_number == s.number) || name_fits(set, s);
}

/* The set chosen by selector for a run starting at run_epoch, as the
 * element-set page describes the choice.  Null when no set fits, or sets
 * of different catalog numbers do. */
const ElementSet *expected_choice(const std::vector<ElementSet> &sets, const std::string &selector,
                                  double run_epoch)
{
    if (selector.find_first_not_of(' ') == std::string::npos)
        return sets.empty() ? nullptr : &sets.front();
    const Selector s = read_selector(selector);
    bool numbered = false;
    for (const ElementSet &set : sets)
        numbered = numbered || (s.by_number && set.catalog_number == s.number);
    const ElementSet *best = nullptr;
    for (const ElementSet &set : sets) {
        if (numbered ? set.catalog_number != s.number : !name_fits(set, s))
            continue;
        if (best != nullptr && best->catalog_number != set.catalog_number)
            return nullptr;
        if (best == nullptr ||
            std::fabs(set.epoch_unix - run_epoch) < std::fabs(best->epoch_unix - run_epoch))
            best = &set;
    }
    return best;
}

/* The lines of one set (its name line too) as a file of its own. */
std::string set_alone(const ElementSet &set, const std::vector<std::string> &lines)
{
    const auto k = static_cast<std::size_t>(set.file_line - 1);
    std::string text;
    if (!set.name.empty())
        text = lines[k - 1] + "\n";
    return text + lines[k] + "\n" + lines[k + 1] + "\n";
}

/* The text with CR LF for every bare LF. */
std::string with_crlf(std::string_view text)
{
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r'))
            out += '\r';
        out += text[k];
    }
    return out;
}

/* The file as the runner opens it: a path, here of a memory file. */
class MemoryFile
{
  public:
    explicit MemoryFile(std::string_view text) : fd_(memfd_create("sets.tle", MFD_CLOEXEC))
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

/* The runner's own opening of the file, from a path: the set chosen as
 * from the text when the text reads whole, and a run that check_tle_run
 * lets start gives whole, finite samples. */
void check_source(std::string_view text, const std::string &selector, std::int64_t epoch_ms,
                  const std::vector<ElementSet> &sets, const std::string &parse_error,
                  const std::vector<std::string> &lines)
{
    const MemoryFile file(text);
    TleSettings settings;
    settings.path = file.path();
    settings.satellite = selector;
    const double duration = 300.0;
    settings.sampling.duration = duration;
    settings.sampling.epoch_ms = epoch_ms;
    const double run_epoch = static_cast<double>(epoch_ms) / 1000.0;
    const ElementSet *chosen = expected_choice(sets, selector, run_epoch);
    const std::string &path = settings.path;
    /* The file read line by line as the runner reads it, and its text held
     * whole, choose alike, whatever the file holds. */
    ElementSetChoice from_file, from_text;
    std::string file_error, text_error;
    const bool file_ok = read_chosen_element_set(path, selector, run_epoch, from_file, file_error);
    const bool text_ok =
        choose_element_set_in_text(text, path, selector, run_epoch, from_text, text_error);
    if (file_ok != text_ok || file_error != text_error ||
        (file_ok && (!same_set(from_file.set, from_text.set) ||
                     from_file.warning != from_text.warning || from_file.note != from_text.note)))
        fail("the file read line by line chooses otherwise than its text: \"" + file_error +
             "\" against \"" + text_error + "\"");
    /* A text that begins as an orbit mean-elements message is read as one
     * (the messages' own target checks those). */
    if (element_set_encoding(text.substr(0, 4096)) != ElementSetEncoding::two_line)
        return;
    TleSource source;
    std::string error;
    const bool ok = open_tle_source(settings, source, error);
    if (!ok && error.compare(0, path.size(), path) != 0)
        fail("a refused source without the file's name: " + error);
    if (sets.empty()) {
        /* A file that does not read whole: a set it gives is one whose
         * columns say what it holds, and one that fits the choice. */
        if (ok) {
            check_set(source.set, lines);
            if (selector.find_first_not_of(' ') != std::string::npos && !fits(source.set, selector))
                fail("a set chosen that does not fit --satellite '" + selector + "'");
        } else if (parse_error == LABEL + ": no element set in the file" &&
                   error != path + ": no element set in the file") {
            fail("a file without a set gives \"" + error + "\"");
        }
        if (!ok)
            return;
    } else if (chosen == nullptr) {
        if (ok)
            fail("a source opened where no set is to be chosen");
        return;
    } else if (!ok) {
        if (error.find("SGP4") == std::string::npos &&
            error.find("near-Earth") == std::string::npos &&
            error.find("deep") == std::string::npos)
            fail("a chosen set refused for another reason than SGP4's: " + error);
        return;
    }
    if (chosen != nullptr && !same_set(source.set, *chosen))
        fail("open_tle_source took another set than the one chosen from the text");
    /* The run checked beforehand as the runner checks it (every sample);
     * a run it lets start gives whole, finite samples. */
    if (!check_tle_run(settings, source, duration, error)) {
        if (error.compare(0, path.size() + 2, path + ": ") != 0)
            fail("a refused run without the file's name: " + error);
        return;
    }
    TleFeed feed(source, settings.sampling);
    for (double t = 0.0; t <= duration; t += 1.0) {
        const TelemetryRow *row = feed.advance(t);
        /* Without faults, at every sample the check looked at, every value. */
        if (row == nullptr || row->readable != ALL_CHANNELS)
            fail("no whole sample at host time " + std::to_string(t) +
                 " of a run check_tle_run let start");
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            if ((row->readable & (1u << c)) && !std::isfinite(row->value[c]))
                fail(std::string("a sample with a non-finite ") + channel_name(c));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const bool verify = data[0] & 1u;
    const int start_minutes = static_cast<std::int16_t>((data[1] << 8) | data[2]);
    std::string_view rest(reinterpret_cast<const char *>(data) + 3, size - 3);
    const std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos)
        return 0;
    const std::string selector(rest.substr(0, newline));
    const std::string made = (data[0] & 2u) ? with_checksums_made(rest.substr(newline + 1)) : "";
    const std::string_view text =
        (data[0] & 2u) ? std::string_view(made) : rest.substr(newline + 1);
    const std::vector<std::string> lines = file_lines(text);

    std::vector<ElementSet> sets, checked;
    std::string error, checked_error;
    const bool ok = parse_element_sets(text, LABEL, sets, error, verify);
    const bool checked_ok = parse_element_sets(text, LABEL, checked, checked_error, true);
    if (ok) {
        if (sets.empty())
            fail("an accepted file without a set");
        for (const ElementSet &set : sets) {
            check_set(set, lines);
            if (verify)
                check_checksums(set, lines);
            check_sgp4(set, lines);
        }
    } else {
        check_error(error, LABEL, lines);
    }
    if (!checked_ok)
        check_error(checked_error, LABEL, lines);

    /* Line ends. */
    std::vector<ElementSet> crlf;
    std::string crlf_error;
    if (parse_element_sets(with_crlf(text), LABEL, crlf, crlf_error, verify) != ok ||
        (ok ? !same_sets(sets, crlf) : crlf_error != error))
        fail("CR LF line ends read otherwise: \"" + crlf_error + "\" against \"" + error + "\"");

    /* Checksums. */
    if (checked_ok && (!ok || !same_sets(sets, checked)))
        fail("a file accepted with checksums is read otherwise without");

    /* Each set on its own. */
    if (ok) {
        for (const ElementSet &set : sets) {
            std::vector<ElementSet> alone;
            std::string alone_error;
            if (!parse_element_sets(set_alone(set, lines), LABEL, alone, alone_error, verify) ||
                alone.size() != 1 || !same_set(alone[0], set, false))
                fail("the set at line " + std::to_string(set.file_line) +
                     " reads otherwise alone: " + alone_error);
        }
    }

    /* The choice, at a run start minutes from the first set's epoch. */
    const std::int64_t epoch_ms =
        (ok ? std::llround(sets.front().epoch_unix * 1000.0) : 1798156800000LL) +
        start_minutes * 60000LL;
    if (ok) {
        ElementSetChoice choice;
        std::string why;
        const bool chose = choose_element_set_among(
            sets, LABEL, selector, static_cast<double>(epoch_ms) / 1000.0, choice, why);
        const ElementSet *expected =
            expected_choice(sets, selector, static_cast<double>(epoch_ms) / 1000.0);
        if (chose != (expected != nullptr) || (chose && !same_set(choice.set, *expected)))
            fail("--satellite '" + selector + "' chose another set, or none: " + why);
        if (!chose && why.compare(0, LABEL.size() + 2, LABEL + ": ") != 0)
            fail("no set chosen and no reason given: " + why);
    }

    /* The runner's own opening of the file. */
    check_source(text, selector, epoch_ms, checked_ok ? checked : std::vector<ElementSet>{},
                 checked_error, lines);
    return 0;
}
