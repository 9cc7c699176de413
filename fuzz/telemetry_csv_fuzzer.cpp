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
 * as the live feed does (limit_lead), with a host time that moves on from
 * row to row; with another bit, rows must come after a given time, as the
 * live feed's next file must go on from the last row read (continue_after).
 *
 * What the reader decides is checked against a strict reference written
 * here from the format's description, not from the reader: each line
 * split at commas, a value a decimal number with at most one sign and an
 * optional exponent or one of the words nan and inf (a state machine of
 * its own), its value strtod's bit for bit, out of range when strtod
 * overflows or underflows to zero; the time finite, increasing, within the
 * lead bound.  Every line the reader takes as a row must be one the
 * reference accepts, with the same values, and every line it refuses one
 * the reference refuses.
 *
 * Round trip: the rows read, and rows made of the input's bytes taken as
 * doubles, written by TelemetryCsvWriter and read back give the same rows,
 * bit for bit (a NaN keeps its sign; the text has no payload).
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/telemetry_csv_reader.h"
#include "model/telemetry_csv.h"

using namespace tavri_run;

namespace
{

const std::string NAME = "live.csv";

/* The live feed's bound on how far ahead of the run a row may be: from the
 * top bit of the piece seed on, host time 0 to 255 s at the first event and
 * step s more at each later one (as frames go on between rows), lead 0 to
 * 127 s.  And the time rows must come after (continue_after), when on. */
struct Lead {
    bool on = false;
    double host_time = 0.0, lead = 0.0, step = 0.0;
    bool after_on = false;
    double after = 0.0;
    /* The host time when the reader is asked for event k. */
    double host_at(std::size_t k) const { return host_time + step * static_cast<double>(k); }
};

/* The bounds of lead, before the reader is asked for event k. */
template <class Reader> void bound(Reader &reader, const Lead &lead, std::size_t k)
{
    if (lead.on)
        reader.limit_lead(lead.host_at(k), lead.lead);
}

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
           std::memcmp(a.value.data(), b.value.data(), sizeof a.value) == 0 &&
           a.readable == b.readable;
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
    if (lead.after_on)
        parser.continue_after(lead.after);
    while (!text.empty()) {
        bound(parser, lead, out.events.size());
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
    if (lead.after_on)
        reader.continue_after(lead.after);
    std::uint32_t state = seed;
    for (;;) {
        Event e;
        bound(reader, lead, out.events.size());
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
    if (lead.after_on)
        reader.continue_after(lead.after);
    for (;;) {
        Event e;
        bound(reader, lead, out.events.size());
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

/* The reference grammar of a value, as a state machine: an optional sign,
 * digits with an optional fraction (at least one digit in all), an
 * optional exponent of an optional sign and digits; or the sign and one of
 * the words "nan", "inf". */
bool reference_number_text(const std::string &cell)
{
    enum State { START, SIGN, WHOLE, POINT, FRACTION, E, E_SIGN, EXPONENT, BAD };
    std::size_t from = 0;
    if (!cell.empty() && (cell[0] == '+' || cell[0] == '-'))
        from = 1;
    if (cell.compare(from, std::string::npos, "nan") == 0 ||
        cell.compare(from, std::string::npos, "inf") == 0)
        return true;
    State state = from == 1 ? SIGN : START;
    for (std::size_t k = from; k < cell.size() && state != BAD; ++k) {
        const char c = cell[k];
        const bool digit = c >= '0' && c <= '9';
        switch (state) {
        case START:
        case SIGN:
            state = digit ? WHOLE : c == '.' ? POINT : BAD;
            break;
        case WHOLE:
            state = digit ? WHOLE : c == '.' ? FRACTION : (c == 'e' || c == 'E') ? E : BAD;
            break;
        case POINT: /* a point with no digit before it */
            state = digit ? FRACTION : BAD;
            break;
        case FRACTION:
            state = digit ? FRACTION : (c == 'e' || c == 'E') ? E : BAD;
            break;
        case E:
            state = digit ? EXPONENT : (c == '+' || c == '-') ? E_SIGN : BAD;
            break;
        case E_SIGN:
        case EXPONENT:
            state = digit ? EXPONENT : BAD;
            break;
        case BAD:
            break;
        }
    }
    return state == WHOLE || state == FRACTION || state == EXPONENT;
}

/* A cell's value by the reference: false when it is not a number, or out
 * of range (strtod overflows, or underflows to zero). */
bool reference_value(const std::string &cell, double &value)
{
    if (!reference_number_text(cell))
        return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtod(cell.c_str(), &end);
    if (end != cell.c_str() + cell.size())
        fail("the reference grammar takes \"" + cell + "\", strtod does not");
    return !(errno == ERANGE && (std::isinf(value) || value == 0.0));
}

std::string reference_trimmed(const std::string &cell)
{
    const std::size_t first = cell.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> reference_cells(const std::string &line)
{
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = line.find(',', from);
        cells.push_back(reference_trimmed(
            line.substr(from, comma == std::string::npos ? comma : comma - from)));
        if (comma == std::string::npos)
            return cells;
        from = comma + 1;
    }
}

/* The reference reading: each line's fate (a row with its values, or
 * refused), with no message. */
Reading reference_reading(std::string_view text, const Lead &lead)
{
    Reading out;
    std::vector<int> columns;
    bool header = false, have_row = lead.after_on;
    double last = lead.after;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string line(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++out.lines;
        Event e;
        if (line.size() > TELEMETRY_MAX_LINE) {
            out.events.push_back(e);
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (out.lines == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (reference_trimmed(line).empty())
            continue;
        const std::vector<std::string> cells = reference_cells(line);
        if (!header) {
            std::vector<int> named;
            bool good = cells[0] == "time";
            for (std::size_t k = 1; good && k < cells.size(); ++k) {
                int channel = -1;
                for (int c = 0; c < CHANNEL_COUNT; ++c)
                    if (cells[k] == channel_name(c))
                        channel = c;
                good =
                    channel >= 0 && std::find(named.begin(), named.end(), channel) == named.end();
                named.push_back(channel);
            }
            if (good) {
                header = true;
                columns = named;
            } else {
                out.events.push_back(e);
            }
            continue;
        }
        double time = 0.0;
        bool good = cells.size() == columns.size() + 1 && reference_value(cells[0], time) &&
                    std::isfinite(time) && (!have_row || time > last) &&
                    (!lead.on || !(time - lead.host_at(out.events.size()) > lead.lead));
        e.values.time = time;
        for (std::size_t k = 1; good && k < cells.size(); ++k) {
            const int channel = columns[k - 1];
            if (cells[k].empty())
                continue;
            good = reference_value(cells[k], e.values.value[channel]);
            e.values.readable |= 1u << channel;
        }
        if (good) {
            e.row = true;
            have_row = true;
            last = time;
        } else {
            e.values = TelemetryRow{};
        }
        out.events.push_back(e);
    }
    out.header = header;
    out.columns = columns;
    return out;
}

/* The reader's decisions against the reference's: the same lines taken
 * as rows with the same values bit for bit, the same lines refused. */
void check_against_reference(const Reading &read, const Reading &reference)
{
    const std::size_t n = std::min(read.events.size(), reference.events.size());
    for (std::size_t k = 0; k < n; ++k) {
        const Event &a = read.events[k], &b = reference.events[k];
        if (a.row != b.row)
            fail("event " + std::to_string(k) + ": the reader " +
                 (a.row ? "takes a row the reference refuses: " + describe(a)
                        : "refuses a row the reference takes (" + a.error + ")"));
        if (a.row && !same_row(a.values, b.values))
            fail("event " + std::to_string(k) + ": the reader's " + describe(a) +
                 " is not the reference's " + describe(b));
    }
    if (read.events.size() != reference.events.size() || read.header != reference.header ||
        read.columns != reference.columns)
        fail(std::to_string(read.events.size()) + " events, not the reference's " +
             std::to_string(reference.events.size()) + ", or another header");
}

/* Two values the same as the text keeps them: bit for bit, a NaN by its
 * sign alone. */
bool same_value(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/* Rows written by TelemetryCsvWriter and read back are the rows written. */
void check_round_trip(const std::vector<TelemetryRow> &rows)
{
    static const std::string path = "/tmp/telemetry_csv_fuzz." + std::to_string(getpid()) + ".csv";
    TelemetryCsvWriter writer;
    std::string error;
    if (!writer.open(path, error))
        fail(error);
    for (const TelemetryRow &row : rows)
        writer.write(row);
    if (!writer.close())
        fail("the writer could not close " + path);
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot read " + path + " back");
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    unlink(path.c_str());
    TelemetryTable table;
    if (!parse_telemetry_csv(text, path, table, error))
        fail("the written rows do not read back: " + error);
    if (table.rows.size() != rows.size())
        fail(std::to_string(table.rows.size()) + " rows read back of " +
             std::to_string(rows.size()));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TelemetryRow &a = rows[k], &b = table.rows[k];
        bool same = same_value(a.time, b.time) && a.readable == b.readable;
        for (int c = 0; same && c < CHANNEL_COUNT; ++c)
            same = !(a.readable & (1u << c)) || same_value(a.value[c], b.value[c]);
        if (!same)
            fail("row " + std::to_string(k) + " read back differs from the row written");
    }
}

/* Rows made of the input's bytes: each a time, a readable mask and the
 * values as doubles, kept while their times are finite and increasing. */
std::vector<TelemetryRow> rows_of_bytes(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t ROW_BYTES = 8 + 4 + 8 * CHANNEL_COUNT;
    std::vector<TelemetryRow> rows;
    for (std::size_t at = 0; at + ROW_BYTES <= size; at += ROW_BYTES) {
        TelemetryRow row;
        std::memcpy(&row.time, data + at, 8);
        std::memcpy(&row.readable, data + at + 8, 4);
        row.readable &= ALL_CHANNELS;
        std::memcpy(row.value.data(), data + at + 12, 8 * CHANNEL_COUNT);
        if (!std::isfinite(row.time) || (!rows.empty() && !(row.time > rows.back().time)))
            continue;
        rows.push_back(row);
    }
    return rows;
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
    lead.step = 0.25 * static_cast<double>((seed >> 12) & 0xfu);
    lead.after_on = (seed >> 11) & 1u;
    lead.after = static_cast<double>((seed >> 4) & 0x7fu) - 10.0;

    const Reading reference = by_lines(text, lead);
    check_against_reference(reference, reference_reading(text, lead));
    compare(reference, by_pieces(text, 0, lead), "read whole");
    compare(reference, by_pieces(text, seed | 1u, lead), "read in pieces");
    compare(reference, by_descriptor(text, lead), "read from a descriptor");
    if (!lead.on && !lead.after_on) {
        check_table(text, SIZE_MAX, reference);
        check_table(text, 1 + seed % 4096, reference);
    }
    std::vector<TelemetryRow> rows;
    for (const Event &e : reference.events)
        if (e.row)
            rows.push_back(e.values);
    check_round_trip(rows);
    check_round_trip(rows_of_bytes(data + 4, size - 4));
    return 0;
}
