/*
 * view_log_ring.cpp - the viewer's ring of host-log entries.
 */
#include "view_log_ring.h"

#include <algorithm>
#include <cstring>

namespace tavri_run
{

namespace
{

/* Copies text into a fixed buffer, cut to fit, always terminated. */
template <std::size_t N> void copy_cut(char (&to)[N], const std::string &text)
{
    // One byte is kept for the terminator, so a 48-byte buffer holds at most 47 bytes of text.
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

} // namespace

void ViewLogRing::add(std::int64_t frame, double time, const tavri_host::LogEntry &entry)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Entry n lives in slot (n - 1) % CAPACITY, which since() relies on: entry 65 replaces entry 1
    // in slot 0.
    ViewLogEntry &slot = ring_[count_ % CAPACITY];
    slot.number = ++count_;
    slot.frame = frame;
    slot.time = time;
    slot.warning = entry.level == tavri_host::Level::warning;
    slot.line = entry.line;
    copy_cut(slot.file, entry.file);
    copy_cut(slot.text, entry.text);
}

std::int64_t ViewLogRing::since(std::int64_t after, std::vector<ViewLogEntry> &out) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Starts after the last entry seen, but not before the oldest still held: with 100 logged and
    // after 0, it is 37, giving 64 entries. The 1 covers a ring not yet full.
    const std::int64_t first = std::max({after + 1, count_ - CAPACITY + 1, std::int64_t{1}});
    for (std::int64_t n = first; n <= count_; ++n)
        out.push_back(ring_[(n - 1) % CAPACITY]);
    // Passing this back as the next after continues without repeats.
    return count_;
}

} // namespace tavri_run
