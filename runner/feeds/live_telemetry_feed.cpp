/*
 * live_telemetry_feed.cpp - a reading thread, a bounded queue of rows, and
 * the frame loop's side that takes what has arrived.
 */
#include "live_telemetry_feed.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/start_thread.h"

namespace tavri_run
{

LiveTelemetryFeed::~LiveTelemetryFeed()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (wake_[1] >= 0) {
        const char stop = 's';
        while (write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
        }
    }
    if (thread_.joinable())
        thread_.join();
    for (int fd : {fd_, next_fd_, wake_[0], wake_[1]})
        if (fd >= 0)
            close(fd);
}

bool LiveTelemetryFeed::start(int fd, const std::string &name, const Settings &settings,
                              std::string &error)
{
    fd_ = fd;
    settings_ = settings;
    if (settings_.queue_rows == 0)
        settings_.queue_rows = 1;
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for reading " + name + ": " + std::strerror(errno);
        return false;
    }
    reader_ = std::make_unique<TelemetryCsvReader>(name);
    if (settings_.follow && settings_.follow_name) {
        followed_ = std::make_unique<FollowedFile>(name);
        followed_->watch(fd_);
    }
    ring_.resize(settings_.queue_rows);
    /* Up to the header on this thread: a wrong header ends the run before
     * any frame. */
    TelemetryRow row;
    for (;;) {
        const TelemetryCsvReader::Next n = next_line(row, error);
        if (n == TelemetryCsvReader::Next::row) {
            ring_[0] = row;
            count_ = 1;
            break;
        }
        if (n == TelemetryCsvReader::Next::malformed) {
            if (!reader_->have_header())
                return false;
            report_.report(error);
            ++skipped_;
            continue;
        }
        if (n == TelemetryCsvReader::Next::end) {
            if (!reader_->have_header()) {
                error = reader_->parser().missing_header_error();
                return false;
            }
            input_ended_ = true;
            break;
        }
        if (reader_->have_header())
            break;
        if (!wait_for_bytes()) {
            error = name + ": stopped before the header came";
            return false;
        }
    }
    header_arrival_ = std::chrono::steady_clock::now();
    lines_read_ = lines_before_ + reader_->lines();
    std::string why;
    if (!input_ended_ && !start_thread(
                             thread_, [this] { read_input(); }, "reads the live telemetry", why)) {
        error = name + ": " + why;
        return false;
    }
    return true;
}

/* The reader's next answer, with the lead bound of this moment's host
 * time; at the end of a followed file that was replaced, the new file's
 * lines from its start. */
TelemetryCsvReader::Next LiveTelemetryFeed::next_line(TelemetryRow &row, std::string &error)
{
    for (;;) {
        reader_->limit_lead(host_time_.load(), settings_.lead);
        const TelemetryCsvReader::Next n = reader_->next(row, error);
        if (n == TelemetryCsvReader::Next::row) {
            last_time_ = row.time;
            have_row_ = true;
        }
        if (n != TelemetryCsvReader::Next::end || !restart_)
            return n;
        restart_ = false;
        if (next_fd_ >= 0) {
            close(fd_);
            fd_ = next_fd_;
            next_fd_ = -1;
            followed_->watch(fd_);
        }
        read_from_start();
    }
}

/* The followed file at fd_ is read from its start, header first, by a new
 * reader: the lines read so far are kept in the count, and its rows must
 * come after the last row read (the one rule for a truncated file and a
 * new one at the name alike). */
void LiveTelemetryFeed::read_from_start()
{
    lines_before_ += reader_->lines();
    offset_ = 0;
    reader_ = std::make_unique<TelemetryCsvReader>(followed_->path());
    if (have_row_)
        reader_->continue_after(last_time_);
}

/* The reading thread: rows into the queue until the input ends or the
 * feed stops. */
void LiveTelemetryFeed::read_input()
{
    TelemetryRow row;
    std::string error;
    for (;;) {
        const TelemetryCsvReader::Next n = next_line(row, error);
        if (n == TelemetryCsvReader::Next::row) {
            if (!queue_row(row))
                return;
            continue;
        }
        if (n == TelemetryCsvReader::Next::malformed)
            report_.report(error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_read_ = lines_before_ + reader_->lines();
            if (n == TelemetryCsvReader::Next::malformed)
                ++skipped_;
            if (n == TelemetryCsvReader::Next::end)
                input_ended_ = true;
        }
        if (n == TelemetryCsvReader::Next::end)
            return;
        if (n == TelemetryCsvReader::Next::more && !wait_for_bytes())
            return;
    }
}

void LiveTelemetryFeed::count_event(FollowedFile::Event event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    switch (event) {
    case FollowedFile::Event::truncated:
        ++events_.truncated;
        break;
    case FollowedFile::Event::replaced:
        ++events_.replaced;
        break;
    case FollowedFile::Event::deleted:
        ++events_.deleted;
        break;
    case FollowedFile::Event::recreated:
        ++events_.recreated;
        break;
    case FollowedFile::Event::none:
        break;
    }
}

/* At the end of a followed file: what became of its name.  A truncated
 * file is read again from its start: a file cut short is being written
 * anew (by `: > FILE` or copy-and-truncate rotation), and all it holds
 * was written after the cut.  A new file at the name is read from its
 * start once the old one is read to its end; one that is not a regular
 * file is reported and never read, one that cannot be opened is tried
 * again at every look.  True when the reader is to go on (the old reader
 * told to end, or the file read from its start). */
bool LiveTelemetryFeed::look_at_followed_name()
{
    /* Each look counted once it is done (name_looks). */
    const bool go_on = look_at_name_once();
    ++looks_;
    return go_on;
}

bool LiveTelemetryFeed::look_at_name_once()
{
    std::int64_t size = 0;
    const FollowedFile::Event event = followed_->look(fd_, offset_, size);
    if (event == FollowedFile::Event::none)
        return retry_ && followed_->passed_at_name() && take_new_file(FollowedFile::Event::none);
    retry_ = false;
    const std::string &path = followed_->path();
    if (event == FollowedFile::Event::deleted) {
        count_event(event);
        report_.note(path + " was deleted; waiting for a file of that name");
        return false;
    }
    if (event == FollowedFile::Event::truncated) {
        count_event(event);
        report_.note(path + " was truncated (now " + std::to_string(size) + " bytes, " +
                     std::to_string(offset_) +
                     " had been read); reading it again from its start, header first: a file "
                     "cut short is being written anew");
        if (lseek(fd_, 0, SEEK_SET) != 0) {
            report_.note(path + ": cannot read it again from its start: " + std::strerror(errno));
            return false;
        }
        read_from_start();
        return true;
    }
    return take_new_file(event);
}

/* A new file at the followed name (event: replaced or recreated, counted
 * here; none: the one that could not be opened at an earlier look, tried
 * again).  True when it is to be read once the old one is read to its
 * end; false too when what was opened is the file read all along. */
bool LiveTelemetryFeed::take_new_file(FollowedFile::Event event)
{
    const std::string &path = followed_->path();
    int fd = -1;
    std::string error;
    const FollowedOpening opening = open_followed_file(path, fd, error);
    if (opening == FollowedOpening::opened && followed_->is_followed(fd)) {
        /* The name was given back to the file read all along after the
         * look and before the opening: no new file, no event. */
        close(fd);
        return false;
    }
    count_event(event);
    if (opening != FollowedOpening::opened) {
        /* Told once; one that could not be opened is tried again quietly. */
        if (!retry_)
            report_.note(error + "; waiting for another file of that name" +
                         (opening == FollowedOpening::failed ? ", or for this one to open" : ""));
        retry_ = opening == FollowedOpening::failed;
        followed_->pass_over();
        return false;
    }
    if (event == FollowedFile::Event::replaced)
        report_.note(path + " was replaced by a new file; reading the new file from its start, "
                            "header first");
    else if (event == FollowedFile::Event::recreated)
        report_.note(path + " is there again; reading the new file from its start, header first");
    else
        report_.note(path + " has become accessible; reading it from its start, header first");
    retry_ = false;
    next_fd_ = fd;
    restart_ = true;
    reader_->end_input();
    return true;
}

/* Waits for the input and adds what came to the reader (or tells it the
 * input ended).  False when the feed is stopping. */
bool LiveTelemetryFeed::wait_for_bytes()
{
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            report_.note(reader_->parser().file_name() +
                         ": cannot wait for input: " + std::strerror(errno));
            reader_->end_input();
            return true;
        }
        if (fds[1].revents != 0)
            return false;
        const std::span<char> room = reader_->room();
        const ssize_t got = read(fd_, room.data(), room.size());
        if (got > 0) {
            reader_->added(static_cast<std::size_t>(got));
            offset_ += got;
            return true;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0) {
            report_.note(reader_->parser().file_name() + ": cannot read: " + std::strerror(errno));
        } else if (settings_.follow) {
            if (followed_ != nullptr && look_at_followed_name())
                return true;
            pollfd wake = {wake_[0], POLLIN, 0};
            if (poll(&wake, 1, static_cast<int>(settings_.follow_interval.count())) > 0)
                return false;
            continue;
        }
        reader_->end_input();
        return true;
    }
}

/* Puts a row into the queue, waiting while it is full.  False when the
 * feed is stopping. */
bool LiveTelemetryFeed::queue_row(const TelemetryRow &row)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return count_ < ring_.size() || stopping_; });
    if (stopping_)
        return false;
    ring_[(head_ + count_) % ring_.size()] = row;
    ++count_;
    lines_read_ = lines_before_ + reader_->lines();
    return true;
}

const TelemetryRow *LiveTelemetryFeed::advance(double t)
{
    host_time_.store(t);
    bool took = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (count_ > 0 && ring_[head_].time <= t) {
            current_ = ring_[head_];
            head_ = (head_ + 1) % ring_.size();
            --count_;
            took = true;
        }
    }
    if (!took)
        return nullptr;
    changed_.notify_all();
    return &current_;
}

bool LiveTelemetryFeed::ended() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return input_ended_ && count_ == 0;
}

std::int64_t LiveTelemetryFeed::skipped_lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return skipped_;
}

InputEvents LiveTelemetryFeed::input_events() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

std::int64_t LiveTelemetryFeed::lines_read() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_read_;
}

std::string live_input_name(const std::string &path)
{
    return path == "-" ? "standard input" : path;
}

bool start_live_telemetry(LiveTelemetryFeed &feed, const std::string &path,
                          const LiveTelemetryFeed::Settings &settings, std::string &error)
{
    int fd = -1;
    if (path == "-" && settings.follow) {
        error = "--follow follows a file by its name: standard input has none, and its end "
                "is the end of the run; read it without --follow (--telemetry -)";
        return false;
    }
    if (path == "-") {
        /* A copy, so that descriptor 0 stays taken when the feed closes it. */
        fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            error = "cannot read standard input: " + std::string(std::strerror(errno));
            return false;
        }
    } else if (settings.follow) {
        /* Only a regular file can be followed by its name. */
        struct stat info {
        };
        if (open_followed_file(path, fd, error) == FollowedOpening::not_a_file &&
            stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            error += ": --follow follows a file by its name; read a stream live with "
                     "--telemetry - < " +
                     path;
        if (fd < 0)
            return false;
    } else {
        fd = open_telemetry_input(path, false, error);
        if (fd < 0)
            return false;
    }
    LiveTelemetryFeed::Settings given = settings;
    given.follow_name = given.follow_name && path != "-";
    return feed.start(fd, live_input_name(path), given, error);
}

} // namespace tavri_run
