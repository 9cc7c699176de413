/*
 * telemetry_csv_reader.cpp - lines of telemetry CSV out of a bounded
 * buffer.
 */
#include "telemetry_csv_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/file_kind.h"

namespace tavri_run
{

namespace
{
/* Bytes asked of read(2) at a time, at least. */
constexpr std::size_t CHUNK = 256 * 1024;
/* Malformed lines reported one by one; later ones are only counted. */
constexpr std::int64_t REPORTED_LINES = 100;

} // namespace

// Room for one longest line plus a CHUNK: when next() asks for more, at most TELEMETRY_MAX_LINE
// bytes are still pending, so room() can then offer at least CHUNK bytes.
TelemetryCsvReader::TelemetryCsvReader(std::string name)
    : parser_(std::move(name)), buffer_(TELEMETRY_MAX_LINE + CHUNK)
{
}

// Slides the untaken bytes to the front of the buffer. With begin_ 100 and end_ 150, 50 bytes move
// and dropped_ grows by 100, so taken() stays the same. A span given earlier no longer marks the
// right place.
std::span<char> TelemetryCsvReader::room()
{
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        dropped_ += begin_;
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
    }
    return {buffer_.data() + end_, buffer_.size() - end_};
}

// Only the reader's state moves: the caller must place its input at offset itself. added_ is kept,
// so bytes_added() still counts just the bytes really handed in.
void TelemetryCsvReader::resume(const TelemetryCsvParser &parser, std::int64_t lines,
                                std::uint64_t offset)
{
    parser_ = parser;
    line_ = lines;
    dropped_ = offset;
    begin_ = scanned_ = end_ = 0;
    input_ended_ = skipping_ = false;
}

// For a blank line or the header, more means "go on to the next line" here; next() loops on it and
// does not pass it to its caller.
TelemetryCsvReader::Next TelemetryCsvReader::take_line(std::string_view line, TelemetryRow &row,
                                                       std::string &error)
{
    ++line_;
    switch (parser_.take(line, line_, row, error)) {
    case TelemetryCsvParser::Line::row:
        return Next::row;
    case TelemetryCsvParser::Line::malformed:
        return Next::malformed;
    default:
        return Next::more;
    }
}

TelemetryCsvReader::Next TelemetryCsvReader::next(TelemetryRow &row, std::string &error)
{
    for (;;) {
        const char *data = buffer_.data();
        // Starts at scanned_, so the beginning of a line that comes in several pieces is not
        // searched again.
        const void *newline = std::memchr(data + scanned_, '\n', end_ - scanned_);
        if (newline != nullptr) {
            const auto at = static_cast<std::size_t>(static_cast<const char *>(newline) - data);
            const std::string_view line(data + begin_, at - begin_);
            // The line is taken before it is parsed, so a malformed one is not met again and
            // taken() is already at the next line on return.
            begin_ = scanned_ = at + 1;
            // This is the tail of an overlong line already reported; it is only counted here.
            if (skipping_) {
                skipping_ = false;
                ++line_;
                continue;
            }
            if (line.size() > TELEMETRY_MAX_LINE) {
                error = parser_.overlong_line_error(++line_);
                return Next::malformed;
            }
            const Next n = take_line(line, row, error);
            if (n != Next::more)
                return n;
            continue;
        }
        scanned_ = end_;
        if (skipping_) {
            dropped_ += end_;
            begin_ = scanned_ = end_ = 0;
        } else if (end_ - begin_ > TELEMETRY_MAX_LINE) {
            skipping_ = true;
            dropped_ += end_;
            begin_ = scanned_ = end_ = 0;
            error = parser_.overlong_line_error(line_ + 1);
            return Next::malformed;
        }
        if (!input_ended_)
            return Next::more;
        if (skipping_) {
            skipping_ = false;
            ++line_;
        }
        // Nothing changes here, so further calls give end again.
        if (begin_ == end_)
            return Next::end;
        const std::string_view last(data + begin_, end_ - begin_);
        begin_ = scanned_ = end_;
        const Next n = take_line(last, row, error);
        if (n != Next::more)
            return n;
    }
}

TelemetryCsvReader::Next read_next_row(int fd, TelemetryCsvReader &reader, TelemetryRow &row,
                                       std::string &error)
{
    for (;;) {
        const TelemetryCsvReader::Next n = reader.next(row, error);
        if (n != TelemetryCsvReader::Next::more)
            return n;
        // Asked for only after more, when the room cannot be empty; a read of zero bytes would
        // pass for the end of the input.
        const std::span<char> room = reader.room();
        const ssize_t got = read(fd, room.data(), room.size());
        if (got > 0) {
            reader.added(static_cast<std::size_t>(got));
        } else if (got == 0) {
            // The loop goes round once more, so a last line without a newline is still given.
            reader.end_input();
        } else if (errno != EINTR) {
            error = reader.parser().file_name() + ": cannot read: " + std::strerror(errno);
            // Without this, a caller that reads on past malformed lines, as
            // ReplayOrbitFeed::read_state does, could repeat the failing read forever.
            reader.end_input();
            return TelemetryCsvReader::Next::malformed;
        }
    }
}

bool parse_telemetry_csv(std::string_view text, const std::string &file_name, TelemetryTable &table,
                         std::string &error, std::size_t piece)
{
    table = TelemetryTable{};
    TelemetryCsvReader reader(file_name);
    TelemetryRow row;
    for (;;) {
        switch (reader.next(row, error)) {
        case TelemetryCsvReader::Next::row:
            table.rows.push_back(row);
            break;
        case TelemetryCsvReader::Next::malformed:
            return false;
        case TelemetryCsvReader::Next::more: {
            const std::span<char> room = reader.room();
            // With 10 bytes and a piece of 4 the reader gets 4, 4 and 2; the next n is 0, which
            // ends the input.
            const std::size_t n = std::min({room.size(), text.size(), piece});
            std::memcpy(room.data(), text.data(), n);
            reader.added(n);
            text.remove_prefix(n);
            if (n == 0)
                reader.end_input();
            break;
        }
        case TelemetryCsvReader::Next::end:
            // Reached by an empty text or one of blank lines only, which the parser does not call
            // malformed.
            if (!reader.have_header()) {
                error = reader.parser().missing_header_error();
                return false;
            }
            table.columns = reader.parser().columns();
            return true;
        }
    }
}

int open_telemetry_input(const std::string &path, bool regular, std::string &error)
{
    struct stat info {
    };
    // Checked before opening, because opening a FIFO to read would wait for a writer. A failed
    // stat is left to open() to report.
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = path + " is a directory, not a telemetry file";
            return -1;
        }
        if (regular && !S_ISREG(info.st_mode)) {
            error = path + " is " + file_kind(info.st_mode) +
                    ", not a regular file: a recording is read twice (checked, then "
                    "replayed); read a stream live with --telemetry - < " +
                    path;
            return -1;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return -1;
    }
    return fd;
}

MalformedLineReport::MalformedLineReport()
{
    // A duplicate keeps the reports on this output if descriptor 2 is redirected later, and can be
    // closed without closing stderr. If it cannot be made, lines are still counted but not shown.
    const int fd = dup(STDERR_FILENO);
    if (fd >= 0) {
        stream_ = fdopen(fd, "w");
        if (stream_ == nullptr)
            close(fd);
        own_ = stream_ != nullptr;
    }
}

MalformedLineReport::~MalformedLineReport()
{
    if (own_)
        std::fclose(stream_);
}

void MalformedLineReport::report(const std::string &message)
{
    ++count_;
    // Messages 1 to 100 are shown, the 101st gives the closing notice, and later ones only raise
    // count_.
    if (stream_ == nullptr || count_ > REPORTED_LINES + 1)
        return;
    if (count_ > REPORTED_LINES)
        std::fprintf(stream_, "tavri-run: more malformed lines: counted, not shown\n");
    else
        std::fprintf(stream_, "tavri-run: %s; the line is skipped\n", message.c_str());
    // A stream from fdopen on a file or pipe is fully buffered, so a message would otherwise
    // appear late.
    std::fflush(stream_);
}

void MalformedLineReport::note(const std::string &message)
{
    if (stream_ == nullptr)
        return;
    std::fprintf(stream_, "tavri-run: %s\n", message.c_str());
    std::fflush(stream_);
}

} // namespace tavri_run
