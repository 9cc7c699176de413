/*
 * telemetry_csv_test.cpp - reading recorded telemetry: values, empty
 * cells, missing names, and every kind of malformed input with the place it
 * is reported at.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "telemetry_csv.h"

namespace
{

const std::string POS_X_NAME = "CDT_PS_PDInertPosX";

// Parses one in-memory text and checks the table row by row, so the order of the lines in text
// fixes which index each check uses.
TEST(RunnerTelemetryCsv, ReadsValuesEmptyCellsAndMissingNames)
{
    // Five lines follow the header but only four rows result, because the blank line makes none.
    // 1e-310 lies below the smallest normal double (about 2.2e-308), so it must come through as a
    // subnormal, neither refused nor flushed to zero.
    const std::string text = "time,USGNC_PS_Pointing_Coarse_Time_Tag,CDT_PS_PDInertPosX,"
                             "CDT_CA_QuatLVLH_0\r\n"
                             "0,100,6778137.123456789,1\r\n"
                             "0.5, 101 ,,nan\r\n"
                             "\r\n"
                             "2.25,102,-inf,+0.5\r\n"
                             "3,103,1e-310,-0\r\n";
    TelemetryTable table;
    std::string error;
    ASSERT_TRUE(parse_telemetry_csv(text, "rec.csv", table, error)) << error;
    ASSERT_EQ(table.rows.size(), 4u);
    // Holds signal indices in header order with time left out, so the first entry belongs to the
    // second cell of a line.
    EXPECT_EQ(table.columns, (std::vector<int>{COARSE_TAG, POS_X, LVLH_0}));

    const TelemetryRow &r0 = table.rows[0];
    EXPECT_EQ(r0.time, 0.0);
    // A bit mask with one bit per signal index. Comparing the whole mask also shows that no bit is
    // set for a signal the header lacks.
    EXPECT_EQ(r0.readable, (1u << COARSE_TAG) | (1u << POS_X) | (1u << LVLH_0));
    EXPECT_EQ(r0.value[POS_X], 6778137.123456789); /* full precision */

    const TelemetryRow &r1 = table.rows[1];
    EXPECT_EQ(r1.time, 0.5);
    EXPECT_EQ(r1.value[COARSE_TAG], 101.0);
    EXPECT_FALSE(r1.readable & (1u << POS_X)) << "an empty cell cannot be read";
    // NaN compares unequal even to itself, so the value is tested with isnan, and the mask bit
    // tells it apart from an empty cell.
    EXPECT_TRUE(std::isnan(r1.value[LVLH_0]) && (r1.readable & (1u << LVLH_0))) << "nan is a value";
    EXPECT_FALSE(r1.readable & (1u << FINE_TAG)) << "a name missing from the header cannot be read";

    EXPECT_EQ(table.rows[2].value[POS_X], -INFINITY);
    EXPECT_EQ(table.rows[2].value[LVLH_0], 0.5);
    EXPECT_EQ(table.rows[3].value[POS_X], 1e-310);
    // -0 == 0.0 is true, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(table.rows[3].value[LVLH_0]));
}

// A header without rows is accepted, whereas a text without a header is refused (the first two
// entries of MALFORMED).
TEST(RunnerTelemetryCsv, HeaderOnlyHasNoRows)
{
    TelemetryTable table;
    std::string error;
    ASSERT_TRUE(parse_telemetry_csv("time,CDT_PS_PDInertPosX\n", "h.csv", table, error)) << error;
    EXPECT_TRUE(table.rows.empty());
}

struct MalformedCase {
    const char *what;
    const char *text;
    const char *message; /* the whole message after "bad.csv: " */
};

const MalformedCase MALFORMED[] = {
    {"empty file", "",
     "line 1: the file is empty; it must begin with the header time,NAME,NAME,..."},
    {"blank file", "\n \n",
     "line 1: the file is empty; it must begin with the header time,NAME,NAME,..."},
    {"first column not time", "t,CDT_PS_PDInertPosX\n0,1\n",
     "line 1, column 1: the first column must be \"time\", not \"t\""},
    {"unknown column", "time,CDT_PS_PDInertPosX,CDT_PS_PDInertPosQ\n0,1,2\n",
     "line 1, column 3: unknown telemetry name \"CDT_PS_PDInertPosQ\""},
    {"repeated column", "time,CDT_PS_PDInertPosX,CDT_PS_PDInertPosX\n",
     "line 1, column 3: telemetry name \"CDT_PS_PDInertPosX\" appears twice"},
    {"non-numeric cell", "time,CDT_PS_PDInertPosX,CDT_PS_PDInertPosY\n0,1,2\n1,1,2x\n",
     "line 3, column 3 (CDT_PS_PDInertPosY): \"2x\" is not a number"},
    {"hexadecimal cell", "time,CDT_PS_PDInertPosX\n0,0x10\n",
     "line 2, column 2 (CDT_PS_PDInertPosX): \"0x10\" is not a number"},
    {"too few cells", "time,CDT_PS_PDInertPosX,CDT_PS_PDInertPosY\n0,1\n",
     "line 2, column 3: the row has 2 cells, the header 3"},
    {"too many cells", "time,CDT_PS_PDInertPosX\n0,1\n1,2,3\n",
     "line 3, column 3: the row has 3 cells, the header 2"},
    {"time not increasing", "time,CDT_PS_PDInertPosX\n0,1\n1,2\n1,3\n",
     "line 4, column 1 (time): time 1 does not increase (the row before has 1)"},
    {"time going back", "time,CDT_PS_PDInertPosX\n0.5,1\n0.25,2\n",
     "line 3, column 1 (time): time 0.25 does not increase (the row before has 0.5)"},
    {"empty time", "time,CDT_PS_PDInertPosX\n,1\n", "line 2, column 1 (time): the time is empty"},
    {"time not a number", "time,CDT_PS_PDInertPosX\nsoon,1\n",
     "line 2, column 1 (time): \"soon\" is not a number"},
    {"time infinite", "time,CDT_PS_PDInertPosX\ninf,1\n",
     "line 2, column 1 (time): the time must be a finite number, not \"inf\""},
};

class RunnerMalformedTelemetry : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(RunnerMalformedTelemetry, IsRefusedWithFileLineAndColumn)
{
    TelemetryTable table;
    std::string error;
    EXPECT_FALSE(parse_telemetry_csv(GetParam().text, "bad.csv", table, error));
    // The full text is compared, so rewording a parser message means changing its entry in
    // MALFORMED too.
    EXPECT_EQ(error, std::string("bad.csv: ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerMalformedTelemetry, ::testing::ValuesIn(MALFORMED),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and needs them unique, so "time not a number" becomes
                             // "time_not_a_number". Two entries of MALFORMED whose names differ
                             // only in punctuation would clash.
                             std::string name = info.param.what;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(RunnerTelemetryCsv, MissingFileIsNamed)
{
    TelemetryTable table;
    std::string error;
    EXPECT_FALSE(load_telemetry_csv("/nonexistent/rec.csv", table, error));
    // The path is repeated as given, with no line or column, since no text was read.
    EXPECT_EQ(error, "/nonexistent/rec.csv: cannot open the telemetry file");
}

} // namespace
