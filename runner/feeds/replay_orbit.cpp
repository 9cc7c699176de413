/*
 * replay_orbit.cpp - a recording's own orbit, between its rows.
 */
#include "replay_orbit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "astro/ephemeris_interpolation.h"
#include "telemetry_csv_reader.h"

namespace tavri_run
{

namespace
{

/* Bytes asked of read(2) at a time, at least. */
constexpr std::size_t CHUNK = 256 * 1024;

} // namespace

void ReplayOrbitIndex::hold(const ReplayOrbitFile &file)
{
    if (file == file_)
        return;
    file_ = file;
    marks_.clear();
}

bool ReplayOrbitIndex::find(const ReplayOrbitFile &file, double t, ReplayOrbitMark &mark)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    hold(file);
    /* The states of the marks grow in time as their offsets do. */
    const auto after = std::partition_point(
        marks_.begin(), marks_.end(), [t](const ReplayOrbitMark &m) { return m.state.time < t; });
    if (after == marks_.begin())
        return false;
    mark = *(after - 1);
    return true;
}

std::uint64_t ReplayOrbitIndex::wanted_from(const ReplayOrbitFile &file)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    hold(file);
    return marks_.empty() ? spacing_ : marks_.back().offset + spacing_;
}

std::uint64_t ReplayOrbitIndex::add(const ReplayOrbitFile &file, const ReplayOrbitMark &mark)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    hold(file);
    if (mark.offset >= (marks_.empty() ? spacing_ : marks_.back().offset + spacing_))
        marks_.push_back(mark);
    return marks_.empty() ? spacing_ : marks_.back().offset + spacing_;
}

std::size_t ReplayOrbitIndex::size() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return marks_.size();
}

ReplayOrbitFeed::~ReplayOrbitFeed()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ReplayOrbitFeed::open(const std::string &path, std::string &error,
                           std::shared_ptr<ReplayOrbitIndex> index)
{
    fd_ = open_telemetry_input(path, true, error);
    if (fd_ < 0)
        return false;
    struct stat st = {};
    if (::fstat(fd_, &st) == 0) {
        file_ = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        index_ = std::move(index);
    }
    parser_ = std::make_unique<TelemetryCsvParser>(path);
    buffer_.resize(TELEMETRY_MAX_LINE + CHUNK);
    return true;
}

/* The first time asked: the recording is read on from the last mark whose
 * state is before t, as it would have been read from its start (the
 * parser as it was there, the state before held). */
void ReplayOrbitFeed::start_before(double t)
{
    started_ = true;
    if (index_ == nullptr)
        return;
    ReplayOrbitMark mark;
    if (index_->find(file_, t, mark) &&
        ::lseek(fd_, static_cast<off_t>(mark.offset), SEEK_SET) >= 0) {
        *parser_ = mark.parser;
        line_ = mark.line;
        buffer_offset_ = mark.offset;
        before_ = mark.state;
        have_before_ = true;
    }
    mark_from_ = index_->wanted_from(file_);
}

/* The next line without its '\n', taken as TelemetryCsvReader takes them:
 * a line longer than TELEMETRY_MAX_LINE is passed over, a last line
 * without '\n' is taken; a failed read ends the recording. */
bool ReplayOrbitFeed::next_line(std::string_view &line)
{
    for (;;) {
        const char *data = buffer_.data();
        const void *newline = std::memchr(data + begin_, '\n', end_ - begin_);
        if (newline != nullptr) {
            const auto at = static_cast<std::size_t>(static_cast<const char *>(newline) - data);
            line = std::string_view(data + begin_, at - begin_);
            begin_ = at + 1;
            ++line_;
            if (skipping_) {
                skipping_ = false;
                continue;
            }
            if (line.size() > TELEMETRY_MAX_LINE)
                continue;
            return true;
        }
        if (skipping_ || end_ - begin_ > TELEMETRY_MAX_LINE) {
            skipping_ = true;
            buffer_offset_ += end_;
            begin_ = end_ = 0;
        }
        if (input_ended_) {
            if (skipping_) {
                skipping_ = false;
                ++line_;
            }
            if (begin_ == end_)
                return false;
            line = std::string_view(data + begin_, end_ - begin_);
            begin_ = end_;
            ++line_;
            return true;
        }
        if (begin_ > 0) {
            std::memmove(buffer_.data(), data + begin_, end_ - begin_);
            buffer_offset_ += begin_;
            end_ -= begin_;
            begin_ = 0;
        }
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            bytes_read_ += static_cast<std::uint64_t>(got);
        } else if (got == 0 || errno != EINTR) {
            input_ended_ = true;
        }
    }
}

/* The next row with a whole state; false at the end (a malformed line,
 * already reported by the replay itself, is passed over).  A mark is left
 * in the index after it when one is due. */
bool ReplayOrbitFeed::read_state(TelemetryRow &row)
{
    std::string error;
    std::string_view line;
    while (!ended_) {
        if (!next_line(line)) {
            ended_ = true;
            break;
        }
        if (parser_->take(line, line_, row, error) != TelemetryCsvParser::Line::row ||
            (row.readable & POSVEL_CHANNELS) != POSVEL_CHANNELS)
            continue;
        if (index_ != nullptr && buffer_offset_ + begin_ >= mark_from_ && !input_ended_) {
            ReplayOrbitMark mark;
            mark.offset = buffer_offset_ + begin_;
            mark.line = line_;
            mark.parser = *parser_;
            mark.state = row;
            mark_from_ = index_->add(file_, mark);
        }
        return true;
    }
    return false;
}

const TelemetryRow *ReplayOrbitFeed::advance(double t)
{
    if (!started_)
        start_before(t);
    if (!have_after_)
        have_after_ = read_state(after_);
    while (have_after_ && after_.time < t) {
        before_ = after_;
        have_before_ = true;
        have_after_ = read_state(after_);
    }
    return nullptr;
}

/*
 * Given: t, host seconds, with advance(t) called.  Returned: state, the
 * J2000 position (m) and velocity (m/s) of the Hermite polynomial through
 * the two rows about t (a row's own state at its time); false before the
 * first row, after the last or across a gap longer than
 * REPLAY_ORBIT_LONGEST_GAP_S.
 * Reference: Burden and Faires, Numerical Analysis, section 3.4.
 */
bool ReplayOrbitFeed::truth_at(double t, TrueState &state) const
{
    if (!have_after_ || after_.time < t)
        return false;
    if (after_.time == t || !have_before_ || before_.time > t) {
        if (after_.time != t)
            return false;
        for (int k = 0; k < 3; ++k) {
            state.position[k] = after_.value[Channel::pos_x + k];
            state.velocity[k] = after_.value[Channel::vel_x + k];
        }
        return true;
    }
    if (after_.time - before_.time > REPLAY_ORBIT_LONGEST_GAP_S)
        return false;
    const double times[2] = {before_.time, after_.time};
    double p[2][3], v[2][3];
    for (int k = 0; k < 3; ++k) {
        p[0][k] = before_.value[Channel::pos_x + k];
        p[1][k] = after_.value[Channel::pos_x + k];
        v[0][k] = before_.value[Channel::vel_x + k];
        v[1][k] = after_.value[Channel::vel_x + k];
    }
    hermite_interpolate(2, times, p, v, t, state.position, state.velocity);
    return true;
}

bool has_state_columns(const std::vector<int> &columns)
{
    std::uint32_t held = 0;
    for (int c : columns)
        if (c >= 0 && c < CHANNEL_COUNT)
            held |= 1u << c;
    return (held & POSVEL_CHANNELS) == POSVEL_CHANNELS;
}

} // namespace tavri_run
