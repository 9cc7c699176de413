/*
 * tle_catalogue_test.cpp - choosing one element set out of a file of
 * many: only regular files are read; over-long lines are faults with
 * their line and column, however long; of several sets of one satellite
 * the epoch nearest the run's start is taken and named; a name of several
 * satellites is refused with their numbers; malformed sets other than the
 * chosen one are passed over with one warning.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "element_set_text.h"
#include "elements/tle_catalogue.h"
#include "iss_element_set.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using runner_test::test_directory;
using runner_test::write_file;

using iss_element_set::edited;
using iss_element_set::ISS_1;
using iss_element_set::ISS_2;

const std::string NL = "\n";

/* The ISS set with another catalog number and epoch day (of 2008). */
std::string set_of(const std::string &name, const std::string &number, const std::string &day)
{
    return (name.empty() ? "" : name + NL) + edited(edited(ISS_1, 3, number), 21, day) + NL +
           edited(ISS_2, 3, number) + NL;
}

/* A bad checksum on line 1 of a set (its line 1 is the first line given). */
std::string bad_checksum(const std::string &set_text)
{
    std::string s = set_text;
    const std::size_t one = s.find("1 ");
    s[one + 68] = s[one + 68] == '0' ? '1' : '0';
    return s;
}

/* 2008-09-21T12:00:00Z: day 265.5 of 2008, Unix seconds. */
constexpr double SEPTEMBER_21_NOON = 1221998400.0;

struct ChoiceCase {
    const char *name;
    std::string text;
    const char *selector;
    int chosen_line;     /* line 1 of the set chosen; 0: refused */
    const char *message; /* the refusal, the note, or the warning ("" when none) */
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::string A = set_of("SAT A", "11111", "265.00000000");
const std::string B = set_of("SAT B", "22222", "265.00000000");

const std::string NAME_48(48, 'N');

/* Twelve satellites named DEBRIS (10001 to 10012), each met twice. */
std::string twelve_debris_twice()
{
    std::string text;
    for (int round = 0; round < 2; ++round)
        for (int k = 1; k <= 12; ++k)
            text += set_of("DEBRIS", std::to_string(10000 + k), round ? "265.1" : "265.0");
    return text;
}

/* A set named like another satellite's number. */
const std::string NAMED_25544 = set_of("25544", "11111", "265.50000000");

const ChoiceCase CHOICES[] = {
    /* Several sets of one satellite: the epoch nearest the run's start. */
    {"nearest_epoch_by_number",
     set_of("", "25544", "263.50000000") + set_of("", "25544", "265.50000000") +
         set_of("", "25544", "268.50000000"),
     "25544", 3,
     "of 3 sets of catalog number 25544, the one of epoch 2008-09-21T12:00:00.000Z (line 3) is "
     "the nearest to the run's start"},
    {"nearest_epoch_by_name_later_in_the_file",
     set_of("ISS", "25544", "268.50000000") + set_of("ISS", "25544", "265.25000000") + A, "iss", 5,
     "of 2 sets of catalog number 25544, the one of epoch 2008-09-21T06:00:00.000Z (line 5) is "
     "the nearest to the run's start"},
    {"one_set_no_note", A + B, "22222", 5, ""},
    /* Of two sets equally near the run's start (six hours before and
     * after), the first in the file, whichever epoch comes first. */
    {"equally_near_the_earlier_epoch_first_in_the_file",
     set_of("", "25544", "265.25000000") + set_of("", "25544", "265.75000000"), "25544", 1,
     "of 2 sets of catalog number 25544, the one of epoch 2008-09-21T06:00:00.000Z (line 1) is "
     "the nearest to the run's start"},
    {"equally_near_the_later_epoch_first_in_the_file",
     set_of("", "25544", "265.75000000") + set_of("", "25544", "265.25000000"), "25544", 1,
     "of 2 sets of catalog number 25544, the one of epoch 2008-09-21T18:00:00.000Z (line 1) is "
     "the nearest to the run's start"},
    /* A number chooses by catalog number first; a name that reads as a
     * number is chosen in double quotes, or when no set has the number. */
    {"number_before_a_name_that_is_the_number", NAMED_25544 + set_of("ISS", "25544", "265.5"),
     "25544", 5,
     "the set named '25544' (catalog number 11111) is not taken: a number chooses by catalog "
     "number, --satellite '\"25544\"' by name"},
    {"number_before_a_name_after_it", set_of("ISS", "25544", "265.5") + NAMED_25544, "25544", 2,
     "the set named '25544' (catalog number 11111) is not taken"},
    {"quoted_number_chooses_by_name", NAMED_25544 + set_of("ISS", "25544", "265.5"), "\"25544\"", 2,
     ""},
    {"number_no_set_has_chooses_by_name", NAMED_25544 + A, "25544", 2, ""},
    /* Alpha-5 and nine-digit catalog numbers, by number. */
    {"alpha_5_by_its_form", A + set_of("", "A0001", "265.5"), "A0001", 4, ""},
    {"alpha_5_by_its_number", A + set_of("", "Z9999", "265.5"), "339999", 4, ""},
    {"alpha_5_number_of_another_set", A + set_of("", "J0000", "265.5"), "A0000", 0,
     "t.txt: no element set named or numbered 'A0000'"},
    /* One name, different satellites: refused with their numbers. */
    {"name_of_two_satellites",
     set_of("DEBRIS", "33333", "265.00000000") + A + set_of("debris ", "44444", "265.1"), "Debris",
     0,
     "t.txt: 'Debris' names 2 different satellites (catalog numbers 33333, 44444); choose one "
     "by its number with --satellite"},
    {"name_of_twelve_satellites_each_met_twice", twelve_debris_twice(), "DEBRIS", 0,
     "t.txt: 'DEBRIS' names 12 different satellites (catalog numbers 10001, 10002, 10003, "
     "10004, 10005, 10006, 10007, 10008, 10009, 10010 and 2 more); choose one by its number "
     "with --satellite"},
    /* Malformed sets elsewhere: passed over, told once with the first. */
    {"malformed_sets_elsewhere_passed_over",
     A + bad_checksum(B) + set_of("", "25544", "265.5") +
         bad_checksum(set_of("C", "55555", "266.00000000")),
     "25544", 7,
     "t.txt: 2 malformed element sets passed over, the first at line 5, column 69: checksum "},
    {"malformed_chosen_set_refuses", A + bad_checksum(B), "SAT B", 0,
     "t.txt: line 5, column 69: checksum "},
    {"malformed_set_of_the_chosen_number_refuses",
     A + set_of("", "25544", "265.5") + bad_checksum(set_of("", "25544", "266.5")), "25544", 0,
     "t.txt: line 6, column 69: checksum "},
    {"malformed_first_set_refuses_without_selector", bad_checksum(A) + B, "", 0,
     "t.txt: line 2, column 69: checksum "},
    {"first_set_taken_without_reading_on", A + "garbage\n\x01\n", "", 2, ""},
    /* After a malformed set the next one is read: a set without its
     * line 2 before a name, a name with a control character, a name too
     * long, a data line too long. */
    {"set_without_line_2_then_the_next", ISS_1 + NL + B, "SAT B", 3,
     "t.txt: 1 malformed element set passed over, the first at line "
     "2, column 1: missing line 2 of the set of catalog number 25544"},
    {"name_with_a_control_character_then_the_next", "SAT\x01" + NL + ISS_1 + NL + ISS_2 + NL + B,
     "22222", 5,
     "t.txt: 1 malformed element set passed over, the first at line 1, column 4: control "
     "character (byte 0x01)"},
    {"long_name_passed_over", std::string(200000, 'N') + NL + ISS_1 + NL + ISS_2 + NL + B, "SAT B",
     5,
     "t.txt: 1 malformed element set passed over, the first at line 1, column 49: a name line "
     "is at most 48 characters"},
    {"long_name_of_the_first_set_refuses", std::string(49, 'N') + NL + ISS_1 + NL + ISS_2 + NL, "",
     0, "t.txt: line 1, column 49: a name line is at most 48 characters"},
    {"name_of_48_characters_taken", NAME_48 + NL + ISS_1 + NL + ISS_2 + NL, NAME_48.c_str(), 2, ""},
    {"long_data_line", ISS_1 + NL + ISS_2 + std::string(1 << 20, '7') + NL, "", 0,
     "t.txt: line 2, column 70: text after column 69"},
    {"data_line_with_spaces_after_it", ISS_1 + std::string(5000, ' ') + NL + ISS_2 + NL, "", 1, ""},
    {"no_set_of_the_name", A + bad_checksum(B), "HST", 0,
     "t.txt: no element set named or numbered 'HST' (1 malformed set passed over, the first at "
     "line 5, column 69: checksum "},
};

class TleCatalogueChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(TleCatalogueChoice, ReadInBoundedMemoryKeepingTheChosenSet)
{
    const ChoiceCase &c = GetParam();
    const std::string dir = test_directory();
    write_file(dir + "/t.txt", c.text);
    ElementSetChoice choice;
    std::string error;
    const bool chosen =
        read_chosen_element_set(dir + "/t.txt", c.selector, SEPTEMBER_21_NOON, choice, error);
    ASSERT_EQ(chosen, c.chosen_line != 0) << error;
    /* Messages name the file as given: here dir/t.txt. */
    if (!chosen) {
        EXPECT_EQ(error.find(dir + "/" + c.message), 0u) << error;
        return;
    }
    EXPECT_EQ(choice.set.file_line, c.chosen_line);
    const std::string told = choice.note + choice.warning;
    if (*c.message == '\0')
        EXPECT_EQ(told, "");
    else
        EXPECT_EQ(told.find(choice.note.empty() ? dir + "/" + c.message : c.message), 0u) << told;
}

INSTANTIATE_TEST_SUITE_P(Cases, TleCatalogueChoice, ::testing::ValuesIn(CHOICES),
                         [](const auto &info) { return std::string(info.param.name); });

/* Only a regular file is read: a device, a FIFO or a directory is refused
 * before a byte is read (reading /dev/zero would never end). */
TEST(TleCatalogueFile, AnythingButARegularFileIsRefused)
{
    const std::string dir = test_directory();
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const struct {
        std::string path, message;
    } cases[] = {
        {dir + "/fifo", dir + "/fifo is a pipe (FIFO), not a regular file"},
        {dir, dir + " is a directory, not a regular file"},
        {dir + "/none", dir + "/none: cannot open the file: No such file or directory"},
        {"/dev/zero", "/dev/zero is a character device, not a regular file: element sets are "
                      "read from a file"},
    };
    for (const auto &c : cases) {
        ElementSetChoice choice;
        std::string error;
        EXPECT_FALSE(read_chosen_element_set(c.path, "", 0.0, choice, error));
        EXPECT_EQ(error.find(c.message), 0u) << error;
    }
}

/* The file read 64 kB at a time gives the choice the whole text gives,
 * wherever the reads cut the lines: texts of sets, faults, long lines
 * and padding of every length, made from a fixed seed. */
TEST(TleCatalogueFile, ReadingInPiecesChoosesAsTheWholeText)
{
    const std::string dir = test_directory();
    const std::string path = dir + "/t.txt";
    const std::string pieces[] = {
        A,
        B,
        set_of("", "25544", "265.5"),
        set_of("SAT B", "25544", "266.5"),
        bad_checksum(B),
        "SAT\r\n" + ISS_1 + "\r\n" + ISS_2 + "\r\n",
        ISS_1 + std::string(300, ' ') + NL + ISS_2 + NL,
        ISS_1 + std::string(70000, ' ') + "x" + NL + ISS_2 + NL,
        ISS_1 + std::string(20, ' ') + "x" + std::string(70000, ' ') + NL + ISS_2 + NL,
        NAME_48 + NL + ISS_1 + NL + ISS_2 + NL,
        NAME_48 + "N" + NL + ISS_1 + NL + ISS_2 + NL,
        std::string(65533, 'N') + NL,
        ISS_1 + NL,
        "\n\n",
    };
    const char *const selectors[] = {"", "25544", "SAT B", "sat a", "nope"};
    std::uint64_t state = 12345;
    auto next = [&state](std::uint64_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % n;
    };
    for (int k = 0; k < 120; ++k) {
        /* Padding first, so that the pieces fall anywhere on the reads. */
        std::string text = std::string(next(140000), ' ') + NL;
        for (std::uint64_t n = 1 + next(6); n > 0; --n)
            text += pieces[next(std::size(pieces))];
        write_file(path, text);
        for (const char *selector : selectors) {
            ElementSetChoice whole, read;
            std::string why_whole, why_read;
            const bool a = choose_element_set_in_text(text, path, selector, SEPTEMBER_21_NOON,
                                                      whole, why_whole);
            const bool b =
                read_chosen_element_set(path, selector, SEPTEMBER_21_NOON, read, why_read);
            ASSERT_EQ(a, b) << k << " '" << selector << "': " << why_whole << " / " << why_read;
            EXPECT_EQ(why_whole, why_read) << k;
            EXPECT_EQ(whole.set.file_line, read.set.file_line) << k;
            EXPECT_EQ(whole.set.name, read.set.name) << k;
            EXPECT_EQ(whole.note, read.note) << k;
            EXPECT_EQ(whole.warning, read.warning) << k;
        }
    }
}

/* A run says which of several sets it took, and warns of the malformed
 * ones it passed over, on standard error and in the summary. */
TEST(TleCatalogueRun, ChoiceAndPassedOverSetsAreTold)
{
    const std::string dir = test_directory();
    write_file(dir + "/c.txt", set_of("ISS", "25544", "263.50000000") + bad_checksum(B) +
                                   set_of("ISS", "25544", "265.50000000"));
    const auto r = runner_test::run_tavri(
        dir, "--tle c.txt --satellite ISS --epoch 2008-09-21T12:00:00Z --frames 2 --out-dir o");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string warning = "c.txt: 1 malformed element set passed over, the first at line 5, "
                                "column 69: checksum ";
    EXPECT_EQ(r.err.find("tavri-run: warning: " + warning), 0u) << r.err;
    EXPECT_NE(r.out.find("\n  chosen     of 2 sets of catalog number 25544, the one of epoch "
                         "2008-09-21T12:00:00.000Z (line 8) is the nearest to the run's start\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n  warning    " + warning), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SGP4 orbit of ISS, catalog number 25544, from c.txt"), std::string::npos)
        << r.out;
}

} // namespace
