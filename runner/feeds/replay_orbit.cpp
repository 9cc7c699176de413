/*
 * replay_orbit.cpp - a recording's own orbit, between its rows.
 */
#include "replay_orbit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "astro/ephemeris_interpolation.h"
#include "telemetry_csv_reader.h"

namespace tavri_run
{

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
    reader_ = std::make_unique<TelemetryCsvReader>(path);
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
        reader_->resume(mark.parser, mark.line, mark.offset);
        before_ = mark.state;
        have_before_ = true;
    }
    mark_from_ = index_->wanted_from(file_);
}

/* The next row with a whole state; false at the end (a malformed line,
 * already reported by the replay itself, is passed over).  A mark is left
 * in the index after it when one is due. */
bool ReplayOrbitFeed::read_state(TelemetryRow &row)
{
    std::string error;
    for (;;) {
        const TelemetryCsvReader::Next next = read_next_row(fd_, *reader_, row, error);
        if (next == TelemetryCsvReader::Next::end)
            return false;
        if (next != TelemetryCsvReader::Next::row ||
            (row.readable & POSVEL_CHANNELS) != POSVEL_CHANNELS)
            continue;
        if (index_ != nullptr && reader_->taken() >= mark_from_ && !reader_->input_ended()) {
            ReplayOrbitMark mark;
            mark.offset = reader_->taken();
            mark.line = reader_->lines();
            mark.parser = reader_->parser();
            mark.state = row;
            mark_from_ = index_->add(file_, mark);
        }
        return true;
    }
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
