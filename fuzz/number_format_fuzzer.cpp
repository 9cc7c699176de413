/*
 * number_format_fuzzer.cpp - libFuzzer target of the number printer whose
 * text the frames, the recordings and the log carry.
 *
 * The input is read as 8-byte words.  Each word is printed by format_g17
 * as the double of its bits and as the double m * 2^-s (m its low 53 bits,
 * s from its top byte: the values with a short binary fraction that the
 * exact fixed-point road prints).  The words are also the rows of a frames
 * file of CACHE_COLUMNS columns: word i goes to column i % CACHE_COLUMNS,
 * each column keeping one CachedNumber for the whole input as the frames
 * file does, and each word passes through its column's cache four times:
 * as it is, with its sign bit flipped (the same low 63 bits), with its
 * lowest bit flipped (the same high 63 bits), and as it is again (the text
 * kept).  A cache that compares less than its whole key so prints a
 * neighbour's text at once.  Every text must be what the C library's
 * snprintf("%.17g") gives, fit in G17_MAX_CHARS (the buffer is exactly
 * that long, so AddressSanitizer sees a write past it), and read back with
 * strtod, and with the project's own reader of telemetry CSV cells, to the
 * same double (the same bits; a NaN to a NaN of the same sign).  The word
 * read as a 64-bit integer goes through format_integer, compared with
 * "%lld" and read back with strtoll.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "io/number_format.h"
#include "model/telemetry_csv.h"

using namespace tavri_run;

namespace
{

[[noreturn]] void fail(const char *what, double v, const std::string &got, const char *expected)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::fprintf(stderr, "number_format_fuzz: %s for the double 0x%016llx: got \"%s\", %s\n", what,
                 static_cast<unsigned long long>(bits), got.c_str(), expected);
    std::abort();
}

/* Checks a text printed for v: the C library's text, and the round trip. */
void check_text(double v, const char *first, const char *end)
{
    if (end < first || end - first > G17_MAX_CHARS)
        fail("a text longer than G17_MAX_CHARS", v, std::string(first, 0), "");
    const std::string got(first, end);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.17g", v);
    if (got != expected)
        fail("not printf's text", v, got,
             (std::string("printf gives \"") + expected + "\"").c_str());
    char *stop = nullptr;
    const double back = std::strtod(got.c_str(), &stop);
    if (stop != got.c_str() + got.size())
        fail("strtod does not read the whole text", v, got, "");
    if (std::isnan(v)) {
        if (!std::isnan(back) || std::signbit(back) != std::signbit(v))
            fail("a NaN that does not read back as a NaN of its sign", v, got, "");
        return;
    }
    if (std::memcmp(&back, &v, sizeof v) != 0)
        fail("a text that does not read back to the same double", v, got, "");
}

/* The project's reader of telemetry CSV lines, one per input: a header,
 * then a row for each text read back, at times 1, 2, 3, ... */
struct CellReader {
    TelemetryCsvParser parser{"fuzz.csv"};
    std::int64_t line = 1;
    CellReader()
    {
        TelemetryRow row;
        std::string error;
        if (parser.take("time,CDT_PS_PDInertPosX", line, row, error) !=
            TelemetryCsvParser::Line::header)
            std::abort();
    }
};

/* Reads text back as the cell of a telemetry CSV row, with the project's
 * reader; it must give v (a NaN of v's sign for a NaN). */
void check_csv_cell(CellReader &reader, double v, const std::string &text)
{
    ++reader.line;
    const std::string line = std::to_string(reader.line) + "," + text;
    TelemetryRow row;
    std::string error;
    if (reader.parser.take(line, reader.line, row, error) != TelemetryCsvParser::Line::row)
        fail("a text the CSV cell reader refuses", v, text, error.c_str());
    const double back = row.value[Channel::pos_x];
    if (std::isnan(v) ? !std::isnan(back) || std::signbit(back) != std::signbit(v)
                      : std::memcmp(&back, &v, sizeof v) != 0)
        fail("a text the CSV cell reader reads to another double", v, text, "");
}

void check_double(CellReader &reader, double v)
{
    /* A heap block of exactly the room a caller gives. */
    const std::unique_ptr<char[]> room(new char[G17_MAX_CHARS]);
    char *const end = format_g17(room.get(), v);
    check_text(v, room.get(), end);
    check_csv_cell(reader, v, std::string(room.get(), end));
}

/* The columns of the frames file the words are the rows of. */
constexpr int CACHE_COLUMNS = 4;

double double_of(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

/* The word through its column's cache, and its neighbours by one bit. */
void check_cached(CachedNumber &column, std::uint64_t word)
{
    const std::unique_ptr<char[]> room(new char[G17_MAX_CHARS]);
    for (const std::uint64_t bits : {word, word ^ (std::uint64_t{1} << 63), word ^ 1u, word}) {
        const double v = double_of(bits);
        check_text(v, room.get(), column.write(room.get(), v));
    }
}

void check_integer(std::int64_t n)
{
    const std::unique_ptr<char[]> room(new char[G17_MAX_CHARS]);
    const std::string got(room.get(), format_integer(room.get(), n));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%lld", static_cast<long long>(n));
    char *stop = nullptr;
    const long long back = std::strtoll(got.c_str(), &stop, 10);
    if (got != expected || back != n || stop != got.c_str() + got.size()) {
        std::fprintf(stderr, "number_format_fuzz: format_integer(%s) gave \"%s\"\n", expected,
                     got.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CachedNumber columns[CACHE_COLUMNS];
    CellReader reader;
    for (int i = 0; size >= 8; data += 8, size -= 8, ++i) {
        std::uint64_t word;
        std::memcpy(&word, data, sizeof word);
        check_double(reader, double_of(word));
        check_cached(columns[i % CACHE_COLUMNS], word);
        /* m * 2^-s, s = 0 .. 127: integers, short fractions, tiny values. */
        const std::uint64_t m = word & ((std::uint64_t{1} << 53) - 1);
        const int s = static_cast<int>(word >> 56) & 0x7f;
        const double sign = (word >> 55) & 1u ? -1.0 : 1.0;
        check_double(reader, sign * std::ldexp(static_cast<double>(m), -s));
        std::int64_t n;
        std::memcpy(&n, &word, sizeof n);
        check_integer(n);
    }
    return 0;
}
