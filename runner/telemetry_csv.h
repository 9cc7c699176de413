/*
 * telemetry_csv.h - recorded telemetry in CSV form.
 *
 * Header "time,NAME,NAME,..." with telemetry names of the plug-in; each row
 * holds the values current from its time (host seconds, inclusive) to the
 * next row's time (exclusive); the last row stays current.  An empty cell,
 * or a name missing from the header, is a value that cannot be read.
 * Values are doubles with full precision; "nan" and "inf" are values.
 */
#ifndef TAVRI_RUN_TELEMETRY_CSV_H
#define TAVRI_RUN_TELEMETRY_CSV_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry_row.h"

struct TelemetryTable {
    std::vector<int> columns;       /* channel of each column after "time" */
    std::vector<TelemetryRow> rows; /* in increasing time */
};

/* Reads the CSV text of the file called file_name.  Returns false, with
 * "FILE: line L, column C (NAME): what" in error, on malformed input: a
 * non-numeric cell, a row with the wrong number of cells, a time that does
 * not increase, an unknown or repeated column name, an empty file. */
bool parse_telemetry_csv(std::string_view text, const std::string &file_name, TelemetryTable &table,
                         std::string &error);

/* Reads the file at path; false with a reason when it cannot be read or is
 * malformed. */
bool load_telemetry_csv(const std::string &path, TelemetryTable &table, std::string &error);

/* Writes rows in the same form, every channel a column, values as %.17g,
 * unreadable values as empty cells. */
class TelemetryCsvWriter
{
  public:
    ~TelemetryCsvWriter();
    bool open(const std::string &path, std::string &error);
    void write(const TelemetryRow &row);
    /* Flushes and closes; false when a write failed. */
    bool close();

  private:
    std::FILE *file_ = nullptr;
    bool failed_ = false;
};

#endif
