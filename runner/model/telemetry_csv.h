/*
 * telemetry_csv.h - recorded telemetry in CSV form.
 *
 * Header "time,NAME,NAME,..." with telemetry names of the plug-in; each row
 * holds the values current from its time (host seconds, inclusive) to the
 * next row's time (exclusive); the last row stays current.  An empty cell,
 * or a name missing from the header, is a value that cannot be read.
 * Values are doubles with full precision, written in decimal with one sign
 * at most and an optional exponent; "nan" and "inf" (with one sign at most)
 * are values too.
 * Lines end in LF or CR LF; a UTF-8 byte-order mark before the header is
 * skipped.
 */
#ifndef TAVRI_RUN_TELEMETRY_CSV_H
#define TAVRI_RUN_TELEMETRY_CSV_H

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/output_file.h"
#include "telemetry_row.h"

namespace tavri_run
{

/* Longest line read, in bytes (a full row is about 500). */
constexpr std::size_t TELEMETRY_MAX_LINE = 65536;

/* Reads telemetry CSV one line at a time: the header, then rows.  Every
 * message has the form "FILE: line L, column C (NAME): what". */
class TelemetryCsvParser
{
  public:
    explicit TelemetryCsvParser(std::string file_name) : file_name_(std::move(file_name)) {}

    enum class Line { blank, header, row, malformed };
    /* Takes line number `number` (from 1), without its '\n' (a '\r' before
     * it and a byte-order mark before the first line are dropped).  row: the
     * row is in `row`; malformed: error says why, and the parser is as it
     * was before the line (a reader of a live stream may go on).  Checks:
     * the header's names, the number of cells, numbers, time increasing. */
    Line take(std::string_view line, std::int64_t number, TelemetryRow &row, std::string &error);

    bool have_header() const { return have_header_; }
    /* Channel of each column after "time". */
    const std::vector<int> &columns() const { return columns_; }
    const std::string &file_name() const { return file_name_; }

    /* From now on a row whose time is more than lead seconds after
     * host_time is refused (malformed): a live row that far ahead of the
     * run would hold back every later row until its time came.  Without a
     * call, no row is too late. */
    void limit_lead(double host_time, double lead)
    {
        host_time_ = host_time;
        lead_ = lead;
    }

    /* The rows taken from now on must come after time, as if a row of
     * that time had been taken (a followed file's next file goes on from
     * the last row of the one before). */
    void continue_after(double time)
    {
        have_row_ = true;
        last_time_ = time;
    }

    /* The message for an input that ended before its header. */
    std::string missing_header_error() const;
    /* The message for line `number`, longer than TELEMETRY_MAX_LINE. */
    std::string overlong_line_error(std::int64_t number) const;

  private:
    bool take_header(std::int64_t number, std::string &error);
    bool take_row(std::int64_t number, TelemetryRow &row, std::string &error);

    std::string file_name_;
    std::vector<int> columns_;
    std::vector<std::string_view> cells_;
    bool have_header_ = false;
    bool have_row_ = false;
    double last_time_ = 0.0;
    double host_time_ = 0.0;
    double lead_ = HUGE_VAL; /* s; HUGE_VAL: no bound */
};

/* A cell as a message quotes it: in double quotes, at most 40 bytes of it,
 * bytes other than printable ASCII (and '"', '\\') escaped as \r, \t or
 * \xHH; a longer cell is cut and its length given. */
std::string csv_excerpt(std::string_view cell);

/* Writes rows in the same form, every channel a column, values as %.17g,
 * unreadable values as empty cells. */
class TelemetryCsvWriter
{
  public:
    /* False with "PATH: cannot create the file: REASON" in error. */
    bool open(const std::string &path, std::string &error);
    void write(const TelemetryRow &row);
    /* Writes out and closes; false when a write or the close failed,
     * errno then holding the reason of the first failure. */
    bool close() { return file_.close(); }
    /* After a failure: the line that names it (output_failure). */
    std::string failure_line(const std::string &what) const { return file_.failure_line(what); }

  private:
    OutputFile file_;
};

} // namespace tavri_run

#endif
