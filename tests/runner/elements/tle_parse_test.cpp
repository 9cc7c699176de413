/*
 * tle_parse_test.cpp - the element-set reader: published sets read field by
 * field, the exponent fields, the two-digit epoch years, epoch days as
 * ERFA's calendar dates, the published checksums, and a table of malformed
 * sets with the message each gets, and blank lines of any length.
 */
#include <gtest/gtest.h>

#include <erfa.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "element_set_text.h"
#include "elements/tle_catalogue.h"
#include "elements/tle_parse.h"
#include "iss_element_set.h"
#include "sgp4_verification_data.h"

using namespace tavri_run;

namespace
{

using iss_element_set::edited;
using iss_element_set::ISS_1;
using iss_element_set::ISS_2;

/* The ISS set's name line, and the first set of the SGP4 verification
 * file. */
const std::string ISS_NAME = "ISS (ZARYA)";
const std::string VER_1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
const std::string VER_2 = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";

std::vector<ElementSet> parsed(const std::string &text)
{
    std::vector<ElementSet> sets;
    std::string error;
    EXPECT_TRUE(parse_element_sets(text, "t.txt", sets, error)) << error;
    return sets;
}

double unix_seconds(int year, double day_of_year)
{
    double d1, d2;
    eraCal2jd(year, 1, 1, &d1, &d2);
    return ((d1 - 2440587.5) + d2 + day_of_year - 1.0) * 86400.0;
}

} // namespace

TEST(TleParse, ThreeLineSetReadFieldByField)
{
    const auto sets = parsed(ISS_NAME + "\n" + ISS_1 + "\n" + ISS_2 + "\n");
    ASSERT_EQ(sets.size(), 1u);
    const ElementSet &s = sets[0];
    EXPECT_EQ(s.name, "ISS (ZARYA)");
    EXPECT_EQ(s.file_line, 2);
    EXPECT_EQ(s.catalog_number, 25544);
    EXPECT_EQ(s.classification, 'U');
    EXPECT_EQ(s.designator, "98067A");
    EXPECT_EQ(s.epoch_year, 2008);
    EXPECT_DOUBLE_EQ(s.epoch_day, 264.51782528);
    EXPECT_NEAR(s.epoch_unix, unix_seconds(2008, 264.51782528), 1e-6);
    EXPECT_DOUBLE_EQ(s.ndot, -0.00002182);
    EXPECT_DOUBLE_EQ(s.nddot, 0.0);
    EXPECT_DOUBLE_EQ(s.bstar, -0.11606e-4);
    EXPECT_EQ(s.ephemeris_type, 0);
    EXPECT_EQ(s.element_number, 292);
    EXPECT_DOUBLE_EQ(s.inclination, 51.6416);
    EXPECT_DOUBLE_EQ(s.raan, 247.4627);
    EXPECT_DOUBLE_EQ(s.eccentricity, 0.0006703);
    EXPECT_DOUBLE_EQ(s.argp, 130.5360);
    EXPECT_DOUBLE_EQ(s.mean_anomaly, 325.0288);
    EXPECT_DOUBLE_EQ(s.mean_motion, 15.72125391);
    EXPECT_EQ(s.revolution, 56353);
}

TEST(TleParse, TwoLineSetsNamesWithZeroAndBlankLinesAndChoosing)
{
    const auto sets =
        parsed(VER_1 + "\n" + VER_2 + "\r\n\n0 " + ISS_NAME + "\n" + ISS_1 + "\r\n" + ISS_2 + "\n");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "");
    EXPECT_EQ(sets[0].epoch_year, 2000);
    EXPECT_DOUBLE_EQ(sets[0].bstar, 0.28098e-4);
    EXPECT_DOUBLE_EQ(sets[0].eccentricity, 0.1859667);
    EXPECT_EQ(sets[1].name, "ISS (ZARYA)") << "a leading \"0 \" is not part of the name";
    EXPECT_EQ(sets[1].file_line, 5);
    /* Chosen by nothing (the first), number, name, number again; two
     * different satellites: no epoch to weigh (NaN). */
    const struct {
        const char *selector;
        int line; /* of the chosen set's line 1; 0: none */
    } choices[] = {{"", 1}, {"25544", 5}, {" iss (zarya) ", 5}, {"5", 1}, {"HUBBLE", 0}};
    for (const auto &c : choices) {
        std::string error;
        ElementSetChoice choice;
        const bool chosen = choose_element_set_among(sets, "t.txt", c.selector, NAN, choice, error);
        EXPECT_EQ(chosen, c.line != 0) << c.selector;
        if (chosen)
            EXPECT_EQ(choice.set.file_line, c.line) << c.selector;
        else
            EXPECT_EQ(error, "t.txt: no element set named or numbered 'HUBBLE'");
    }
}

// A line of spaces only is blank however long it is, with LF or CR LF,
// in the whole-text reading and in the file read line by line.
TEST(TleParse, LinesOfSpacesOnlyAreBlankAtAnyLength)
{
    for (const std::size_t spaces : {79u, 80u, 81u, 200u})
        for (const char *end : {"\n", "\r\n"}) {
            const std::string text = std::string(spaces, ' ') + end + "0 " + ISS_NAME + end +
                                     ISS_1 + end + ISS_2 + end + std::string(spaces, ' ') + end;
            std::vector<ElementSet> sets;
            std::string error;
            EXPECT_TRUE(parse_element_sets(text, "t.txt", sets, error))
                << spaces << " spaces: " << error;
            char path[] = "/tmp/tle_blank_XXXXXX";
            const int fd = mkstemp(path);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            close(fd);
            ElementSetChoice choice;
            EXPECT_TRUE(read_chosen_element_set(path, "25544", 0.0, choice, error))
                << spaces << " spaces: " << error;
            unlink(path);
        }
}

// CRs after a line (but the one of CR LF) are text, whatever the line's
// length: refused alike in the whole text and in the file read line by
// line; spaces after the line, and then CR LF, are not.
TEST(TleParse, CarriageReturnsBeyondTheOneOfCrLfAreText)
{
    const struct {
        std::string after; /* after line 2, before its LF */
        bool read;
    } cases[] = {{"\r", true},
                 {std::string(30, ' ') + "\r", true},
                 {"\r" + std::string(20, ' ') + "\r", false},
                 {"\r\r", false},
                 {std::string(12, '\r'), false},
                 {std::string(73, '\r'), false},
                 {std::string(20, ' ') + std::string(5, '\r'), false}};
    for (const auto &c : cases) {
        const std::string text = ISS_1 + "\n" + ISS_2 + c.after + "\n";
        std::vector<ElementSet> sets;
        std::string error;
        EXPECT_EQ(parse_element_sets(text, "t.txt", sets, error), c.read)
            << c.after.size() << " bytes after: " << error;
        char path[] = "/tmp/tle_cr_XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        ElementSetChoice from_file, from_text;
        std::string file_error, text_error;
        EXPECT_EQ(read_chosen_element_set(path, "", 0.0, from_file, file_error), c.read);
        EXPECT_EQ(choose_element_set_in_text(text, path, "", 0.0, from_text, text_error), c.read);
        EXPECT_EQ(file_error, text_error) << c.after.size() << " bytes after";
        unlink(path);
    }
}

/* A file whose last line has no line end (as editors may save one): the
 * line is read all the same, held whole and from the file. */
TEST(TleParse, LastLineWithoutItsLineEndIsRead)
{
    for (const std::string &text :
         {ISS_1 + "\n" + ISS_2, ISS_NAME + "\n" + ISS_1 + "\n" + ISS_2 + "\r",
          ISS_1 + "\r\n" + ISS_2 + "   "}) {
        std::vector<ElementSet> sets;
        std::string error;
        EXPECT_TRUE(parse_element_sets(text, "t.txt", sets, error)) << error;
        char path[] = "/tmp/tle_end_XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        ElementSetChoice from_file;
        EXPECT_TRUE(read_chosen_element_set(path, "", 0.0, from_file, error)) << error;
        EXPECT_EQ(from_file.set.catalog_number, 25544);
        unlink(path);
    }
}

struct FieldCase {
    const char *what;
    int line, column;
    const char *text;
    double ElementSet::*field;
    double expected;
};

// Exponent fields " 12345-5" = 0.12345e-5, signs on mantissa and exponent;
// the derivative of the mean motion with and without its sign.
TEST(TleParse, ExponentAndDecimalFields)
{
    const FieldCase cases[] = {
        {"nddot 12345-5", 1, 45, " 12345-5", &ElementSet::nddot, 0.12345e-5},
        {"nddot -30915-6", 1, 45, "-30915-6", &ElementSet::nddot, -0.30915e-6},
        {"bstar +1", 1, 54, " 14311+1", &ElementSet::bstar, 0.14311e1},
        {"bstar -0", 1, 54, "-11606-0", &ElementSet::bstar, -0.11606},
        {"ndot +", 1, 34, "+.00012345", &ElementSet::ndot, 0.00012345},
        {"ndot with 0", 1, 34, "-0.0001234", &ElementSet::ndot, -0.0001234},
        {"mean motion 1", 2, 53, " 1.00271289", &ElementSet::mean_motion, 1.00271289},
    };
    for (const FieldCase &c : cases) {
        const std::string l1 = c.line == 1 ? edited(ISS_1, c.column, c.text) : ISS_1;
        const std::string l2 = c.line == 2 ? edited(ISS_2, c.column, c.text) : ISS_2;
        const auto sets = parsed(l1 + "\n" + l2 + "\n");
        ASSERT_EQ(sets.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(sets[0].*c.field, c.expected) << c.what;
    }
}

// Two-digit years: 57-99 are 1957-1999, 00-56 are 2000-2056.
TEST(TleParse, EpochYearsOfTwoDigits)
{
    const struct {
        const char *yy;
        int year;
    } cases[] = {{"57", 1957}, {"99", 1999}, {"00", 2000}, {"56", 2056}, {"08", 2008}};
    for (const auto &c : cases) {
        const auto sets = parsed(edited(ISS_1, 19, c.yy) + "\n" + ISS_2 + "\n");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].epoch_year, c.year) << c.yy;
        EXPECT_NEAR(sets[0].epoch_unix, unix_seconds(c.year, 264.51782528), 1e-6) << c.yy;
    }
}

/* The line with columns from column on replaced by text, the checksum
 * left as it was (read with the checksum not verified). */
std::string replaced(const std::string &line, int column, const std::string &text)
{
    std::string s = line;
    s.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return s;
}

// Epochs on the days a calendar rule can get wrong, against the calendar
// date that ERFA gives the same instant: 29 February of 2000 (a century
// leap year), 2004 and 2056, day 366 of 2000 and 2056, the last day of a
// common year, and both ends of the two-digit year (1957 and 2056).
TEST(TleParse, EpochDaysAsCalendarDates)
{
    struct Case {
        const char *epoch; /* columns 19-32 */
        int year, month, day;
        double fraction;
    };
    const Case cases[] = {
        {"00060.25000000", 2000, 2, 29, 0.25}, {"00061.00000000", 2000, 3, 1, 0.0},
        {"00366.50000000", 2000, 12, 31, 0.5}, {"04060.75000000", 2004, 2, 29, 0.75},
        {"01059.50000000", 2001, 2, 28, 0.5},  {"01365.12500000", 2001, 12, 31, 0.125},
        {"57001.00000000", 1957, 1, 1, 0.0},   {"57365.87500000", 1957, 12, 31, 0.875},
        {"56060.00000000", 2056, 2, 29, 0.0},  {"56366.99999999", 2056, 12, 31, 0.99999999},
        {"99365.50000000", 1999, 12, 31, 0.5},
    };
    for (const Case &c : cases) {
        std::vector<ElementSet> sets;
        std::string error;
        ASSERT_TRUE(parse_element_sets(replaced(ISS_1, 19, c.epoch) + "\n" + ISS_2 + "\n", "t.txt",
                                       sets, error, false))
            << c.epoch << ": " << error;
        double d1, d2;
        ASSERT_EQ(eraCal2jd(c.year, c.month, c.day, &d1, &d2), 0) << c.epoch;
        EXPECT_EQ(sets[0].epoch_year, c.year) << c.epoch;
        /* 1e-5 s: a day fraction of 12 digits read into a double of 1e9 s. */
        EXPECT_NEAR(sets[0].epoch_unix, ((d1 - 2440587.5) + d2 + c.fraction) * 86400.0, 1e-5)
            << c.epoch;
    }
    /* Day 366 of a common year is refused; 1900 is not in the two-digit
     * range, so 2001 and 1957 stand for the common years. */
    for (const char *epoch : {"01366.00000000", "57366.50000000"}) {
        std::vector<ElementSet> sets;
        std::string error;
        EXPECT_FALSE(parse_element_sets(replaced(ISS_1, 19, epoch) + "\n" + ISS_2 + "\n", "t.txt",
                                        sets, error, false))
            << epoch;
        EXPECT_NE(error.find("is outside 1 to 366"), std::string::npos) << error;
    }
}

// Every line of the published sets carries its published checksum: the
// ISS set of 2008 and the verification file's sets (but for its three
// made-up error cases, whose checksums are wrong) are read with checksums
// verified, and each line with its last digit changed to any other digit is
// refused, naming the published digit as the one the line asks for.
TEST(TleParse, PublishedChecksumsAreAcceptedAndEveryOtherDigitRefused)
{
    std::vector<std::pair<std::string, std::string>> published = {{ISS_1, ISS_2}};
    for (const sgp4_verification::Case &c : sgp4_verification::read_cases())
        if (c.catalog < 33333 || c.catalog > 33335)
            published.emplace_back(c.line1, c.line2);
    ASSERT_EQ(published.size(), 31u);
    for (const auto &[line1, line2] : published) {
        std::vector<ElementSet> sets;
        std::string error;
        EXPECT_TRUE(parse_element_sets(line1 + "\n" + line2 + "\n", "t.txt", sets, error)) << error;
        for (int which = 1; which <= 2; ++which) {
            const std::string &line = which == 1 ? line1 : line2;
            for (char digit = '0'; digit <= '9'; ++digit) {
                if (digit == line[68])
                    continue;
                const std::string bad = line.substr(0, 68) + digit;
                const std::string text =
                    which == 1 ? bad + "\n" + line2 + "\n" : line1 + "\n" + bad + "\n";
                EXPECT_FALSE(parse_element_sets(text, "t.txt", sets, error)) << bad;
                EXPECT_EQ(error, "t.txt: line " + std::to_string(which) + ", column 69: checksum " +
                                     digit + " does not match the line (" + line[68] + ")")
                    << bad;
            }
        }
    }
}

struct BadCase {
    const char *name;
    std::string text;
    const char *message;
};

class TleParseRefused : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(TleParseRefused, WithLineColumnAndWhat)
{
    std::vector<ElementSet> sets;
    std::string error;
    EXPECT_FALSE(parse_element_sets(GetParam().text, "t.txt", sets, error));
    EXPECT_EQ(error, GetParam().message);
}

const std::string NL = "\n";

INSTANTIATE_TEST_SUITE_P(
    Table, TleParseRefused,
    ::testing::Values(
        BadCase{"checksum_line_1", ISS_1.substr(0, 68) + "8" + NL + ISS_2 + NL,
                "t.txt: line 1, column 69: checksum 8 does not match the line (7)"},
        BadCase{"checksum_line_2", ISS_NAME + NL + ISS_1 + NL + ISS_2.substr(0, 68) + "0" + NL,
                "t.txt: line 3, column 69: checksum 0 does not match the line (7)"},
        BadCase{"checksum_minus_counts_one",
                ISS_1.substr(0, 33) + " " + ISS_1.substr(34) + NL + ISS_2,
                "t.txt: line 1, column 69: checksum 7 does not match the line (6)"},
        BadCase{"letter_in_inclination", ISS_1 + NL + edited(ISS_2, 11, "x") + NL,
                "t.txt: line 2, column 11: inclination: expected a digit or '.', found 'x'"},
        BadCase{"exponent_without_sign", edited(ISS_1, 45, " 12345 5") + NL + ISS_2 + NL,
                "t.txt: line 1, column 51: second derivative of the mean motion: expected the "
                "exponent's sign, found ' '"},
        BadCase{"exponent_mantissa", edited(ISS_1, 54, "-116.6-4") + NL + ISS_2 + NL,
                "t.txt: line 1, column 58: B* drag term: expected a digit of the mantissa, found "
                "'.'"},
        BadCase{"no_decimal_point", edited(ISS_1, 34, "-000002182") + NL + ISS_2 + NL,
                "t.txt: line 1, column 35: first derivative of the mean motion: no decimal point"},
        BadCase{"field_run_together", edited(ISS_1, 33, "5") + NL + ISS_2 + NL,
                "t.txt: line 1, column 33: expected a space between fields"},
        BadCase{"classification", edited(ISS_1, 8, "X") + NL + ISS_2 + NL,
                "t.txt: line 1, column 8: classification: expected U, C or S, found 'X'"},
        BadCase{"inclination_over_180", ISS_1 + NL + edited(ISS_2, 9, "181.0000") + NL,
                "t.txt: line 2, column 9: inclination 181 is outside 0 to 180"},
        BadCase{"node_360", ISS_1 + NL + edited(ISS_2, 18, "360.0000") + NL,
                "t.txt: line 2, column 18: right ascension of the node 360 is outside 0 to 360 "
                "(exclusive)"},
        BadCase{"epoch_day_0", edited(ISS_1, 21, "000.51782528") + NL + ISS_2 + NL,
                "t.txt: line 1, column 21: epoch day 0.51782528 is outside 1 to 367 (exclusive)"},
        BadCase{"epoch_day_366_not_leap", edited(ISS_1, 19, "09366.5") + NL + ISS_2 + NL,
                "t.txt: line 1, column 21: epoch day 366.51782528 is outside 1 to 366 "
                "(exclusive)"},
        BadCase{"mean_motion_zero", ISS_1 + NL + edited(ISS_2, 53, " 0.00000000") + NL,
                "t.txt: line 2, column 53: mean motion must be above 0 rev/day"},
        BadCase{"catalog_numbers_differ", ISS_1 + NL + edited(ISS_2, 3, "25545") + NL,
                "t.txt: line 2, column 3: catalog number 25545 differs from line 1's 25544"},
        BadCase{"missing_line_2", ISS_NAME + NL + ISS_1 + NL,
                "t.txt: line 3, column 1: missing line 2 of the set of catalog number 25544"},
        BadCase{"missing_line_1", ISS_NAME + NL + ISS_2 + NL,
                "t.txt: line 2, column 1: line number '2', expected 1 (line 1 of the set is "
                "missing)"},
        BadCase{"name_only", ISS_NAME + NL,
                "t.txt: line 2, column 1: missing line 1 of the set named 'ISS (ZARYA)'"},
        BadCase{"line_1_twice", ISS_1 + NL + ISS_1 + NL,
                "t.txt: line 2, column 1: missing line 2 of the set of catalog number 25544"},
        BadCase{"line_number_3", ISS_NAME + NL + "3" + ISS_1.substr(1) + NL + ISS_2 + NL,
                "t.txt: line 2, column 1: line number '3', expected 1"},
        BadCase{"non_ascii_name", "ISS (ZARY\xc3\x84)" + NL + ISS_1 + NL + ISS_2 + NL,
                "t.txt: line 1, column 10: non-ASCII character (byte 0xc3)"},
        BadCase{"non_ascii_in_line",
                ISS_1 + NL + ISS_2.substr(0, 20) + "\xb0" + ISS_2.substr(21) + NL,
                "t.txt: line 2, column 21: non-ASCII character (byte 0xb0)"},
        BadCase{"tab", ISS_1 + NL + "2\t" + ISS_2.substr(2) + NL,
                "t.txt: line 2, column 2: control character (byte 0x09)"},
        BadCase{"short_line", ISS_1.substr(0, 60) + NL + ISS_2 + NL,
                "t.txt: line 1, column 61: line ends at column 60, expected 69 columns"},
        BadCase{"text_after_column_69", ISS_1 + NL + ISS_2 + " 0.0 1440.0 120.0" + NL,
                "t.txt: line 2, column 70: text after column 69"},
        BadCase{"empty_file", "\n\n", "t.txt: no element set in the file"}),
    [](const auto &info) { return std::string(info.param.name); });

/* Alpha-5 catalog numbers at the edges of each run of letters: the
 * letter stands for the leading digits 10 to 33, I and O skipped (the
 * published definition: A0000 is 100000, Z9999 is 339999).  In both
 * lines, in --satellite, and refused for I, O and small letters. */
TEST(TleParse, Alpha5CatalogNumbersAtTheirEdges)
{
    const struct {
        const char *form;
        int number;
    } cases[] = {{"A0000", 100000}, {"A0001", 100001}, {"H9999", 179999}, {"J0000", 180000},
                 {"N9999", 229999}, {"P0000", 230000}, {"Z9999", 339999}};
    for (const auto &c : cases) {
        const auto sets = parsed(edited(ISS_1, 3, c.form) + "\n" + edited(ISS_2, 3, c.form) + "\n");
        ASSERT_EQ(sets.size(), 1u) << c.form;
        EXPECT_EQ(sets[0].catalog_number, c.number) << c.form;
        int number = 0;
        EXPECT_TRUE(read_catalog_number(c.form, number)) << c.form;
        EXPECT_EQ(number, c.number) << c.form;
        EXPECT_EQ(catalog_number_text(c.number), std::to_string(c.number) + " (" + c.form + ")");
    }
    /* Five digits and up to nine as numbers; no Alpha-5 form below 100000. */
    int number = 0;
    EXPECT_TRUE(read_catalog_number("99999", number));
    EXPECT_EQ(number, 99999);
    EXPECT_TRUE(read_catalog_number("999999999", number));
    EXPECT_EQ(number, 999999999);
    EXPECT_EQ(catalog_number_text(99999), "99999");
    EXPECT_EQ(catalog_number_text(340000), "340000");
    for (const char *bad : {"I0000", "O9999", "a0000", "1000000000", "A000", "A00000", "-1", ""})
        EXPECT_FALSE(read_catalog_number(bad, number)) << bad;

    const struct {
        const char *form, *message;
    } refused[] = {
        {"I0000", "t.txt: line 1, column 3: catalog number: 'I' is not an Alpha-5 letter (I and "
                  "O are not used)"},
        {"O1234", "t.txt: line 1, column 3: catalog number: 'O' is not an Alpha-5 letter (I and "
                  "O are not used)"},
        {"a0000", "t.txt: line 1, column 3: catalog number: expected a digit or an Alpha-5 "
                  "letter, found 'a'"},
        {"AA000", "t.txt: line 1, column 4: catalog number: expected a digit, found 'A'"},
    };
    for (const auto &c : refused) {
        std::vector<ElementSet> sets;
        std::string error;
        EXPECT_FALSE(
            parse_element_sets(edited(ISS_1, 3, c.form) + "\n" + edited(ISS_2, 3, c.form) + "\n",
                               "t.txt", sets, error));
        EXPECT_EQ(error, c.message);
    }
    /* Line 2 must give the number line 1 gives, in either form. */
    std::vector<ElementSet> sets;
    std::string error;
    EXPECT_FALSE(parse_element_sets(
        edited(ISS_1, 3, "A0000") + "\n" + edited(ISS_2, 3, "B0000") + "\n", "t.txt", sets, error));
    EXPECT_EQ(error, "t.txt: line 2, column 3: catalog number 110000 (B0000) differs from line "
                     "1's 100000 (A0000)");
}
