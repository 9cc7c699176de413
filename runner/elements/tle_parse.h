/*
 * tle_parse.h - reading two-line element sets (the NORAD two-line format,
 * optionally preceded by a name line: three-line sets), checked column by
 * column, and choosing one of a file's sets.
 *
 * Columns (1-based) of line 1: 1 line number, 3-7 catalog number, 8
 * classification, 10-17 international designator, 19-20 epoch year, 21-32
 * epoch day of the year, 34-43 first derivative of the mean motion / 2
 * (rev/day^2), 45-52 second derivative / 6 (rev/day^3, " 12345-5" meaning
 * 0.12345e-5), 54-61 B* (1/Earth radii, same form), 63 ephemeris type, 65-68
 * element set number, 69 checksum.  Line 2: 1 line number, 3-7 catalog
 * number, 9-16 inclination, 18-25 right ascension of the node, 27-33
 * eccentricity (leading "0." implied), 35-42 argument of perigee, 44-51 mean
 * anomaly (degrees), 53-63 mean motion (rev/day), 64-68 revolution number, 69
 * checksum: the sum of the digits of columns 1-68, each '-' counting 1,
 * modulo 10.  Epoch years 57-99 are 1957-1999, 00-56 are 2000-2056.
 *
 * Alpha-5 catalog numbers: a capital letter A-Z other than I and O in
 * column 3 stands for the leading two digits 10-33 (A 10, H 17, J 18, N 22,
 * P 23, Z 33), so that A0000 is 100000 and Z9999 339999.
 */
#ifndef TAVRI_RUN_TLE_PARSE_H
#define TAVRI_RUN_TLE_PARSE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "astro/sgp4.h"

namespace tavri_run
{

struct ElementSet {
    std::string name;       /* of a three-line set (without a leading "0 "); empty otherwise */
    int file_line = 0;      /* line of the file holding line 1 */
    int record = 0;         /* of an orbit mean-elements message: its record, from 1; 0 otherwise */
    int catalog_number = 0; /* 1 to 9 digits */
    char classification = 'U';
    std::string designator;    /* international designator, e.g. "98067A", may be empty */
    int epoch_year = 0;        /* four digits */
    double epoch_day = 0.0;    /* day of the year, 1.0 being January 1 at 0 h UTC */
    std::int64_t epoch_us = 0; /* the epoch as microseconds of Unix time (UTC), exact */
    double epoch_unix = 0.0;   /* the same in seconds: epoch_us / 1e6 */
    double ndot = 0.0;         /* rev/day^2, as given (half the first derivative) */
    double nddot = 0.0;        /* rev/day^3, as given (a sixth of the second derivative) */
    double bstar = 0.0;        /* 1/Earth radii */
    int ephemeris_type = 0;
    int element_number = 0;
    double inclination = 0.0, raan = 0.0; /* degrees */
    double eccentricity = 0.0;
    double argp = 0.0, mean_anomaly = 0.0; /* degrees */
    double mean_motion = 0.0;              /* rev/day */
    int revolution = 0;
};

/* Longest name line (its trailing spaces aside), in characters: twice the
 * 24 columns of the name field of three-line files. */
constexpr std::size_t TLE_NAME_MOST = 48;
/* Bytes of a line a reader keeps: more than the longest line that can be
 * right (69 columns), so that a longer one is told as too long. */
constexpr std::size_t TLE_LINE_KEPT = 80;

/* A malformed set: where (line, column from 1) and what, with what was
 * known of the set before the fault. */
struct TleFault {
    int line = 0, column = 0; /* 0, 0 for a record of a message without lines (JSON) */
    int record = 0;           /* of such a message: its record, from 1 */
    std::string what;
    std::string name;       /* the set's name, when its name line was read */
    int catalog_number = 0; /* from columns 3-7 of its line 1; 0: not known */
    int set_index = 0;      /* the set's place in the file, from 0 */
};

/* "line L, column C", or "record R" when the fault has no line. */
std::string tle_fault_place(const TleFault &fault);
/* "label: line L, column C: what" (or "label: record R: what"). */
std::string tle_fault_text(const std::string &label, const TleFault &fault);

/* The text of a line (given without its '\n'): without the CR of a CR LF
 * and the spaces at its end, at most its first TLE_LINE_KEPT bytes; and
 * whether the text went on after them.  Any other CR is text. */
std::pair<std::string_view, bool> kept_line(std::string_view line);

/* Where a catalogue's lines come from, in file order: source(line,
 * longer) gives the next line as kept_line cuts it (line valid until the
 * next call), false at the end. */
using ElementSetLineSource = std::function<bool(std::string_view &line, bool &longer)>;

/* The lines of text, a catalogue held whole (text must outlive the
 * source), each as kept_line cuts it. */
ElementSetLineSource text_lines(std::string_view text);

/* Element sets read one line at a time, in bounded memory: each line is
 * handed in as kept_line gives it.  After a malformed set the lines of the
 * set that follow the fault (its line 1 and 2) are passed over, and the
 * next set is read. */
class ElementSetLines
{
  public:
    explicit ElementSetLines(bool verify_checksums = true) : verify_(verify_checksums) {}

    /* A fault found at a column of a line. */
    struct Fault {
        int column = 0;
        std::string what;
    };

    enum class Took { nothing, set, fault };
    /* The next line of the file.  set: a whole set in `set`; fault: a
     * malformed set, in `fault`; then, when line_begins_next_set(), the
     * same line must be handed in again (it begins the next set). */
    Took take(std::string_view line, bool longer, ElementSet &set, TleFault &fault);
    bool line_begins_next_set() const { return retake_; }
    /* At the end of the file: a set begun and not finished is a fault. */
    Took finish(TleFault &fault);

  private:
    enum class State { start, after_name, after_line_1 };
    Took take_line_1(std::string_view line, bool longer, TleFault &fault);
    Took failed(const Fault &f, char skip, TleFault &fault, bool retake = false);

    bool verify_;
    State state_ = State::start;
    ElementSet set_;
    int number_ = 0; /* of the line taken last */
    int line_1_ = 0; /* of the set's line 1 */
    int sets_begun_ = 0;
    char skipping_ = 0; /* a data line of a broken set to pass over ('1', '2'), or 0 */
    bool retake_ = false;
    std::string fault_name_;
    int fault_catalog_ = 0;
};

/* Given: text, the contents of a file named label.  Returned: sets, every
 * set in it in file order.  verify_checksums false skips the checksum test
 * (for made-up sets whose checksums are known to be wrong).  Returns false
 * with error "label: line L, column C: what" at the first fault. */
bool parse_element_sets(std::string_view text, const std::string &label,
                        std::vector<ElementSet> &sets, std::string &error,
                        bool verify_checksums = true);

/* Given: text, a catalog number as --satellite or columns 3-7 give it: 1
 * to 9 digits (spaces before them allowed when spaces is true), or an
 * Alpha-5 form (a letter other than I and O, four digits).  Returned:
 * number.  False when the text is neither. */
bool read_catalog_number(std::string_view text, int &number, bool spaces = false);

/* A catalog number for messages: "25544", "100000 (A0000)" for the
 * numbers Alpha-5 writes with a letter. */
std::string catalog_number_text(int number);

/* The set's mean elements in SGP4's units (radians, rad/min). */
Sgp4MeanElements sgp4_mean_elements(const ElementSet &set);

/* A name for messages: the set's name and catalog number, e.g.
 * "ISS (ZARYA), catalog number 25544". */
std::string element_set_title(const ElementSet &set);

} // namespace tavri_run

#endif
