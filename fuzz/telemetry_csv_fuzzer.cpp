/*
 * telemetry_csv_fuzzer.cpp - libFuzzer target of the telemetry CSV reader:
 * recordings read whole, and live input read piece by piece as it comes.
 *
 * Input: four bytes seeding the sizes of the pieces, then the text.  In the
 * text, the byte 0xff and a count n > 0 stand for n * 1024 copies of the
 * byte before them (so that lines beyond the reader's 64 KiB bound are
 * within reach); 0xff 0x00 is a byte 0xff itself.
 *
 * The text is read four ways, and every way must give the same rows (time,
 * values and readable flags, bit for bit), the same malformed lines with
 * the same messages in the same order, and the same count of lines:
 * - the reader given as much as it has room for at a time (a recording);
 * - the reader given pieces of random sizes, 1 byte to 64 KiB, as a pipe
 *   delivers a live stream;
 * - read_next_row from a file descriptor, as a replay reads its file;
 * - the reference: the text split at each '\n' here, a line longer than
 *   TELEMETRY_MAX_LINE refused, each other line handed to the line parser.
 * parse_telemetry_csv, whole and in pieces of one size, must give the rows
 * up to the first malformed line and that line's message.  With the top
 * bit of the seed, every way bounds how far ahead of the run a row may be,
 * as the live feed does (limit_lead).
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/telemetry_csv.h"
#include "feeds/telemetry_csv_reader.h"

namespace
{

const std::string NAME = "live.csv";

/* The live feed's bound on how far ahead of the run a row may be: from the
 * top bit of the piece seed on, host time 0 to 255 s, lead 0 to 127 s. */
struct Lead {
    bool on = false;
    double host_time = 0.0, lead = 0.0;
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "telemetry_csv_fuzz: %s\n", what.c_str());
    std::abort();
}

/* What a reading gives: each row or malformed line in turn. */
struct Event {
    bool row = false;
    TelemetryRow values;
    std::string error;
};

struct Reading {
    std::vector<Event> events;
    std::int64_t lines = 0;
    bool header = false;
    std::vector<int> columns;
};

bool same_row(const TelemetryRow &a, const TelemetryRow &b)
{
    return std::memcmp(&a.time, &b.time, sizeof a.time) == 0 &&
           std::memcmp(a.value, b.value, sizeof a.value) == 0 && a.readable == b.readable;
}

bool same_event(const Event &a, const Event &b)
{
    return a.row == b.row && (a.row ? same_row(a.values, b.values) : a.error == b.error);
}

std::string describe(const Event &e)
{
    if (!e.row)
        return "malformed \"" + e.error + "\"";
    char text[96];
    std::snprintf(text, sizeof text, "row at %.17g, readable 0x%x", e.values.time,
                  e.values.readable);
    return text;
}

void compare(const Reading &a, const Reading &b, const char *what)
{
    const std::size_t n = std::min(a.events.size(), b.events.size());
    for (std::size_t k = 0; k < n; ++k)
        if (!same_event(a.events[k], b.events[k]))
            fail(std::string(what) + ": event " + std::to_string(k) + " is " +
                 describe(b.events[k]) + ", not " + describe(a.events[k]));
    if (a.events.size() != b.events.size())
        fail(std::string(what) + ": " + std::to_string(b.events.size()) + " events, not " +
             std::to_string(a.events.size()));
    if (a.lines != b.lines || a.header != b.header || a.columns != b.columns)
        fail(std::string(what) + ": " + std::to_string(b.lines) + " lines, not " +
             std::to_string(a.lines) + ", or another header");
}

/* The reference reading, line by line. */
Reading by_lines(std::string_view text, const Lead &lead)
{
    Reading out;
    TelemetryCsvParser parser(NAME);
    if (lead.on)
        parser.limit_lead(lead.host_time, lead.lead);
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++out.lines;
        Event e;
        if (line.size() > TELEMETRY_MAX_LINE) {
            e.error = parser.overlong_line_error(out.lines);
            out.events.push_back(e);
            continue;
        }
        switch (parser.take(line, out.lines, e.values, e.error)) {
        case TelemetryCsvParser::Line::row:
            e.row = true;
            [[fallthrough]];
        case TelemetryCsvParser::Line::malformed:
            out.events.push_back(e);
            break;
        default:
            break;
        }
    }
    out.header = parser.have_header();
    out.columns = parser.columns();
    return out;
}

/* A piece size: 1 to 64 KiB, each bit length equally often (a 32-bit
 * xorshift state, not zero). */
std::size_t piece_size(std::uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const unsigned bits = state % 17u;
    return 1u + ((state >> 5) & ((1u << bits) - 1u));
}

/* The reader fed pieces; seed 0: as much as it has room for. */
Reading by_pieces(std::string_view text, std::uint32_t seed, const Lead &lead)
{
    Reading out;
    TelemetryCsvReader reader(NAME);
    if (lead.on)
        reader.limit_lead(lead.host_time, lead.lead);
    std::uint32_t state = seed;
    for (;;) {
        Event e;
        const TelemetryCsvReader::Next n = reader.next(e.values, e.error);
        if (n == TelemetryCsvReader::Next::end)
            break;
        if (n == TelemetryCsvReader::Next::more) {
            const std::span<char> room = reader.room();
            if (room.size() < 65536)
                fail("the reader has room for " + std::to_string(room.size()) + " bytes only");
            std::size_t take = std::min(room.size(), text.size());
            if (seed != 0)
                take = std::min(take, piece_size(state));
            std::memcpy(room.data(), text.data(), take);
            reader.added(take);
            text.remove_prefix(take);
            if (take == 0)
                reader.end_input();
            continue;
        }
        e.row = n == TelemetryCsvReader::Next::row;
        out.events.push_back(e);
    }
    out.lines = reader.lines();
    out.header = reader.have_header();
    out.columns = reader.parser().columns();
    return out;
}

/* The reader fed by read_next_row from a file descriptor. */
Reading by_descriptor(std::string_view text, const Lead &lead)
{
    const int fd = memfd_create("live.csv", MFD_CLOEXEC);
    if (fd < 0)
        fail("memfd_create failed");
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            fail("write to the memory file failed");
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    Reading out;
    TelemetryCsvReader reader(NAME);
    if (lead.on)
        reader.limit_lead(lead.host_time, lead.lead);
    for (;;) {
        Event e;
        const TelemetryCsvReader::Next n = read_next_row(fd, reader, e.values, e.error);
        if (n == TelemetryCsvReader::Next::end)
            break;
        if (n == TelemetryCsvReader::Next::more)
            fail("read_next_row gave 'more'");
        e.row = n == TelemetryCsvReader::Next::row;
        out.events.push_back(e);
    }
    close(fd);
    out.lines = reader.lines();
    out.header = reader.have_header();
    out.columns = reader.parser().columns();
    return out;
}

/* parse_telemetry_csv against the reference: its rows up to the first
 * malformed line, that line's message, or the missing header's. */
void check_table(std::string_view text, std::size_t piece, const Reading &reference)
{
    TelemetryTable table;
    std::string error;
    const bool ok = parse_telemetry_csv(text, NAME, table, error, piece);
    std::size_t rows = 0;
    while (rows < reference.events.size() && reference.events[rows].row)
        ++rows;
    const bool expected_ok = rows == reference.events.size() && reference.header;
    if (ok != expected_ok)
        fail("parse_telemetry_csv " + std::string(ok ? "accepts" : "refuses") +
             " the text: " + error);
    if (!ok) {
        const std::string expected = rows < reference.events.size()
                                         ? reference.events[rows].error
                                         : TelemetryCsvParser(NAME).missing_header_error();
        if (error != expected)
            fail("parse_telemetry_csv says \"" + error + "\", not \"" + expected + "\"");
        return;
    }
    if (table.rows.size() != rows || table.columns != reference.columns)
        fail("parse_telemetry_csv gives " + std::to_string(table.rows.size()) + " rows, not " +
             std::to_string(rows));
    for (std::size_t k = 0; k < rows; ++k)
        if (!same_row(table.rows[k], reference.events[k].values))
            fail("parse_telemetry_csv row " + std::to_string(k) + " differs");
}

/* The text with its runs expanded. */
std::string expanded(const std::uint8_t *data, std::size_t size)
{
    std::string text;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] != 0xff || k + 1 == size) {
            text += static_cast<char>(data[k]);
            continue;
        }
        const std::size_t count = data[++k] * std::size_t{1024};
        if (count == 0)
            text += '\xff';
        else
            text.append(count, text.empty() ? 'x' : text.back());
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t seed;
    std::memcpy(&seed, data, sizeof seed);
    const std::string text = expanded(data + 4, size - 4);
    /* Keeps an input's work bounded: a few lines of the 64 KiB limit. */
    if (text.size() > 4 * 65536 + 8192)
        return 0;

    Lead lead;
    lead.on = seed >> 31;
    lead.host_time = static_cast<double>((seed >> 16) & 0xffu);
    lead.lead = static_cast<double>((seed >> 24) & 0x7fu);

    const Reading reference = by_lines(text, lead);
    compare(reference, by_pieces(text, 0, lead), "read whole");
    compare(reference, by_pieces(text, seed | 1u, lead), "read in pieces");
    compare(reference, by_descriptor(text, lead), "read from a descriptor");
    if (!lead.on) {
        check_table(text, SIZE_MAX, reference);
        check_table(text, 1 + seed % 4096, reference);
    }
    return 0;
}
