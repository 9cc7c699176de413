/*
 * telemetry_csv.cpp - reading and writing recorded telemetry.
 */
#include "telemetry_csv.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "number_format.h"

namespace
{

// Turns CSV text into a table of rows and writes rows back in the same form. Loading reads the
// whole file, then walks it line by line: a line that is not blank is split into cells that are
// views into the text, the first such line sets the columns, and later ones become rows checked
// against them. The first error ends the parse, and the table then keeps the rows read before it.
// The writer is opened, written to and closed in that order, and remembers a failed write until
// close reports it.
std::string_view trimmed(std::string_view cell)
{
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t'))
        cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r'))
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
        // Without a further comma the length reaches past the end, and substr cuts it to the rest
        // of the line. "1,,2" gives "1", "" and "2"; a trailing comma gives one more empty cell.
        cells.push_back(trimmed(line.substr(from, comma - from)));
        if (comma == std::string_view::npos)
            return;
        from = comma + 1;
    }
}

/* A whole cell as a double ("nan", "inf", "-inf" and a leading '+' too). */
bool parse_double(std::string_view cell, double &value)
{
    // from_chars does not accept a leading '+', so one is dropped first.
    if (!cell.empty() && cell.front() == '+')
        cell.remove_prefix(1);
    if (cell.empty() || cell.front() == '+' || cell.front() == ' ')
        return false;
    const auto result = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // The pointer check refuses trailing text: "1.5x" yields 1.5 but stops at the x. A number
    // outside the range of double fails through ec.
    return result.ec == std::errc() && result.ptr == cell.data() + cell.size();
}

/* Walks a text line by line, counting lines from 1. */
class LineReader
{
  public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool next(std::string_view &line)
    {
        if (at_ >= text_.size())
            return false;
        // A last line without '\n' is still returned, while a '\n' at the very end does not
        // produce an extra empty line.
        const std::size_t end = text_.find('\n', at_);
        line = text_.substr(at_, end == std::string_view::npos ? end : end - at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        ++number_;
        return true;
    }
    int number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    int number_ = 0;
};

std::string quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

// Refers to the file name without copying it, so it must not outlive that string. Columns are
// passed counting from 0 and shown counting from 1.
struct Place {
    const std::string &file;
    int line;
    std::string at(std::size_t column, const char *name = nullptr) const
    {
        std::string s =
            file + ": line " + std::to_string(line) + ", column " + std::to_string(column + 1);
        if (name != nullptr)
            s += std::string(" (") + name + ")";
        return s + ": ";
    }
};

bool parse_header(const std::vector<std::string_view> &cells, const Place &place,
                  TelemetryTable &table, std::string &error)
{
    // split_cells yields at least one cell, so the first can be read unchecked.
    if (cells[0] != "time") {
        error = place.at(0) + "the first column must be \"time\", not " + quoted(cells[0]);
        return false;
    }
    // One bit per channel, which needs channel numbers below 32; a repeated name is found without
    // searching the columns.
    std::uint32_t seen = 0;
    for (std::size_t i = 1; i < cells.size(); ++i) {
        const int channel = channel_of_name(std::string(cells[i]));
        if (channel < 0) {
            error = place.at(i) + "unknown telemetry name " + quoted(cells[i]);
            return false;
        }
        if (seen & (1u << channel)) {
            error = place.at(i) + "telemetry name " + quoted(cells[i]) + " appears twice";
            return false;
        }
        seen |= 1u << channel;
        table.columns.push_back(channel);
    }
    return true;
}

bool parse_time(std::string_view cell, const Place &place, const TelemetryTable &table,
                double &time, std::string &error)
{
    if (cell.empty()) {
        error = place.at(0, "time") + "the time is empty";
        return false;
    }
    if (!parse_double(cell, time)) {
        error = place.at(0, "time") + quoted(cell) + " is not a number";
        return false;
    }
    if (!std::isfinite(time)) {
        error = place.at(0, "time") + "the time must be a finite number, not " + quoted(cell);
        return false;
    }
    // An equal time is refused too. The first row has no predecessor and may have any finite time.
    if (!table.rows.empty() && !(time > table.rows.back().time)) {
        char previous[G17_MAX_CHARS + 1] = {};
        format_g17(previous, table.rows.back().time);
        error = place.at(0, "time") + "time " + std::string(cell) +
                " does not increase (the row before has " + previous + ")";
        return false;
    }
    return true;
}

bool parse_row(const std::vector<std::string_view> &cells, const Place &place,
               TelemetryTable &table, std::string &error)
{
    const std::size_t expected = table.columns.size() + 1;
    if (cells.size() != expected) {
        // Names the first surplus cell or the first absent one: with 4 expected, 6 cells report
        // column 5 and 2 cells report column 3.
        error = place.at(std::min(cells.size(), expected)) + "the row has " +
                std::to_string(cells.size()) + " cells, the header " + std::to_string(expected);
        return false;
    }
    TelemetryRow row;
    if (!parse_time(cells[0], place, table, row.time, error))
        return false;
    for (std::size_t i = 1; i < cells.size(); ++i) {
        // An empty cell skips the step that sets the channel's readable bit; "nan" is a value and
        // does set it.
        if (cells[i].empty())
            continue;
        const int channel = table.columns[i - 1];
        if (!parse_double(cells[i], row.value[channel])) {
            error = place.at(i, channel_name(channel)) + quoted(cells[i]) + " is not a number";
            return false;
        }
        row.readable |= 1u << channel;
    }
    table.rows.push_back(row);
    return true;
}

bool is_blank(std::string_view line)
{
    return trimmed(line).empty();
}

} // namespace

bool parse_telemetry_csv(std::string_view text, const std::string &file_name, TelemetryTable &table,
                         std::string &error)
{
    // Earlier contents must go, since parse_header appends columns and parse_time compares with
    // the last row.
    table = TelemetryTable{};
    LineReader lines(text);
    std::string_view line;
    std::vector<std::string_view> cells;
    bool have_header = false;
    while (lines.next(line)) {
        // Blank lines may stand anywhere. LineReader has already counted them, so messages still
        // name the true line.
        if (is_blank(line))
            continue;
        split_cells(line, cells);
        const Place place{file_name, lines.number()};
        const bool ok = have_header ? parse_row(cells, place, table, error)
                                    : parse_header(cells, place, table, error);
        if (!ok)
            return false;
        have_header = true;
    }
    if (!have_header) {
        error = file_name + ": line 1: the file is empty; it must begin with the header "
                            "time,NAME,NAME,...";
        return false;
    }
    return true;
}

bool load_telemetry_csv(const std::string &path, TelemetryTable &table, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the telemetry file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets failbit on text, not badbit on in, so it passes here and the parser
    // reports the absent header.
    if (in.bad()) {
        error = path + ": cannot read the telemetry file";
        return false;
    }
    return parse_telemetry_csv(text.str(), path, table, error);
}

TelemetryCsvWriter::~TelemetryCsvWriter()
{
    close();
}

bool TelemetryCsvWriter::open(const std::string &path, std::string &error)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = path + ": cannot create the telemetry file";
        return false;
    }
    std::fputs("time", file_);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        std::fputc(',', file_);
        std::fputs(channel_name(c), file_);
    }
    std::fputc('\n', file_);
    return true;
}

// Does nothing while no file is open. A failed write is only noted, and later rows are still
// tried.
void TelemetryCsvWriter::write(const TelemetryRow &row)
{
    if (file_ == nullptr)
        return;
    // Room for the time and every channel at full length with a separator each, plus the line end,
    // so the row goes out in one fwrite.
    char text[(CHANNEL_COUNT + 1) * (G17_MAX_CHARS + 1) + 2];
    char *p = format_g17(text, row.time);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        *p++ = ',';
        if (row.readable & (1u << c))
            p = format_g17(p, row.value[c]);
    }
    *p++ = '\n';
    if (std::fwrite(text, 1, static_cast<std::size_t>(p - text), file_) !=
        static_cast<std::size_t>(p - text))
        failed_ = true;
}

bool TelemetryCsvWriter::close()
{
    if (file_ == nullptr)
        return !failed_;
    // fclose writes out what is still buffered, so its failure counts as a failed write. A later
    // call, such as the destructor's, finds no file and repeats the result.
    if (std::fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
    return !failed_;
}
