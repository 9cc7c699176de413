/*
 * telemetry_csv_test.cpp - reading recorded telemetry: values, empty
 * cells, missing names, and every kind of malformed input with the place it
 * is reported at.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include <cmath>
#include <string_view>

#include "feeds/replay_feed.h"
#include "feeds/telemetry_csv_reader.h"
#include "model/telemetry_feed.h"

using namespace tavri_run;

namespace
{

const std::string POS_X_NAME = "CDT_PS_PDInertPosX";

// The header leaves out the fine tag on purpose, so one text shows both ways a channel can be
// unreadable: an empty cell in one row, and a name that no column carries. The blank fourth line
// yields no row, which is why the five lines after the header give four rows.
TEST(RunnerTelemetryCsv, ReadsValuesEmptyCellsAndMissingNames)
{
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
    /* the columns by channel number */
    EXPECT_EQ(table.columns, (std::vector<int>{static_cast<int>(Channel::coarse_tag),
                                               static_cast<int>(Channel::pos_x),
                                               static_cast<int>(Channel::lvlh_0)}));

    const TelemetryRow &r0 = table.rows[0];
    EXPECT_EQ(r0.time, 0.0);
    // The whole mask is compared for equality, so a bit set for a channel without a column fails
    // here too.
    EXPECT_EQ(r0.readable, channel_bit(Channel::coarse_tag) | channel_bit(Channel::pos_x) |
                               channel_bit(Channel::lvlh_0));
    // Exact equality holds only if the reader rounds the text to the nearest double, as the
    // compiler does for the literal.
    EXPECT_EQ(r0.value[Channel::pos_x], 6778137.123456789); /* full precision */

    const TelemetryRow &r1 = table.rows[1];
    EXPECT_EQ(r1.time, 0.5);
    EXPECT_EQ(r1.value[Channel::coarse_tag], 101.0);
    EXPECT_FALSE(r1.readable & channel_bit(Channel::pos_x)) << "an empty cell cannot be read";
    // Readability lives in the mask and not in the value. A cell that says nan sets its bit and
    // delivers a NaN, while an empty cell leaves the bit clear, so code that uses a row must test
    // the bit rather than look for NaN.
    EXPECT_TRUE(std::isnan(r1.value[Channel::lvlh_0]) &&
                (r1.readable & channel_bit(Channel::lvlh_0)))
        << "nan is a value";
    EXPECT_FALSE(r1.readable & channel_bit(Channel::fine_tag))
        << "a name missing from the header cannot be read";

    EXPECT_EQ(table.rows[2].value[Channel::pos_x], -INFINITY);
    EXPECT_EQ(table.rows[2].value[Channel::lvlh_0], 0.5);
    // 1e-310 is subnormal, below the smallest normal double of about 2.2e-308. It must be kept as
    // a value and not refused as out of range, the refusal that 1e309 gets in the malformed cases.
    EXPECT_EQ(table.rows[3].value[Channel::pos_x], 1e-310);
    // -0 equals 0 in a comparison, so only the sign bit shows that the minus sign survived.
    EXPECT_TRUE(std::signbit(table.rows[3].value[Channel::lvlh_0]));
}

// A header without rows is a valid table, unlike an empty or blank text, which is refused because
// it has no header.
TEST(RunnerTelemetryCsv, HeaderOnlyHasNoRows)
{
    TelemetryTable table;
    std::string error;
    ASSERT_TRUE(parse_telemetry_csv("time,CDT_PS_PDInertPosX\n", "h.csv", table, error)) << error;
    EXPECT_TRUE(table.rows.empty());
}

using namespace std::string_literals;

// The text is a std::string because one case holds a NUL byte, at which a plain C string would
// end.
struct MalformedCase {
    const char *what;
    std::string text;
    const char *message; /* the whole message after "bad.csv: " */
};

/* Cases print as what they are in test listings. */
void PrintTo(const MalformedCase &c, std::ostream *os)
{
    *os << c.what;
}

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
    {"time going back above one", "time,CDT_PS_PDInertPosX\n12.5,1\n3.25,2\n",
     "line 3, column 1 (time): time 3.25 does not increase (the row before has 12.5)"},
    {"empty time", "time,CDT_PS_PDInertPosX\n,1\n", "line 2, column 1 (time): the time is empty"},
    {"time not a number", "time,CDT_PS_PDInertPosX\nsoon,1\n",
     "line 2, column 1 (time): \"soon\" is not a number"},
    {"time infinite", "time,CDT_PS_PDInertPosX\ninf,1\n",
     "line 2, column 1 (time): the time must be a finite number, not \"inf\""},
    /* Bytes that are not printable are escaped, a long cell is cut. */
    {"binary and carriage return", "time,CDT_PS_PDInertPosX\n0,1\x01\r2\n",
     "line 2, column 2 (CDT_PS_PDInertPosX): \"1\\x01\\r2\" is not a number"},
    {"NUL byte", "time,CDT_PS_PDInertPosX\n0,1\0002\n"s,
     "line 2, column 2 (CDT_PS_PDInertPosX): \"1\\x002\" is not a number"},
    {"quote and backslash", "time,\"a\\b\n",
     "line 1, column 2: unknown telemetry name \"\\\"a\\\\b\""},
    {"long header cell", "time," + std::string(5000, 'N') + "\n",
     "line 1, column 2: unknown telemetry name \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\"... "
     "(5000 bytes)"},
    {"line too long", "time,CDT_PS_PDInertPosX\n0," + std::string(70000, '1') + "\n",
     "line 2: the line is longer than 65536 bytes"},
    {"out of range", "time,CDT_PS_PDInertPosX\n0,1e309\n",
     "line 2, column 2 (CDT_PS_PDInertPosX): \"1e309\" is out of the range of a double"},
    {"byte-order mark not at the start",
     "\ntime,CDT_PS_PDInertPosX\n\xEF\xBB\xBF"
     "0,1\n",
     "line 3, column 1 (time): \"\\xef\\xbb\\xbf0\" is not a number"},
};

/* One cell of a value: accepted with its value, or refused as "not a
 * number" (in a value's column and in the time column alike). */
struct CellCase {
    const char *cell;
    bool accepted;
    // Refused cells carry a 0 here that is not compared with anything.
    double value; /* when accepted (NaN: a NaN of that sign) */
};

// The accepted spellings are narrower than those of strtod: nan and inf in lower case only, no
// hexadecimal, no "Infinity". One sign may stand before the number and another before the
// exponent's digits, so 1e+-5 is refused. Digits may be absent on one side of the point but not on
// both: "-.5e1" is -0.5 times 10, that is -5, while "." is refused.
const CellCase CELLS[] = {
    {"1", true, 1.0},          {"+1", true, 1.0},      {"-1", true, -1.0},
    {"+-1", false, 0},         {"-+1", false, 0},      {"++1", false, 0},
    {"--1", false, 0},         {"+-0.5", false, 0},    {"+-inf", false, 0},
    {"+-nan", false, 0},       {"-+inf", false, 0},    {"1e+-5", false, 0},
    {"1e--5", false, 0},       {"- 1", false, 0},      {"+inf", true, INFINITY},
    {"-inf", true, -INFINITY}, {"+nan", true, NAN},    {"-nan", true, -NAN},
    {".5", true, 0.5},         {"5.", true, 5.0},      {"-.5e1", true, -5.0},
    {"1E+2", true, 100.0},     {".", false, 0},        {"e5", false, 0},
    {"1e", false, 0},          {"Infinity", false, 0}, {"infinity", false, 0},
    {"INF", false, 0},         {"NaN", false, 0},      {"nan(1)", false, 0},
    {"0x1p3", false, 0},
};

TEST(RunnerTelemetryCsv, OneSignAtMostAndTheWordsNanAndInf)
{
    for (const CellCase &c : CELLS) {
        TelemetryTable table;
        std::string error;
        const std::string text = "time,CDT_PS_PDInertPosX\n0," + std::string(c.cell) + "\n";
        const bool ok = parse_telemetry_csv(text, "cell.csv", table, error);
        EXPECT_EQ(ok, c.accepted) << c.cell << ": " << error;
        if (!c.accepted) {
            EXPECT_EQ(error, "cell.csv: line 2, column 2 (CDT_PS_PDInertPosX): \"" +
                                 std::string(c.cell) + "\" is not a number")
                << c.cell;
            /* The time column reads its cell the same way. */
            const std::string as_time =
                "time,CDT_PS_PDInertPosX\n-5,1\n" + std::string(c.cell) + ",1\n";
            // The row before has time -5, so a reader that took "--1" for -1 would find the time
            // increasing, accept the row and fail here. With a later time in front, the row could
            // be refused for its order instead of its spelling.
            EXPECT_FALSE(parse_telemetry_csv(as_time, "cell.csv", table, error)) << c.cell;
            EXPECT_EQ(error, "cell.csv: line 3, column 1 (time): \"" + std::string(c.cell) +
                                 "\" is not a number")
                << c.cell;
            continue;
        }
        // The EXPECT_EQ on the result records a wrong refusal but does not end the test, so the
        // loop has to move on before rows[0] is read from an empty table.
        if (!ok || table.rows.size() != 1)
            continue;
        const double v = table.rows[0].value[Channel::pos_x];
        // NaN is unequal to itself, so an expected NaN needs its own check.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(v)) << c.cell;
        } else {
            EXPECT_EQ(v, c.value) << c.cell;
        }
        // This is what tells "+nan" from "-nan", which isnan treats alike.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.cell;
    }
}

class RunnerMalformedTelemetry : public ::testing::TestWithParam<MalformedCase>
{
};

// Each case is parsed once with the default piece size and then in pieces of 1, 3 and 4096 bytes,
// and the message must not change. Single bytes split every multi-byte sequence, such as the
// byte-order mark, and 4096 splits the long header cell and the overlong line.
TEST_P(RunnerMalformedTelemetry, IsRefusedWithFileLineAndColumn)
{
    TelemetryTable table;
    std::string error;
    EXPECT_FALSE(parse_telemetry_csv(GetParam().text, "bad.csv", table, error));
    EXPECT_EQ(error, std::string("bad.csv: ") + GetParam().message);
    /* The same when the bytes come a few at a time, as from a pipe. */
    for (std::size_t n : {1u, 3u, 4096u}) {
        std::string piecewise;
        EXPECT_FALSE(parse_telemetry_csv(GetParam().text, "bad.csv", table, piecewise, n));
        EXPECT_EQ(piecewise, error) << n << " bytes at a time";
    }
}

// GoogleTest takes only letters, digits and underscores in these names and requires them to be
// unique, so "non-numeric cell" becomes non_numeric_cell. Two cases whose descriptions differ only
// in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Cases, RunnerMalformedTelemetry, ::testing::ValuesIn(MALFORMED),
                         [](const auto &info) {
                             std::string name = info.param.what;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The mark is dropped only at the very start of the input; left in place, it would become part of
// the first column's name, which must be exactly "time".
TEST(RunnerTelemetryCsv, ByteOrderMarkAndCrLfLineEndsAreAccepted)
{
    TelemetryTable table;
    std::string error;
    ASSERT_TRUE(parse_telemetry_csv("\xEF\xBB\xBFtime,CDT_PS_PDInertPosX\r\n0,1\r\n2,3", "b.csv",
                                    table, error))
        << error;
    ASSERT_EQ(table.rows.size(), 2u) << "a last line without line end is read too";
    EXPECT_EQ(table.rows[1].value[Channel::pos_x], 3.0);
}

TEST(RunnerTelemetryCsv, LineNumbersBeyondThirtyTwoBits)
{
    TelemetryCsvParser parser("big.csv");
    TelemetryRow row;
    std::string error;
    ASSERT_EQ(parser.take("time,CDT_PS_PDInertPosX", 1, row, error),
              TelemetryCsvParser::Line::header);
    EXPECT_EQ(parser.take("0,x", 4'294'967'301LL, row, error), TelemetryCsvParser::Line::malformed);
    EXPECT_EQ(error, "big.csv: line 4294967301, column 2 (CDT_PS_PDInertPosX): \"x\" is not a "
                     "number");
}

TEST(RunnerTelemetryCsv, ReaderGoesOnAfterMalformedAndOverlongLines)
{
    const std::string text = "time,CDT_PS_PDInertPosX\n" + std::string(200000, 'z') +
                             "\n1,2\n0.5,3\n2,4\n" + std::string(100000, 'q');
    TelemetryCsvReader reader("live");
    std::vector<std::string> seen;
    std::size_t at = 0;
    TelemetryRow row;
    std::string error;
    // The loop follows the reader's protocol: call next() until it asks for more, copy bytes into
    // room(), report their number with added(), and ask again. A malformed line is an ordinary
    // result after which reading continues; only Next::end stops the loop.
    for (bool done = false; !done;) {
        switch (reader.next(row, error)) {
        case TelemetryCsvReader::Next::row:
            seen.push_back("row " + std::to_string(row.value[Channel::pos_x]));
            break;
        case TelemetryCsvReader::Next::malformed:
            seen.push_back(error);
            break;
        case TelemetryCsvReader::Next::more: {
            const std::size_t k = std::min(text.size() - at, reader.room().size());
            std::copy_n(text.data() + at, k, reader.room().data());
            reader.added(k);
            at += k;
            // Nothing left to copy means the text is used up. The reader learns this only from
            // end_input(), and then still has to report the unfinished sixth line before it
            // returns Next::end.
            if (k == 0)
                reader.end_input();
            break;
        }
        case TelemetryCsvReader::Next::end:
            done = true;
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "live: line 2: the line is longer than 65536 bytes", "row 2.000000",
                        "live: line 4, column 1 (time): time 0.5 does not increase (the row "
                        "before has 1)",
                        "row 4.000000", "live: line 6: the line is longer than 65536 bytes"}));
    // Refused lines, the header and the last line without a line end are all counted.
    EXPECT_EQ(reader.lines(), 6);
}

/* A telemetry row of exactly `bytes` bytes (the line end not counted):
 * time 0 and the position 1.000...0. */
std::string row_of_bytes(std::size_t bytes)
{
    // The prefix "0,1." is 4 bytes, so the length must be at least 4; a smaller one would wrap
    // around in the unsigned subtraction.
    return "0,1." + std::string(bytes - 4, '0');
}

// TELEMETRY_MAX_LINE is the longest line taken: 65536 bytes are a row, 65537
// are refused, with or without a line end, whole or a few bytes at a time
// (the piece sizes put the line's end at every side of a refill).
TEST(RunnerTelemetryCsv, LongestLineIs65536Bytes)
{
    for (const std::size_t bytes : {65535u, 65536u, 65537u}) {
        for (const char *end : {"\n", "\n1,2\n", ""}) {
            const std::string text =
                "time,CDT_PS_PDInertPosX\n" + row_of_bytes(bytes) + std::string(end);
            // The header with its line end is 24 bytes, so a first piece of 65536 bytes ends 65512
            // bytes into the long row, and the rest comes with the next piece.
            for (const std::size_t piece :
                 {text.size(), std::size_t{1}, std::size_t{4096}, std::size_t{65536}}) {
                TelemetryTable table;
                std::string error;
                const bool taken = parse_telemetry_csv(text, "long.csv", table, error, piece);
                if (bytes <= 65536) {
                    ASSERT_TRUE(taken) << bytes << " bytes, piece " << piece << ": " << error;
                    // The ending with "1,2" adds a second row, so the count is a lower bound; the
                    // long row is still the first.
                    ASSERT_GE(table.rows.size(), 1u);
                    EXPECT_EQ(table.rows[0].value[Channel::pos_x], 1.0);
                } else {
                    EXPECT_FALSE(taken) << bytes << " bytes, piece " << piece;
                    EXPECT_EQ(error, "long.csv: line 2: the line is longer than 65536 bytes")
                        << piece;
                }
            }
        }
    }
}

// The running test's name is part of the path, which keeps tests from overwriting each other's
// files. It must be called from within a test, because GoogleTest has no current test info outside
// one.
std::string scratch_file(const std::string &name)
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + info->name() + "-" + name;
}

TEST(RunnerReplayFeed, RowsBecomeCurrentAtTheirTimesReadAcrossBufferRefills)
{
    /* About 1.5 MB: the reader's buffer is refilled several times. */
    std::string text = "time,CDT_PS_PDInertPosX,CDT_PS_PDInertPosY\n";
    constexpr int ROWS = 30000;
    // Row 3, for example, is "1.500000,3.123456789012345678,-6778137.5". Every seventh row, from
    // row 0 on, leaves the second position empty, so the readable masks differ between rows and a
    // mask carried over from the row before would show.
    for (int i = 0; i < ROWS; ++i)
        text += std::to_string(i * 0.5) + "," + std::to_string(i) + ".123456789012345678," +
                (i % 7 == 0 ? "" : "-6778137.5") + "\n";
    const std::string path = scratch_file("rec.csv");
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // The same text parsed from memory is the reference for the rows that the feed reads from the
    // file.
    TelemetryTable whole;
    std::string error;
    ASSERT_TRUE(parse_telemetry_csv(text, path, whole, error)) << error;

    ReplayFeed feed;
    ASSERT_TRUE(feed.open(path, error)) << error;
    EXPECT_EQ(feed.rows(), ROWS);
    EXPECT_EQ(feed.first_time(), 0.0);
    EXPECT_EQ(feed.last_time(), (ROWS - 1) * 0.5);
    for (int i = 0; i < ROWS; ++i) {
        // The row at 1.5 s is asked for at 1.75 s and must be returned. Asking again at 1.9 s
        // gives null, since the next row is due at 2.0 s: advance() reports a row once, when it
        // becomes current.
        const TelemetryRow *row = feed.advance(i * 0.5 + 0.25);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->time, whole.rows[i].time);
        EXPECT_EQ(row->value[Channel::pos_x], whole.rows[i].value[Channel::pos_x]);
        EXPECT_EQ(row->readable, whole.rows[i].readable);
        EXPECT_EQ(feed.advance(i * 0.5 + 0.4), nullptr) << "no new row before the next time";
    }
    EXPECT_EQ(feed.skipped_lines(), 0);

    // A second feed is needed because the first has already been played to its end. One jump past
    // the last time, 14999.5 s, must return row 29999 and not the first row that was due.
    ReplayFeed skipping;
    ASSERT_TRUE(skipping.open(path, error)) << error;
    const TelemetryRow *last = skipping.advance(1e9);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->time, (ROWS - 1) * 0.5) << "the latest row of those that came";
}

struct OpenCase {
    const char *what;
    std::string text; /* the file's content; empty: no file made */
    std::string path; /* empty: the scratch file */
    // A leading "@" stands for the path of the scratch file, which is known only when the test
    // runs.
    std::string message;
};

TEST(RunnerReplayFeed, InputsThatCannotBeReplayedAreRefusedWithTheReason)
{
    // A FIFO left by an interrupted run would make mkfifo fail, so it is removed first. Nothing
    // ever writes to this one: an open() that waited for a writer would hang the test instead of
    // returning the refusal.
    const std::string fifo = scratch_file("fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string deep = "time,CDT_PS_PDInertPosX\n";
    for (int i = 0; i < 50000; ++i)
        deep += std::to_string(i) + ",1\n";
    deep += "50000,\x7f\n";
    const OpenCase cases[] = {
        {"directory", "", "/tmp", "/tmp is a directory, not a telemetry file"},
        {"missing file", "", "/nonexistent/rec.csv",
         "/nonexistent/rec.csv: cannot open: No such file or directory"},
        {"character device", "", "/dev/zero",
         "/dev/zero is a character device, not a regular file: a recording is read twice "
         "(checked, then replayed); read a stream live with --telemetry - < /dev/zero"},
        {"FIFO", "", fifo,
         fifo +
             " is a pipe (FIFO), not a regular file: a recording is read twice (checked, "
             "then replayed); read a stream live with --telemetry - < " +
             fifo},
        {"empty file", "\n", "",
         "@: line 1: the file is empty; it must begin with the header time,NAME,NAME,..."},
        {"malformed far into the file", deep, "",
         "@: line 50002, column 2 (CDT_PS_PDInertPosX): \"\\x7f\" is not a number"},
    };
    for (const OpenCase &c : cases) {
        std::string path = c.path;
        // The cases without a path share one scratch file; opening it with "wb" empties it, so
        // nothing of the case before remains.
        if (path.empty()) {
            path = scratch_file("input.csv");
            std::FILE *f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.text.data(), 1, c.text.size(), f);
            std::fclose(f);
        }
        std::string expected = c.message;
        if (expected.starts_with("@"))
            expected = path + expected.substr(1);
        ReplayFeed feed;
        std::string error;
        EXPECT_FALSE(feed.open(path, error)) << c.what;
        EXPECT_EQ(error, expected) << c.what;
    }
    std::remove(fifo.c_str());
}

} // namespace
