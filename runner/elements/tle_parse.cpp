/*
 * tle_parse.cpp - two- and three-line element sets, column by column.
 */
#include "tle_parse.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <tuple>

#include "astro/utc_epoch.h"

namespace tavri_run
{

namespace
{

// Columns of a data line, the checksum in the last. LineFields reads columns without a bounds
// check, so data_line_length must have passed a line before its fields are read.
constexpr std::size_t DATA_LINE_LENGTH = 69;

/* The two leading digits an Alpha-5 letter stands for (10-33), or -1 for
 * any other character. */
int alpha5_leading_digits(char c)
{
    if (c < 'A' || c > 'Z' || c == 'I' || c == 'O')
        return -1;
    return 10 + (c - 'A') - (c > 'I' ? 1 : 0) - (c > 'O' ? 1 : 0);
}

/* A fault found at a column (1-based). */
using Fault = ElementSetLines::Fault;

/* The checks of one data line; each field reader returns false and sets
 * fault at the first character that does not fit. */
class LineFields
{
  public:
    // Holds a view and no copy: the line's characters must outlive this object.
    explicit LineFields(std::string_view line) : line_(line) {}
    Fault fault;

    // Columns count from 1, as the faults do, and indices from 0. No bounds are checked here.
    char at(int column) const { return line_[static_cast<std::size_t>(column - 1)]; }

    // Returns false whatever it is given, so that a check can be written as "condition ||
    // fail(...)" and end a chain of && with the fault set.
    bool fail(int column, const std::string &what)
    {
        fault = {column, what};
        return false;
    }

    bool blank(int column)
    {
        return at(column) == ' ' || fail(column, "expected a space between fields");
    }

    /* Digits in columns from..to, right-aligned after spaces (leading
     * spaces allowed only when allow_blank_start). */
    bool integer(int from, int to, const char *what, int &value, bool leading_spaces = true)
    {
        // The search for spaces stops before the last column, so a field of spaces only fails at
        // column to with "expected a digit" instead of reading as 0. A field that may be blank is
        // tested for that by the caller first.
        int c = from;
        while (leading_spaces && c < to && at(c) == ' ')
            ++c;
        value = 0;
        for (; c <= to; ++c) {
            if (!std::isdigit(static_cast<unsigned char>(at(c))))
                return fail(c, std::string(what) + ": expected a digit, found " + shown(at(c)));
            value = value * 10 + (at(c) - '0');
        }
        return true;
    }

    /* The catalog number in columns 3-7: five digits (after spaces), or an
     * Alpha-5 letter and four digits. */
    bool catalog(int &value)
    {
        const char first = at(3);
        if (alpha5_leading_digits(first) < 0 && std::isupper(static_cast<unsigned char>(first)))
            return fail(3, "catalog number: '" + std::string(1, first) +
                               "' is not an Alpha-5 letter (I and O are not used)");
        if (alpha5_leading_digits(first) < 0 && first != ' ' &&
            !std::isdigit(static_cast<unsigned char>(first)))
            return fail(3, "catalog number: expected a digit or an Alpha-5 letter, found " +
                               shown(first));
        // What is left here is a digit or a space, the old all-digit form; a letter goes on to the
        // four digits below, which must fill their columns without spaces.
        if (alpha5_leading_digits(first) < 0)
            return integer(3, 7, "catalog number", value);
        int rest = 0;
        if (!integer(4, 7, "catalog number", rest, false))
            return false;
        // "T0001" is 27 * 10000 + 1 = 270001.
        value = alpha5_leading_digits(first) * 10000 + rest;
        return true;
    }

    /* A decimal number "[spaces][sign]digits.digits" filling from..to. */
    bool decimal(int from, int to, const char *what, double &value, bool sign_allowed)
    {
        int c = from;
        while (c < to && at(c) == ' ')
            ++c;
        // The sign is taken off before start is set, so the text given to strtod and the count of
        // characters below hold digits and the point alone.
        double sign = 1.0;
        if (sign_allowed && (at(c) == '-' || at(c) == '+'))
            sign = at(c++) == '-' ? -1.0 : 1.0;
        const int start = c;
        int point = 0;
        for (; c <= to; ++c) {
            // The first point is remembered by its column, which is at least 1, so 0 can mean none
            // yet; a second point falls to the digit test and is refused.
            if (at(c) == '.' && point == 0)
                point = c;
            else if (!std::isdigit(static_cast<unsigned char>(at(c))))
                return fail(c, std::string(what) + ": expected a digit" + (point ? "" : " or '.'") +
                                   ", found " + shown(at(c)));
        }
        if (point == 0)
            return fail(start, std::string(what) + ": no decimal point");
        // With the point found, fewer than two characters means the point stands alone. ".5" and
        // "5." both pass.
        if (c - start < 2)
            return fail(start, std::string(what) + ": no digits");
        value = sign *
                std::strtod(std::string(line_.substr(start - 1, to - start + 1)).c_str(), nullptr);
        return true;
    }

    /* The exponent form "SMMMMMSE" in from..from+7: sign (space, + or -),
     * five digits of mantissa after an implied "0.", exponent sign and
     * digit, e.g. " 12345-5" = 0.12345e-5. */
    bool exponent_field(int from, const char *what, double &value)
    {
        const char s = at(from);
        if (s != ' ' && s != '-' && s != '+')
            return fail(from, std::string(what) + ": expected a sign or space, found " + shown(s));
        for (int c = from + 1; c <= from + 5; ++c)
            if (!std::isdigit(static_cast<unsigned char>(at(c))))
                return fail(c, std::string(what) + ": expected a digit of the mantissa, found " +
                                   shown(at(c)));
        const char es = at(from + 6);
        if (es != '-' && es != '+')
            return fail(from + 6,
                        std::string(what) + ": expected the exponent's sign, found " + shown(es));
        const char ed = at(from + 7);
        if (!std::isdigit(static_cast<unsigned char>(ed)))
            return fail(from + 7,
                        std::string(what) + ": expected the exponent's digit, found " + shown(ed));
        /* The decimal reading of the same number, "-0.12345e-5", rounded
         * once, as an OMM's value of it is read. */
        const std::string text = std::string(s == '-' ? "-0." : "0.") +
                                 std::string(line_.substr(from, 5)) + "e" + es + ed;
        value = std::strtod(text.c_str(), nullptr);
        return true;
    }

    // low is included; high_included settles the upper end, so an inclination of 180 passes and a
    // node of 360 does not. The column given is the field's first, not that of a digit.
    bool range(int column, const char *what, double value, double low, double high,
               bool high_included)
    {
        if (value >= low && (high_included ? value <= high : value < high))
            return true;
        char text[160];
        std::snprintf(text, sizeof text, "%s %.12g is outside %g to %g%s", what, value, low, high,
                      high_included ? "" : " (exclusive)");
        return fail(column, text);
    }

    bool checksum()
    {
        // Digits count as their value, a minus sign as 1 and other characters as 0, over columns 1
        // to 68; the last digit of the sum must equal column 69. A sum of 247 needs a 7.
        int sum = 0;
        for (int c = 1; c <= 68; ++c)
            sum += std::isdigit(static_cast<unsigned char>(at(c))) ? at(c) - '0'
                                                                   : (at(c) == '-' ? 1 : 0);
        if (!std::isdigit(static_cast<unsigned char>(at(69))))
            return fail(69, "checksum: expected a digit, found " + shown(at(69)));
        if (at(69) - '0' != sum % 10)
            return fail(69, "checksum " + std::string(1, at(69)) + " does not match the line (" +
                                std::to_string(sum % 10) + ")");
        return true;
    }

    static std::string shown(char c) { return "'" + std::string(1, c) + "'"; }

  private:
    std::string_view line_;
};

/* Faults of the line as text, before any field: non-ASCII or control
 * characters, and the length. */
bool plain_text(std::string_view line, Fault &fault)
{
    // The byte is made unsigned first, as a plain char may be negative and bytes from 0x80 up
    // would then compare as below 0x20. Tabs count as control characters. Columns count bytes, so
    // a multi-byte character is reported at its first.
    for (std::size_t k = 0; k < line.size(); ++k) {
        const auto c = static_cast<unsigned char>(line[k]);
        if (c >= 0x80 || c < 0x20 || c == 0x7f) {
            char what[96];
            std::snprintf(what, sizeof what, "%s character (byte 0x%02x)",
                          c >= 0x80 ? "non-ASCII" : "control", c);
            fault = {static_cast<int>(k) + 1, what};
            return false;
        }
    }
    return true;
}

// A short line is faulted at the first column it lacks: 60 characters give column 61. A longer one
// is faulted at column 70.
bool data_line_length(std::string_view line, Fault &fault)
{
    if (line.size() < DATA_LINE_LENGTH) {
        fault = {static_cast<int>(line.size()) + 1,
                 "line ends at column " + std::to_string(line.size()) + ", expected 69 columns"};
        return false;
    }
    if (line.size() > DATA_LINE_LENGTH) {
        fault = {static_cast<int>(DATA_LINE_LENGTH) + 1, "text after column 69"};
        return false;
    }
    return true;
}

/* Given: year and the epoch field "[spaces]DDD.FFFFFFFF" (checked
 * already).  Returned: the epoch in microseconds of Unix time, the
 * fraction of the day rounded once to the microsecond (exact for the
 * field's eight decimals: 1e-8 day is 864 microseconds). */
std::int64_t epoch_microseconds(int year, std::string_view field)
{
    constexpr std::int64_t DAY_US = 86400LL * 1000000LL;
    const std::size_t first = field.find_first_not_of(' ');
    const std::size_t point = field.find('.');
    std::int64_t day = 0;
    for (std::size_t k = first; k < point; ++k)
        day = day * 10 + (field[k] - '0');
    // 128 bits are needed: eight decimals times the microseconds of a day, doubled, can reach
    // about 1.7e19, above the 9.2e18 that fits 64 bits.
    __int128 fraction = 0, scale = 1;
    for (std::size_t k = point + 1; k < field.size(); ++k)
        fraction = fraction * 10 + (field[k] - '0'), scale *= 10;
    // Adding scale before dividing by twice the scale rounds half up. For .51782528 the fraction
    // is 51782528 and the scale 1e8, giving 44740104192 microseconds, 12:25:40.104192.
    const auto part = static_cast<std::int64_t>((fraction * DAY_US * 2 + scale) / (scale * 2));
    // The day of the year counts from 1, so day 1 adds nothing to January 1.
    return (static_cast<std::int64_t>(days_from_civil(year, 1, 1)) + day - 1) * DAY_US + part;
}

bool leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool read_line_1(std::string_view line, ElementSet &set, bool verify_checksum, Fault &fault)
{
    LineFields f(line);
    int year2 = 0;
    // The chain stops at its first failing check, and the checks run from left to right, so the
    // fault is the leftmost one; the checksum comes last, so a bad field is named before a sum
    // that does not match. Columns 10 to 17, the designator, are taken as they stand. A blank
    // ephemeris type or element set number leaves the set's initial value.
    const bool ok =
        f.blank(2) && f.catalog(set.catalog_number) &&
        (f.at(8) == 'U' || f.at(8) == 'C' || f.at(8) == 'S' ||
         f.fail(8, "classification: expected U, C or S, found " + LineFields::shown(f.at(8)))) &&
        f.blank(9) && f.blank(18) && f.integer(19, 20, "epoch year", year2, false) &&
        f.decimal(21, 32, "epoch day", set.epoch_day, false) && f.blank(33) &&
        f.decimal(34, 43, "first derivative of the mean motion", set.ndot, true) && f.blank(44) &&
        f.exponent_field(45, "second derivative of the mean motion", set.nddot) && f.blank(53) &&
        f.exponent_field(54, "B* drag term", set.bstar) && f.blank(62) &&
        (f.at(63) == ' ' || f.integer(63, 63, "ephemeris type", set.ephemeris_type)) &&
        f.blank(64) &&
        (line.substr(64, 4) == "    " ||
         f.integer(65, 68, "element set number", set.element_number)) &&
        (!verify_checksum || f.checksum());
    if (!ok) {
        fault = f.fault;
        return false;
    }
    set.classification = f.at(8);
    const std::string_view designator = line.substr(9, 8);
    const auto last = designator.find_last_not_of(' ');
    set.designator =
        last == std::string_view::npos ? "" : std::string(designator.substr(0, last + 1));
    // Two-digit years turn at 57: 57 is 1957 and 56 is 2056.
    set.epoch_year = year2 < 57 ? 2000 + year2 : 1900 + year2;
    const double days = leap_year(set.epoch_year) ? 366.0 : 365.0;
    // The day runs from 1.0 up to, but not including, the number of days plus one: 365.99999999 is
    // still December 31 of a common year, 366.0 is refused there and allowed in a leap year. This
    // must wait for the year, which is why it stands outside the chain.
    if (!f.range(21, "epoch day", set.epoch_day, 1.0, days + 1.0, false)) {
        fault = f.fault;
        return false;
    }
    // Taken from the digits and not from epoch_day, so that the double's rounding does not enter;
    // epoch_unix is then derived from the whole microseconds.
    set.epoch_us = epoch_microseconds(set.epoch_year, line.substr(20, 12));
    set.epoch_unix = static_cast<double>(set.epoch_us) / 1e6;
    return true;
}

// Must follow read_line_1 on the same set, since the catalog numbers are compared. They are
// compared as numbers, so "    5" and "00005" agree. Each angle is range-checked right after it is
// read, which keeps the faults in column order.
bool read_line_2(std::string_view line, ElementSet &set, bool verify_checksum, Fault &fault)
{
    LineFields f(line);
    int catalog = 0, ecc_digits = 0;
    const bool ok =
        f.blank(2) && f.catalog(catalog) &&
        (catalog == set.catalog_number ||
         f.fail(3, "catalog number " + catalog_number_text(catalog) + " differs from line 1's " +
                       catalog_number_text(set.catalog_number))) &&
        f.blank(8) && f.decimal(9, 16, "inclination", set.inclination, false) &&
        f.range(9, "inclination", set.inclination, 0.0, 180.0, true) && f.blank(17) &&
        f.decimal(18, 25, "right ascension of the node", set.raan, false) &&
        f.range(18, "right ascension of the node", set.raan, 0.0, 360.0, false) && f.blank(26) &&
        f.integer(27, 33, "eccentricity", ecc_digits, false) && f.blank(34) &&
        f.decimal(35, 42, "argument of perigee", set.argp, false) &&
        f.range(35, "argument of perigee", set.argp, 0.0, 360.0, false) && f.blank(43) &&
        f.decimal(44, 51, "mean anomaly", set.mean_anomaly, false) &&
        f.range(44, "mean anomaly", set.mean_anomaly, 0.0, 360.0, false) && f.blank(52) &&
        f.decimal(53, 63, "mean motion", set.mean_motion, false) &&
        (set.mean_motion > 0.0 || f.fail(53, "mean motion must be above 0 rev/day")) &&
        (line.substr(63, 5) == "     " || f.integer(64, 68, "revolution number", set.revolution)) &&
        (!verify_checksum || f.checksum());
    if (!ok) {
        fault = f.fault;
        return false;
    }
    /* The decimal reading of "0.DDDDDDD", as an OMM's value is read. */
    set.eccentricity = std::strtod(("0." + std::string(line.substr(26, 7))).c_str(), nullptr);
    // The seven digits were checked by the integer call above, whose value is not used: as a
    // number, "0006703" would lose its leading zeros, while as text it gives 0.0006703.
    return true;
}

/* The line number a data line starts with, or 0 when the line does not
 * look like a data line (a name): "1 " or "2 " at any length, another
 * digit and a space on a line of 69 columns or more. */
char data_line_number(std::string_view line, bool longer)
{
    // The 0 returned for a name is not the character '0', which a line of 69 columns starting with
    // "0 " gives. A short "0 NAME" or "3 NAME" gives 0 and is a name.
    if (line.size() < 2 || line[1] != ' ' || !std::isdigit(static_cast<unsigned char>(line[0])))
        return 0;
    return line[0] == '1' || line[0] == '2' || longer || line.size() >= DATA_LINE_LENGTH ? line[0]
                                                                                         : 0;
}

std::string trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "";
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

/* The catalog number in columns 3-7 of a line 1, or 0 when they are not
 * one (five digits after spaces, or Alpha-5). */
int catalog_field(std::string_view line)
{
    int value = 0;
    // Read leniently, before the line is checked, so that a fault found later in the line can
    // still say which set it belongs to.
    return line.size() >= 7 && read_catalog_number(line.substr(2, 5), value, true) ? value : 0;
}

} // namespace

ElementSetLines::Took ElementSetLines::take(std::string_view line, bool longer, ElementSet &set,
                                            TleFault &fault)
{
    // A line handed in a second time after a fault was already counted; counting it again would
    // put later faults one line too far down.
    if (!retake_)
        ++number_;
    retake_ = false;
    if (skipping_ != 0) {
        const char n = data_line_number(line, longer);
        if (n == skipping_) {
            skipping_ = n == '1' ? '2' : 0;
            return Took::nothing;
        }
        skipping_ = 0;
    }
    Fault f;
    if (state_ == State::start) {
        if (line.empty())
            return Took::nothing;
        // What the last set left is cleared here, so a blank field or a missing name does not take
        // over an earlier set's value.
        set_ = ElementSet{};
        fault_name_.clear();
        fault_catalog_ = 0;
        ++sets_begun_;
        const char n = data_line_number(line, longer);
        if (!plain_text(line, f))
            return failed(f, n == '1' ? '2' : (n == 0 ? '1' : 0), fault);
        if (n == 0) {
            /* A name line; Celestrak's three-line files begin it with "0 ". */
            if (line.size() > TLE_NAME_MOST || longer)
                return failed(
                    {static_cast<int>(TLE_NAME_MOST) + 1,
                     "a name line is at most " + std::to_string(TLE_NAME_MOST) + " characters"},
                    '1', fault);
            set_.name = trimmed(line.substr(0, 2) == "0 " ? line.substr(2) : line);
            fault_name_ = set_.name;
            state_ = State::after_name;
            return Took::nothing;
        }
        return take_line_1(line, longer, fault);
    }
    if (state_ == State::after_name) {
        if (line.empty())
            return failed({1, "missing line 1 of the set named '" + set_.name + "'"}, 0, fault);
        if (!plain_text(line, f))
            return failed(f, '2', fault);
        return take_line_1(line, longer, fault);
    }
    /* After line 1. */
    if (line.empty())
        return failed({1, "missing line 2 of the set of catalog number " +
                              catalog_number_text(set_.catalog_number)},
                      0, fault);
    if (!plain_text(line, f))
        return failed(f, 0, fault);
    if (line[0] != '2')
        return failed({1, "missing line 2 of the set of catalog number " +
                              catalog_number_text(set_.catalog_number)},
                      0, fault, true);
    // When longer is set the other checks are not run and f stays empty, which is why the fault is
    // chosen again below.
    if (longer || !data_line_length(line, f) || !read_line_2(line, set_, verify_, f))
        return failed(longer ? Fault{static_cast<int>(DATA_LINE_LENGTH) + 1, "text after column 69"}
                             : f,
                      0, fault);
    state_ = State::start;
    set = set_;
    set.file_line = line_1_;
    return Took::set;
}

// Called with a line that is not empty, from the start or after a name, so line[0] may be read.
ElementSetLines::Took ElementSetLines::take_line_1(std::string_view line, bool longer,
                                                   TleFault &fault)
{
    Fault f;
    if (line[0] != '1')
        return failed({1, std::string("line number '") + line[0] + "', expected 1" +
                              (line[0] == '2' ? " (line 1 of the set is missing)" : "")},
                      line[0] == '2' ? 0 : '2', fault,
                      state_ == State::after_name && data_line_number(line, longer) == 0);
    line_1_ = number_;
    fault_catalog_ = catalog_field(line);
    if (longer || !data_line_length(line, f) || !read_line_1(line, set_, verify_, f))
        return failed(longer ? Fault{static_cast<int>(DATA_LINE_LENGTH) + 1, "text after column 69"}
                             : f,
                      '2', fault);
    state_ = State::after_line_1;
    return Took::nothing;
}

// The one way out for a refused set: it fills fault with the place and what is known of the set,
// goes back to start, and records which line to skip next (0 for none). set_index counts from 0
// over the sets begun, refused ones included.
ElementSetLines::Took ElementSetLines::failed(const Fault &f, char skip, TleFault &fault,
                                              bool retake)
{
    fault.line = number_;
    fault.column = f.column;
    fault.what = f.what;
    fault.name = fault_name_;
    fault.catalog_number = fault_catalog_;
    fault.set_index = sets_begun_ - 1;
    state_ = State::start;
    skipping_ = skip;
    fault_catalog_ = 0;
    /* A line that does not belong to the broken set begins the next one:
     * the caller hands it in again. */
    retake_ = retake;
    return Took::fault;
}

// To be called once after the last line: a set left half read is found here. The count goes up
// first, so the fault is placed on the line after the last one.
ElementSetLines::Took ElementSetLines::finish(TleFault &fault)
{
    ++number_;
    if (state_ == State::after_name)
        return failed({1, "missing line 1 of the set named '" + set_.name + "'"}, 0, fault);
    if (state_ == State::after_line_1)
        return failed({1, "missing line 2 of the set of catalog number " +
                              catalog_number_text(set_.catalog_number)},
                      0, fault);
    return Took::nothing;
}

// The line returned is a view into the one given. The length is tested after the trimming, so
// spaces at the end do not make a line longer.
std::pair<std::string_view, bool> kept_line(std::string_view line)
{
    /* The line's text: without the CR of a CR LF and the spaces at its end,
     * whatever its length (a line of spaces only is blank); longer when
     * that text goes on past the bytes kept. */
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    const std::size_t last = text.find_last_not_of(' ');
    text = last == std::string_view::npos ? text.substr(0, 0) : text.substr(0, last + 1);
    if (text.size() <= TLE_LINE_KEPT)
        return {text, false};
    return {text.substr(0, TLE_LINE_KEPT), true};
}

std::string tle_fault_place(const TleFault &fault)
{
    if (fault.line == 0 && fault.record > 0)
        return "record " + std::to_string(fault.record);
    return "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column);
}

std::string tle_fault_text(const std::string &label, const TleFault &fault)
{
    return label + ": " + tle_fault_place(fault) + ": " + fault.what;
}

ElementSetLineSource text_lines(std::string_view text)
{
    // The position lives inside the function object, hence mutable; text is a view and must
    // outlive it. "a\nb\n" gives two lines, as the newline at the end begins no third, while
    // "a\n\n" gives "a" and a blank one.
    return [text, from = std::size_t{0}](std::string_view &line, bool &longer) mutable {
        if (from >= text.size())
            return false;
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::tie(line, longer) = kept_line(text.substr(from, end - from));
        from = end + 1;
        return true;
    };
}

// Stops at the first fault, unlike choose_element_set, so a line to be handed in again needs no
// care here. Sets read before the fault stay in sets when this returns false.
bool parse_element_sets(std::string_view text, const std::string &label,
                        std::vector<ElementSet> &sets, std::string &error, bool verify_checksums)
{
    sets.clear();
    ElementSetLines lines(verify_checksums);
    ElementSet set;
    TleFault fault;
    const ElementSetLineSource next = text_lines(text);
    std::string_view line;
    bool longer = false;
    while (next(line, longer)) {
        const ElementSetLines::Took took = lines.take(line, longer, set, fault);
        if (took == ElementSetLines::Took::fault) {
            error = tle_fault_text(label, fault);
            return false;
        }
        if (took == ElementSetLines::Took::set)
            sets.push_back(set);
    }
    if (lines.finish(fault) == ElementSetLines::Took::fault) {
        error = tle_fault_text(label, fault);
        return false;
    }
    if (sets.empty()) {
        error = label + ": no element set in the file";
        return false;
    }
    return true;
}

Sgp4MeanElements sgp4_mean_elements(const ElementSet &set)
{
    const double deg = std::numbers::pi / 180.0;
    Sgp4MeanElements el;
    el.mean_motion = set.mean_motion * 2.0 * std::numbers::pi / 1440.0;
    el.eccentricity = set.eccentricity;
    el.inclination = set.inclination * deg;
    el.raan = set.raan * deg;
    el.argp = set.argp * deg;
    el.mean_anomaly = set.mean_anomaly * deg;
    el.bstar = set.bstar;
    return el;
}

// Reads plain digits or the Alpha-5 form, with spaces allowed at the beginning when spaces is set,
// not at the end. number is written only on success.
bool read_catalog_number(std::string_view text, int &number, bool spaces)
{
    if (spaces) {
        const std::size_t first = text.find_first_not_of(' ');
        text = first == std::string_view::npos ? text.substr(0, 0) : text.substr(first);
    }
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    int value = 0;
    // Alpha-5 holds for exactly five characters. Plain numbers may have up to nine digits, the
    // largest of which, 999999999, still fits an int. Empty text fails the digits test, so text[0]
    // below is there to read.
    if (text.size() == 5 && alpha5_leading_digits(text[0]) >= 0 && digits(text.substr(1)))
        value = alpha5_leading_digits(text[0]);
    else if (text.size() > 9 || !digits(text))
        return false;
    // With a letter, value already holds its two digits and four more follow: "A0001" goes from 10
    // to 100001.
    for (const char c : alpha5_leading_digits(text[0]) >= 0 ? text.substr(1) : text)
        value = value * 10 + (c - '0');
    number = value;
    return true;
}

std::string catalog_number_text(int number)
{
    std::string text = std::to_string(number);
    // Numbers from 100000 to 339999 are those Alpha-5 can write, A0000 to Z9999; others are given
    // as digits alone.
    if (number < 100000 || number > 339999)
        return text;
    const int lead = number / 10000;
    char letter = static_cast<char>('A' + lead - 10);
    letter = static_cast<char>(letter + (letter >= 'I' ? 1 : 0));
    letter = static_cast<char>(letter + (letter >= 'O' ? 1 : 0));
    return text + " (" + letter + text.substr(2) + ")";
}

std::string element_set_title(const ElementSet &set)
{
    const std::string number = "catalog number " + catalog_number_text(set.catalog_number);
    return set.name.empty() ? number : set.name + ", " + number;
}

} // namespace tavri_run
