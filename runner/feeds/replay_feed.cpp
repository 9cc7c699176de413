/*
 * replay_feed.cpp - recorded telemetry, replayed.
 */
#include "replay_feed.h"
#include "replay_orbit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace tavri_run
{

// Replays recorded telemetry by reading one open file twice. open goes through all the rows first,
// so that a malformed line is refused before the run, and notes the row count, size and
// modification time; it then rewinds for a second reader. During the run advance hands out rows by
// time while read_ahead holds one more in next_. When the file no longer matches what was checked,
// end_changed stops the replay and records the line for input_events. The descriptor stays open
// until destruction.
ReplayFeed::~ReplayFeed()
{
    if (fd_ >= 0)
        close(fd_);
}

bool ReplayFeed::open(const std::string &path, std::string &error)
{
    fd_ = open_telemetry_input(path, true, error);
    if (fd_ < 0)
        return false;
    TelemetryCsvReader check(path);
    TelemetryRow row;
    for (;;) {
        const TelemetryCsvReader::Next n = read_next_row(fd_, check, row, error);
        if (n == TelemetryCsvReader::Next::malformed)
            return false;
        if (n == TelemetryCsvReader::Next::end)
            break;
        // The count before the increment picks out the first row; last_time_ and last_row_line_
        // are overwritten by each row and end up describing the final one.
        if (rows_++ == 0)
            first_time_ = row.time;
        last_time_ = row.time;
        last_row_line_ = check.lines();
    }
    // Asked after the loop, when the whole input has been seen. A file with a header and no rows
    // passes, and advance then returns null throughout.
    if (!check.have_header()) {
        error = check.parser().missing_header_error();
        return false;
    }
    has_states_ = has_state_columns(check.parser().columns());
    // The checking pass left the shared file offset at the end, so without the rewind the second
    // reader would find no data.
    if (lseek(fd_, 0, SEEK_SET) != 0) {
        error = path + ": cannot read it again from the start: " + std::strerror(errno);
        return false;
    }
    struct stat info {
    };
    if (fstat(fd_, &info) != 0) {
        error = path + ": cannot look at the file: " + std::strerror(errno);
        return false;
    }
    checked_size_ = info.st_size;
    checked_mtime_ = info.st_mtim;
    // A fresh reader, because the first one has used up its input and its line count.
    reader_ = std::make_unique<TelemetryCsvReader>(path);
    // Fills next_ so that the first advance has a row to compare with its time.
    read_ahead();
    return true;
}

// Looks at the open descriptor, not the path, so another file put under the same name does not
// count as a change.
bool ReplayFeed::unchanged() const
{
    struct stat info {
    };
    return fstat(fd_, &info) == 0 && info.st_size == checked_size_ &&
           info.st_mtim.tv_sec == checked_mtime_.tv_sec &&
           info.st_mtim.tv_nsec == checked_mtime_.tv_nsec;
}

/* The replay ends after line `last`: the file is no longer the one
 * checked. */
void ReplayFeed::end_changed(std::int64_t last, const std::string &how)
{
    have_next_ = false;
    changed_after_line_ = last;
    report_.note(reader_->parser().file_name() + " changed during the replay (" + how +
                 "); the replay ended after line " + std::to_string(last));
}

/* The next row into next_.  Before each read of the file its size and
 * modification time are compared with the checked file's; a line that is
 * malformed now, or an end before the rows checked, tell a change too. */
void ReplayFeed::read_ahead()
{
    std::string error;
    for (;;) {
        const TelemetryCsvReader::Next n = reader_->next(next_, error);
        if (n == TelemetryCsvReader::Next::row) {
            have_next_ = true;
            ++rows_read_;
            return;
        }
        if (n == TelemetryCsvReader::Next::malformed)
            return end_changed(reader_->lines() - 1, "line " + std::to_string(reader_->lines()) +
                                                         " no longer reads: " + error);
        if (n == TelemetryCsvReader::Next::end) {
            have_next_ = false;
            // Reaching the end with all the checked rows read is the normal finish and leaves no
            // note.
            if (rows_read_ < rows_)
                end_changed(reader_->lines(), "it ends after " + std::to_string(rows_read_) +
                                                  " of the " + std::to_string(rows_) +
                                                  " rows checked");
            return;
        }
        if (!unchanged())
            return end_changed(reader_->lines(), "its size or modification time is not the "
                                                 "checked file's");
        const std::span<char> room = reader_->room();
        const ssize_t got = read(fd_, room.data(), room.size());
        // Zero bytes is the end of the file, and the reader must be told so that next can finish.
        // An interrupted read falls through and is tried again on the next turn.
        if (got > 0)
            reader_->added(static_cast<std::size_t>(got));
        else if (got == 0)
            reader_->end_input();
        else if (errno != EINTR)
            return end_changed(reader_->lines(),
                               std::string("it cannot be read: ") + std::strerror(errno));
    }
}

const TelemetryRow *ReplayFeed::advance(double t)
{
    if (!have_next_ || next_.time > t)
        return nullptr;
    // The copy comes first because read_ahead overwrites next_. With rows at 1, 2 and 3 s and t =
    // 2.5, row 2 is returned and row 3 waits. The pointer is to current_, whose contents the next
    // advance that finds a row replaces.
    do {
        current_ = next_;
        read_ahead();
    } while (have_next_ && next_.time <= t);
    return &current_;
}

InputEvents ReplayFeed::input_events() const
{
    InputEvents e;
    e.changed_after_line = changed_after_line_;
    return e;
}

} // namespace tavri_run
