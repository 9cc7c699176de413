/*
 * kvn_line_test.cpp - lines of Keyword = Value Notation read into their
 * parts: assignments with and without units, comments, blank lines, words,
 * keywords that are none, a NUL character; the words of a data line; the
 * lines of a whole text.  Every column below is counted by hand from the
 * line as written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/kvn_line.h"

using namespace tavri_run;

namespace
{

// Each row of a table pairs one line as written with the parts that reading it must give; a
// parameterized test compares them, then cuts the non-empty ones back out of the line at their
// reported columns. A second test takes the line that was read and splits it into words. The last
// walks whole texts by repeated calls that carry a position and a line count from one to the next,
// both starting at zero.
struct LineCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    std::string line;
    KvnKind kind;
    // The line without the blanks around it and the CRs at its end; blanks and tabs inside stay as
    // they are.
    std::string text;
    // Counted from 1 in the line as written, a tab being one column. A line of blanks alone gives
    // the column after its end: six blanks and tabs give 7.
    int column;
    std::string keyword, value;
    // 0 for kinds that have no value. An empty value stands just after the trimmed text: "KEY ="
    // gives 6, with or without blanks behind it.
    int value_column;
    std::string units;
    // The column after the opening bracket, 0 when there are no units. This tells empty brackets
    // from none: "X = 2 []" has empty units at column 8.
    int units_column;
    // The value together with its bracketed units, spaced as in the line; the same as the value
    // when there are no units.
    std::string written;
    // Column of the character that makes a line malformed, 0 for other kinds. In "KEY = a", NUL,
    // "b" it is 8.
    int fault_column;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. A failing row is then shown by its name instead of as a dump of the object.
void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

// Short names keep a table row to a line or two; the whole-text cases at the end use them too.
const KvnKind K = KvnKind::keyword, BAD = KvnKind::bad_keyword, C = KvnKind::comment,
              W = KvnKind::words, BL = KvnKind::blank, M = KvnKind::malformed;

// Rows with a NUL build their strings with an explicit length, since a plain literal would end at
// the NUL and the case would test a shorter line.
const LineCase LINES[] = {
    {"plain", "CCSDS_OEM_VERS = 2.0", K, "CCSDS_OEM_VERS = 2.0", 1, "CCSDS_OEM_VERS", "2.0", 18, "",
     0, "2.0", 0},
    {"units_after_blanks", "  MEAN_MOTION  =   15.5 [rev/day]   ", K,
     "MEAN_MOTION  =   15.5 [rev/day]", 3, "MEAN_MOTION", "15.5", 20, "rev/day", 26,
     "15.5 [rev/day]", 0},
    {"units_touching", "X = 1[km]", K, "X = 1[km]", 1, "X", "1", 5, "km", 7, "1[km]", 0},
    {"crlf_units", "INCLINATION = 51.6416. [deg]\r", K, "INCLINATION = 51.6416. [deg]", 1,
     "INCLINATION", "51.6416.", 15, "deg", 25, "51.6416. [deg]", 0},
    {"crs_at_the_end", "X = 1 \r\r", K, "X = 1", 1, "X", "1", 5, "", 0, "1", 0},
    {"cr_within_is_the_values", "X = a\r [km]", K, "X = a\r [km]", 1, "X", "a\r", 5, "km", 9,
     "a\r [km]", 0},
    {"last_brackets_are_units", "X = 1 [km] [s]", K, "X = 1 [km] [s]", 1, "X", "1 [km]", 5, "s", 13,
     "1 [km] [s]", 0},
    {"empty_units", "X = 2 []", K, "X = 2 []", 1, "X", "2", 5, "", 8, "2 []", 0},
    {"brackets_alone_are_the_value", "OBJECT_NAME = [ISS]", K, "OBJECT_NAME = [ISS]", 1,
     "OBJECT_NAME", "[ISS]", 15, "", 0, "[ISS]", 0},
    {"bracket_not_at_the_end", "X = 1 [km] more", K, "X = 1 [km] more", 1, "X", "1 [km] more", 5,
     "", 0, "1 [km] more", 0},
    {"no_value", "KEY =", K, "KEY =", 1, "KEY", "", 6, "", 0, "", 0},
    {"no_value_trailing_blanks", "KEY =   \t", K, "KEY =", 1, "KEY", "", 6, "", 0, "", 0},
    {"tabs", "\tKEY\t=\tvalue with  spaces\t", K, "KEY\t=\tvalue with  spaces", 2, "KEY",
     "value with  spaces", 8, "", 0, "value with  spaces", 0},
    {"second_equals_is_the_values", "A = B = C", K, "A = B = C", 1, "A", "B = C", 5, "", 0, "B = C",
     0},
    {"comment_alone", "COMMENT", C, "COMMENT", 1, "COMMENT", "", 8, "", 0, "", 0},
    {"comment", " COMMENT  made by hand ", C, "COMMENT  made by hand", 2, "COMMENT", "made by hand",
     11, "", 0, "made by hand", 0},
    {"comment_tab", "COMMENT\tx = 1", C, "COMMENT\tx = 1", 1, "COMMENT", "x = 1", 9, "", 0, "x = 1",
     0},
    {"commentary_is_a_keyword", "  COMMENTARY = x", K, "COMMENTARY = x", 3, "COMMENTARY", "x", 16,
     "", 0, "x", 0},
    {"empty", "", BL, "", 1, "", "", 0, "", 0, "", 0},
    {"blanks", "   \t  ", BL, "", 7, "", "", 0, "", 0, "", 0},
    {"carriage_return", "\r", BL, "", 1, "", "", 0, "", 0, "", 0},
    {"block_word", "META_START", W, "META_START", 1, "", "", 0, "", 0, "", 0},
    {"data_line", "  2027-01-02T00:00:00  1 2\t3 ", W, "2027-01-02T00:00:00  1 2\t3", 3, "", "", 0,
     "", 0, "", 0},
    {"comment_word_glued", "COMMENTS", W, "COMMENTS", 1, "", "", 0, "", 0, "", 0},
    {"small_letters", "Object_Name = ISS", BAD, "Object_Name = ISS", 1, "Object_Name", "ISS", 15,
     "", 0, "ISS", 0},
    {"nothing_before_equals", " = 5", BAD, "= 5", 2, "", "5", 4, "", 0, "5", 0},
    {"blank_in_keyword", "KEY X = 1", BAD, "KEY X = 1", 1, "KEY X", "1", 9, "", 0, "1", 0},
    {"nul", std::string("KEY = a\0b", 9), M, std::string("KEY = a\0b", 9), 1, "", "", 0, "", 0, "",
     8},
    {"nul_after_blanks", std::string("  \0", 3), M, std::string("\0", 1), 3, "", "", 0, "", 0, "",
     3},
};

class KvnLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(KvnLineTest, IsReadIntoItsParts)
{
    const LineCase &c = GetParam();
    // The number is handed in by the caller and must come back unchanged; 7 differs from every
    // default a reader might leave there, such as 0 or 1.
    const KvnLine line = read_kvn_line(c.line, 7);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.number, 7);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.column, c.column);
    EXPECT_EQ(line.keyword, c.keyword);
    EXPECT_EQ(line.value, c.value);
    EXPECT_EQ(line.value_column, c.value_column);
    EXPECT_EQ(line.units, c.units);
    EXPECT_EQ(line.units_column, c.units_column);
    EXPECT_EQ(line.written, c.written);
    EXPECT_EQ(line.fault_column, c.fault_column);
    // The reason is compared for malformed lines alone; for the others the fault column of 0 is
    // what is checked.
    if (c.kind == KvnKind::malformed) {
        EXPECT_STREQ(line.fault, "a NUL character");
    }
    /* Each part stands in the line at its column. */
    const std::string &l = c.line;
    // Columns count from 1 and substr from 0, hence the - 1. The guards on empty parts matter: a
    // column of 0 would wrap to a huge position and substr would throw. For "15.5" at column 20,
    // four characters are taken from position 19.
    if (!line.text.empty()) {
        EXPECT_EQ(l.substr(line.column - 1, line.text.size()), line.text);
    }
    if (!line.value.empty()) {
        EXPECT_EQ(l.substr(line.value_column - 1, line.value.size()), line.value);
    }
    if (!line.units.empty()) {
        EXPECT_EQ(l.substr(line.units_column - 1, line.units.size()), line.units);
    }
}

// The row's name replaces the default index, giving names such as
// Lines/KvnLineTest.IsReadIntoItsParts/crlf_units.
INSTANTIATE_TEST_SUITE_P(Lines, KvnLineTest, ::testing::ValuesIn(LINES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KvnWords, OfADataLineWithTheirColumns)
{
    // The time fills columns 3 to 21 and two blanks follow, so "1" is at 24. The tab at 27
    // separates words like a blank but advances by one column, which puts "3" at 28.
    const KvnLine line = read_kvn_line("  2027-01-02T00:00:00  1 2\t3 \r", 1);
    const std::vector<KvnWord> words = kvn_words(line);
    const std::vector<std::pair<std::string, int>> expected = {
        {"2027-01-02T00:00:00", 3}, {"1", 24}, {"2", 26}, {"3", 28}};
    // Stops here on a wrong count, because the loop indexes both lists with the same i.
    ASSERT_EQ(words.size(), expected.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, expected[i].first) << i;
        EXPECT_EQ(words[i].column, expected[i].second) << i;
    }
    // A blank line gives no words at all, not one empty word.
    EXPECT_TRUE(kvn_words(read_kvn_line(" \t ", 1)).empty());
    const std::vector<KvnWord> one = kvn_words(read_kvn_line("META_STOP", 1));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text, "META_STOP");
    EXPECT_EQ(one[0].column, 1);
}

/* The lines of a whole text: split at LF, numbered from 1, CR LF and a
 * last line without its LF alike, no empty line after a final LF. */
TEST(KvnLines, OfAWholeTextAreNumberedInOrder)
{
    struct TextCase {
        const char *what;
        std::string text;
        // Kind and trimmed text of each line in order; their count is also the last line number
        // expected.
        std::vector<std::pair<KvnKind, std::string>> lines;
    } cases[] = {
        {"nothing", "", {}},
        {"one line without its end", "A = 1", {{K, "A = 1"}}},
        {"a final line end", "A = 1\n", {{K, "A = 1"}}},
        {"CR LF and a blank line",
         "A = 1\r\n\r\nCOMMENT x\r\nDATA_START",
         {{K, "A = 1"}, {BL, ""}, {C, "COMMENT x"}, {W, "DATA_START"}}},
        {"blank lines at the end", "A = 1\n\n \n", {{K, "A = 1"}, {BL, ""}, {BL, ""}}},
    };
    for (const TextCase &c : cases) {
        // Both belong to one walk through one text, so they start afresh for each case and must
        // not be touched between calls.
        std::size_t from = 0;
        int number = 0;
        KvnLine line;
        std::size_t n = 0;
        while (next_kvn_line(c.text, from, number, line)) {
            // Guards the index into the expected lines and also ends a walk that would never
            // finish. Being an assertion, it leaves the whole test, so later cases are not run.
            ASSERT_LT(n, c.lines.size()) << c.what;
            EXPECT_EQ(line.number, static_cast<int>(n) + 1) << c.what;
            EXPECT_EQ(number, line.number) << c.what;
            EXPECT_EQ(line.kind, c.lines[n].first) << c.what << ", line " << n + 1;
            EXPECT_EQ(line.text, c.lines[n].second) << c.what << ", line " << n + 1;
            ++n;
        }
        // Catches a walk that ends too early, which the checks inside the loop cannot see.
        EXPECT_EQ(n, c.lines.size()) << c.what;
        // The call that finds nothing more must leave the count alone: "A = 1\n\n \n" ends at 3,
        // not 4.
        EXPECT_EQ(number, static_cast<int>(c.lines.size())) << c.what << ": nothing after the end";
    }
}

} // namespace
