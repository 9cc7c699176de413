/*
 * telemetry_csv.cpp - reading telemetry CSV lines, writing recorded
 * telemetry.
 */
#include "telemetry_csv.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "io/number_format.h"

namespace tavri_run
{

namespace
{

// Reads telemetry CSV one line at a time and writes rows in the same form. The first line that is
// not blank goes to take_header, which fixes the channel of each column; later lines go to
// take_row, which needs that mapping to place its cells. The time of the last accepted row is kept
// between calls to enforce increasing times. The column mapping, the last time and the caller's
// row change only once a line has passed its checks. The writer must be opened before its rows go
// anywhere.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Counts bytes of the cell before escaping; 40 control bytes can fill 160 characters of a message.
constexpr std::size_t EXCERPT_BYTES = 40;

// The result is a view into the same text, and a cell of blanks alone becomes empty, which
// take_row treats as a value that cannot be read.
std::string_view trimmed(std::string_view cell)
{
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t'))
        cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t'))
        cell.remove_suffix(1);
    return cell;
}

/* Splits one line at commas into trimmed cells. */
void split_cells(std::string_view line, std::vector<std::string_view> &cells)
{
    cells.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = line.find(',', from);
        // Without a further comma the count is huge and substr cuts it to the rest of the line.
        // "a,,b" gives three cells, and a trailing comma gives an empty last one.
        cells.push_back(trimmed(line.substr(from, comma - from)));
        if (comma == std::string_view::npos)
            return;
        from = comma + 1;
    }
}

// Unlike std::isdigit, this accepts negative char values, which bytes above 0x7f may have.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* Whether cell is a value as the format writes one: at most one sign,
 * then decimal digits with an optional fraction and an optional exponent
 * ("12", "-1.5", ".5", "6.7e+06"), or one of the words "nan" and "inf".
 * No hexadecimal, no "infinity", no "nan(...)", no second sign. */
bool is_number_text(std::string_view cell)
{
    std::size_t i = 0;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-'))
        ++i;
    const std::string_view unsigned_part = cell.substr(i);
    if (unsigned_part == "nan" || unsigned_part == "inf")
        return true;
    // Digits on both sides of the point share one count, so ".5" and "5." pass while "." and "+"
    // fail below.
    std::size_t digits = 0;
    for (; i < cell.size() && is_digit(cell[i]); ++i)
        ++digits;
    if (i < cell.size() && cell[i] == '.')
        for (++i; i < cell.size() && is_digit(cell[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < cell.size() && (cell[i] == 'e' || cell[i] == 'E')) {
        ++i;
        if (i < cell.size() && (cell[i] == '+' || cell[i] == '-'))
            ++i;
        const std::size_t first = i;
        while (i < cell.size() && is_digit(cell[i]))
            ++i;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (i == first)
            return false;
    }
    return i == cell.size();
}

/* A whole cell as a double, the nearest to its decimal value (the text
 * checked by is_number_text first).  out_of_range: the text is a number
 * whose magnitude is beyond a double's range, or so small that it would
 * read as zero. */
bool parse_double(std::string_view cell, double &value, bool &out_of_range)
{
    out_of_range = false;
    if (!is_number_text(cell))
        return false;
    // std::from_chars takes a leading minus but not a plus. The cell has a first character here,
    // as is_number_text refuses an empty one.
    if (cell.front() == '+')
        cell.remove_prefix(1);
    const auto result = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (result.ptr != cell.data() + cell.size())
        return false;
    // For "1e999" from_chars still consumes the whole text, so the test above passes and the
    // caller can tell a range error from text that is no number.
    out_of_range = result.ec == std::errc::result_out_of_range;
    return result.ec == std::errc();
}

std::string number_problem(std::string_view cell, bool out_of_range)
{
    return csv_excerpt(cell) +
           (out_of_range ? " is out of the range of a double" : " is not a number");
}

// Holds the file name by reference, so it must not outlive the parser's call. Columns come in
// counted from 0 and are printed from 1.
struct Place {
    const std::string &file;
    std::int64_t line;
    std::string at(std::size_t column, const char *name = nullptr) const
    {
        std::string s =
            file + ": line " + std::to_string(line) + ", column " + std::to_string(column + 1);
        if (name != nullptr)
            s += std::string(" (") + name + ")";
        return s + ": ";
    }
};

bool is_blank(std::string_view line)
{
    return trimmed(line).empty();
}

} // namespace

std::string csv_excerpt(std::string_view cell)
{
    static const char HEX[] = "0123456789abcdef";
    std::string s = "\"";
    const std::string_view shown = cell.substr(0, EXCERPT_BYTES);
    for (const char ch : shown) {
        // As an unsigned value, a byte such as 0xEF passes the range tests correctly and its shift
        // yields a valid index into HEX, giving \xef.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\')
            s += '\\', s += ch;
        else if (c == '\r')
            s += "\\r";
        else if (c == '\t')
            s += "\\t";
        else if (c < 0x20 || c >= 0x7f)
            s += "\\x", s += HEX[c >> 4], s += HEX[c & 15];
        else
            s += ch;
    }
    s += '"';
    if (shown.size() < cell.size())
        s += "... (" + std::to_string(cell.size()) + " bytes)";
    return s;
}

TelemetryCsvParser::Line TelemetryCsvParser::take(std::string_view line, std::int64_t number,
                                                  TelemetryRow &row, std::string &error)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (number == 1 && line.starts_with(BYTE_ORDER_MARK))
        line.remove_prefix(BYTE_ORDER_MARK.size());
    if (is_blank(line))
        return Line::blank;
    split_cells(line, cells_);
    if (!have_header_) {
        if (!take_header(number, error))
            return Line::malformed;
        // Set only after success: after a malformed header, the next line that is not blank is
        // tried as the header.
        have_header_ = true;
        return Line::header;
    }
    return take_row(number, row, error) ? Line::row : Line::malformed;
}

bool TelemetryCsvParser::take_header(std::int64_t number, std::string &error)
{
    const Place place{file_name_, number};
    // cells_[0] exists even for a line without commas, because split_cells pushes at least one
    // cell.
    if (cells_[0] != "time") {
        error = place.at(0) + "the first column must be \"time\", not " + csv_excerpt(cells_[0]);
        return false;
    }
    // One bit for each channel already named, which relies on channel numbers below 32.
    std::uint32_t seen = 0;
    std::vector<int> columns;
    for (std::size_t i = 1; i < cells_.size(); ++i) {
        const int channel = channel_of_name(std::string(cells_[i]));
        if (channel < 0) {
            error = place.at(i) + "unknown telemetry name " + csv_excerpt(cells_[i]);
            return false;
        }
        if (seen & (1u << channel)) {
            error = place.at(i) + "telemetry name " + csv_excerpt(cells_[i]) + " appears twice";
            return false;
        }
        seen |= 1u << channel;
        columns.push_back(channel);
    }
    columns_ = std::move(columns);
    return true;
}

bool TelemetryCsvParser::take_row(std::int64_t number, TelemetryRow &row, std::string &error)
{
    const Place place{file_name_, number};
    const std::size_t expected = columns_.size() + 1;
    if (cells_.size() != expected) {
        // The smaller count is the index of the first missing or surplus cell. With 5 expected, a
        // row of 3 is reported at column 4 and a row of 7 at column 6.
        error = place.at(std::min(cells_.size(), expected)) + "the row has " +
                std::to_string(cells_.size()) + (cells_.size() == 1 ? " cell" : " cells") +
                ", the header " + std::to_string(expected);
        return false;
    }
    const std::string_view time_cell = cells_[0];
    bool out_of_range = false;
    double time = 0.0;
    if (time_cell.empty()) {
        error = place.at(0, "time") + "the time is empty";
        return false;
    }
    if (!parse_double(time_cell, time, out_of_range)) {
        error = place.at(0, "time") + number_problem(time_cell, out_of_range);
        return false;
    }
    // parse_double accepts "nan" and "inf" as values, but such a time would spoil the order test
    // for the rows after it.
    if (!std::isfinite(time)) {
        error =
            place.at(0, "time") + "the time must be a finite number, not " + csv_excerpt(time_cell);
        return false;
    }
    // Equal times are refused too. have_row_ may also come from continue_after, without a row
    // having been taken.
    if (have_row_ && !(time > last_time_)) {
        char now[G17_MAX_CHARS + 1], previous[G17_MAX_CHARS + 1];
        *format_g17(now, time) = '\0';
        *format_g17(previous, last_time_) = '\0';
        error = place.at(0, "time") + "time " + now + " does not increase (the row before has " +
                previous + ")";
        return false;
    }
    // With host time 100 and a lead of 5, a row at 105 passes and one at 105.5 is refused; the
    // initial HUGE_VAL lets any finite time pass.
    if (time - host_time_ > lead_) {
        char now[G17_MAX_CHARS + 1], bound[96];
        *format_g17(now, time) = '\0';
        std::snprintf(bound, sizeof bound, "more than %g s ahead of the run's host time (%.3f s)",
                      lead_, host_time_);
        error = place.at(0, "time") + "time " + now + " is " + bound + "; --live-lead sets how far";
        return false;
    }
    // Filled apart from row, so a bad cell halfway along leaves the caller's row as it was.
    TelemetryRow parsed;
    parsed.time = time;
    for (std::size_t i = 1; i < cells_.size(); ++i) {
        if (cells_[i].empty())
            continue;
        // columns_ leaves out the time column, hence the shift by one.
        const int channel = columns_[i - 1];
        if (!parse_double(cells_[i], parsed.value[channel], out_of_range)) {
            error = place.at(i, channel_name(channel)) + number_problem(cells_[i], out_of_range);
            return false;
        }
        // A cell reading "nan" sets its bit as well: it is a readable value, unlike an empty cell.
        parsed.readable |= 1u << channel;
    }
    row = parsed;
    have_row_ = true;
    last_time_ = time;
    return true;
}

std::string TelemetryCsvParser::missing_header_error() const
{
    return file_name_ + ": line 1: the file is empty; it must begin with the header "
                        "time,NAME,NAME,...";
}

std::string TelemetryCsvParser::overlong_line_error(std::int64_t number) const
{
    return file_name_ + ": line " + std::to_string(number) + ": the line is longer than " +
           std::to_string(TELEMETRY_MAX_LINE) + " bytes";
}

bool TelemetryCsvWriter::open(const std::string &path, std::string &error)
{
    if (!file_.open(path, error))
        return false;
    file_.write("time");
    // Channels go out in number order, the order write uses for its cells.
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        file_.write(",");
        file_.write(channel_name(c));
    }
    file_.write("\n");
    return true;
}

void TelemetryCsvWriter::write(const TelemetryRow &row)
{
    if (!file_.is_open())
        return;
    // format_g17 is given no limit, so the space must cover the longest row: the time and every
    // channel at full length, each with one separator, plus a spare byte.
    char *const text = file_.reserve((CHANNEL_COUNT + 1) * (G17_MAX_CHARS + 1) + 1);
    char *p = format_g17(text, row.time);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        *p++ = ',';
        // An unreadable channel leaves nothing after its comma, which the parser reads back as
        // unreadable.
        if (row.readable & (1u << c))
            p = format_g17(p, row.value[c]);
    }
    *p++ = '\n';
    file_.commit(p);
}

} // namespace tavri_run
