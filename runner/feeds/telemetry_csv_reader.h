/*
 * telemetry_csv_reader.h - telemetry CSV read incrementally, as its bytes
 * come: from a recording while the frames need its rows, or from a live
 * stream while it is written.  The memory used is bounded (a buffer of
 * about 330 kB) whatever the input; a line longer than TELEMETRY_MAX_LINE
 * is reported once and skipped.
 */
#ifndef TAVRI_RUN_TELEMETRY_CSV_READER_H
#define TAVRI_RUN_TELEMETRY_CSV_READER_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/telemetry_csv.h"

namespace tavri_run
{

class TelemetryCsvReader
{
  public:
    /* name: the input as messages name it (a path, or "standard input"). */
    explicit TelemetryCsvReader(std::string name);

    enum class Next {
        row,       /* a row, in `row` */
        malformed, /* a malformed line, error says why; reading may go on */
        more,      /* no whole line left in what came: add bytes */
        end        /* the input ended and every line was read */
    };
    /* The next row of what has come so far (blank lines and the header are
     * taken on the way). */
    Next next(TelemetryRow &row, std::string &error);

    /* Where the next bytes go: put at most room().size() of them at
     * room().data(), then call added(n).  At least 64 kB. */
    std::span<char> room();
    void added(std::size_t n)
    {
        end_ += n;
        added_ += n;
    }
    /* No bytes will come any more: a last line without '\n' is taken. */
    void end_input() { input_ended_ = true; }
    bool input_ended() const { return input_ended_; }

    /* Bytes of the input handed in so far, and the offset in the input of
     * the first byte not taken (the start of the next line). */
    std::uint64_t bytes_added() const { return added_; }
    std::uint64_t taken() const { return dropped_ + begin_; }
    /* Reads on as if lines lines had been taken, leaving the parser as
     * parser was then, with the input's bytes from offset (taken() then)
     * handed in next.  Nothing handed in before is kept. */
    void resume(const TelemetryCsvParser &parser, std::int64_t lines, std::uint64_t offset);

    /* Rows more than lead seconds after host_time are malformed from now
     * on (TelemetryCsvParser::limit_lead). */
    void limit_lead(double host_time, double lead) { parser_.limit_lead(host_time, lead); }

    /* Rows must come after time (TelemetryCsvParser::continue_after). */
    void continue_after(double time) { parser_.continue_after(time); }

    bool have_header() const { return parser_.have_header(); }
    const TelemetryCsvParser &parser() const { return parser_; }
    /* Lines taken so far, blank ones and malformed ones included. */
    std::int64_t lines() const { return line_; }

  private:
    Next take_line(std::string_view line, TelemetryRow &row, std::string &error);

    TelemetryCsvParser parser_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;     /* first byte not taken */
    std::size_t scanned_ = 0;   /* bytes before this hold no '\n' after begin_ */
    std::size_t end_ = 0;       /* end of the bytes that came */
    std::uint64_t dropped_ = 0; /* bytes of the input before buffer_[0] */
    std::uint64_t added_ = 0;
    std::int64_t line_ = 0;
    bool input_ended_ = false;
    bool skipping_ = false; /* inside a line too long to hold, already reported */
};

/* Reads the next row from the file descriptor fd into reader, waiting for
 * bytes as read(2) does.  Gives the reader's answer (never more); a failed
 * read gives malformed with "NAME: cannot read: REASON" and, as at the
 * end of the input, end from then on. */
TelemetryCsvReader::Next read_next_row(int fd, TelemetryCsvReader &reader, TelemetryRow &row,
                                       std::string &error);

/* Opens the telemetry input at path for reading; regular: only a regular
 * file will do (a recording that is read twice).  Returns the descriptor,
 * or -1 with error saying why: "PATH: cannot open: REASON", "PATH is a
 * directory, not a telemetry file", "PATH is not a regular file ...". */
int open_telemetry_input(const std::string &path, bool regular, std::string &error);

/* Malformed lines met while a run goes on: each reported (the first
 * hundred) on the standard error the runner had when this was made, and
 * counted. */
class MalformedLineReport
{
  public:
    MalformedLineReport();
    ~MalformedLineReport();
    MalformedLineReport(const MalformedLineReport &) = delete;
    MalformedLineReport &operator=(const MalformedLineReport &) = delete;
    /* Reports "tavri-run: MESSAGE; the line is skipped". */
    void report(const std::string &message);
    /* Reports "tavri-run: MESSAGE" (a problem of the input that is not a
     * line), not counted. */
    void note(const std::string &message);
    std::int64_t count() const { return count_; }

  private:
    std::FILE *stream_ = nullptr;
    bool own_ = false;
    std::int64_t count_ = 0;
};

/* Recorded telemetry held whole (small recordings, tests). */
struct TelemetryTable {
    std::vector<int> columns;       /* channel of each column after "time" */
    std::vector<TelemetryRow> rows; /* in increasing time */
};

/* Reads a whole CSV text named file_name, handing it to the reader at most
 * piece bytes at a time (as a pipe may deliver it; default: as much as the
 * reader takes).  False with the parser's message on the first malformed
 * line, or an empty text. */
bool parse_telemetry_csv(std::string_view text, const std::string &file_name, TelemetryTable &table,
                         std::string &error, std::size_t piece = SIZE_MAX);

} // namespace tavri_run

#endif
