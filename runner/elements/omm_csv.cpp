/*
 * omm_csv.cpp - orbit mean-elements messages as CSV: a header row naming
 * the fields, a record a row (RFC 4180 quoting).
 */
#include <set>
#include <string>

#include "omm_readers.h"

namespace tavri_run
{

namespace
{

/* A cell of a row: its text (quotes undone) and where it begins. */
struct Cell {
    std::string text;
    int line = 0, column = 0;
    bool quoted = false;
};

/* Rows of the text one at a time. */
class CsvRows
{
  public:
    explicit CsvRows(std::string_view text) : text_(text) {}

    /* The next row that is not blank; false at the end.  A quote left open
     * at the end of the text, or text after a closing quote, is a fault. */
    bool next(std::vector<Cell> &cells, int &row_line, TleFault &fault, bool &malformed)
    {
        malformed = false;
        for (;;) {
            if (at_ >= text_.size())
                return false;
            cells.clear();
            row_line = line_;
            bool blank = true;
            Cell cell = start_cell();
            for (;;) {
                if (at_ >= text_.size()) {
                    end_ = at_;
                    cells.push_back(trimmed(cell));
                    break;
                }
                const char c = text_[at_];
                if (c == '\n' || (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n')) {
                    end_ = at_;
                    at_ += c == '\r' ? 2 : 1;
                    cells.push_back(trimmed(cell));
                    ++line_, line_start_ = at_;
                    break;
                }
                if (c == ',') {
                    ++at_;
                    cells.push_back(trimmed(cell));
                    cell = start_cell();
                    blank = false;
                    continue;
                }
                if (c == '"' && omm_trimmed(cell.text).empty()) {
                    if (!quoted(cell, fault)) {
                        malformed = true;
                        skip_line();
                        return true;
                    }
                    blank = false;
                    continue;
                }
                if (c != ' ' && c != '\t' && c != '\r')
                    blank = false;
                cell.text += c;
                ++at_;
            }
            if (!blank)
                return true;
        }
    }

    /* Where the row read last ends (its line end, or the text's). */
    std::size_t row_end() const { return end_; }

  private:
    Cell start_cell() const { return {"", line_, static_cast<int>(at_ - line_start_) + 1, false}; }

    /* Spaces around an unquoted cell are not its text. */
    static Cell trimmed(Cell cell)
    {
        const std::size_t lead = cell.text.find_first_not_of(" \t");
        if (cell.quoted)
            return cell;
        cell.column += lead == std::string::npos ? 0 : static_cast<int>(lead);
        cell.text = std::string(omm_trimmed(cell.text));
        return cell;
    }

    /* A quoted cell from its opening quote: "" is a quote; after the
     * closing quote only spaces until the comma or the line end. */
    bool quoted(Cell &cell, TleFault &fault)
    {
        omm_line_column(text_, at_, cell.line, cell.column);
        cell.text.clear();
        cell.quoted = true;
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) {
                fault = omm_fault(cell.line, cell.column, "a quote opened here is not closed");
                return false;
            }
            const char c = text_[at_++];
            if (c == '\n')
                ++line_, line_start_ = at_;
            if (c != '"') {
                cell.text += c;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '"') {
                cell.text += '"';
                ++at_;
                continue;
            }
            while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t'))
                ++at_;
            if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' &&
                text_[at_] != '\r') {
                int line = 0, column = 0;
                omm_line_column(text_, at_, line, column);
                fault = omm_fault(line, column, "text after the closing quote of a cell");
                return false;
            }
            return true;
        }
    }

    void skip_line()
    {
        while (at_ < text_.size() && text_[at_] != '\n')
            ++at_;
        if (at_ < text_.size())
            ++at_, ++line_, line_start_ = at_;
    }

    std::string_view text_;
    std::size_t at_ = 0, line_start_ = 0, end_ = 0;
    int line_ = 1;
};

} // namespace

bool read_omm_csv(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault)
{
    records.clear();
    fault = TleFault{};
    CsvRows rows(text);
    std::vector<Cell> header, cells;
    int line = 0;
    bool malformed = false;
    if (!rows.next(header, line, fault, malformed) || malformed) {
        if (!malformed)
            fault = omm_fault(1, 1, "CSV: no header row");
        return false;
    }
    std::set<std::string> names;
    for (const Cell &name : header)
        if (name.text.empty() || !names.insert(name.text).second) {
            fault = omm_fault(name.line, name.column,
                              name.text.empty() ? "CSV header: a column without a name"
                                                : "CSV header: " + name.text + " named twice");
            return false;
        }
    TleFault row_fault;
    while (rows.next(cells, line, row_fault, malformed)) {
        OmmRecord record;
        record.index = static_cast<int>(records.size());
        record.line = line;
        if (malformed) {
            record.malformed = true;
            record.fault = row_fault;
        } else if (cells.size() != header.size()) {
            record.malformed = true;
            /* The first cell too many, or the end of a row too short. */
            int end_line = 0, end_column = 0;
            omm_line_column(text, rows.row_end(), end_line, end_column);
            const bool longer = cells.size() > header.size();
            record.fault =
                omm_fault(longer ? cells[header.size()].line : end_line,
                          longer ? cells[header.size()].column : end_column,
                          "a row of " + std::to_string(cells.size()) + " cells, the header names " +
                              std::to_string(header.size()));
        } else {
            for (std::size_t k = 0; k < cells.size(); ++k)
                /* An empty cell is a field not given. */
                if (!cells[k].text.empty() || cells[k].quoted)
                    record.fields.push_back(
                        {header[k].text, cells[k].text, cells[k].line, cells[k].column, ""});
        }
        records.push_back(std::move(record));
    }
    if (records.empty()) {
        fault = omm_fault(line, 1, "CSV: no record after the header row");
        return false;
    }
    return true;
}

} // namespace tavri_run
