/*
 * frame_csv_observer.cpp - rows of node values.
 */
#include "frame_csv_observer.h"

namespace tavri_run
{

bool FrameCsvObserver::open(const std::string &path, std::string &error)
{
    if (!file_.open(path, error, /*behind=*/true))
        return false;
    file_.write(FRAME_CSV_HEADER);
    file_.write("\n");
    for (CachedNumber &c : columns_)
        c = CachedNumber{};
    return true;
}

void FrameCsvObserver::write_row(std::int64_t frame, double time, const NodeValues &values)
{
    /* Each number writes at most G17_MAX_CHARS characters (the cache copies
     * that many), then a separator. */
    char *p = file_.reserve((NODE_VALUE_COUNT + 2) * (G17_MAX_CHARS + 1) + 1);
    p = format_integer(p, frame);
    *p++ = ',';
    p = format_g17(p, time);
    for (int c = 0; c < NODE_VALUE_COUNT; ++c) {
        *p++ = ',';
        p = columns_[c].write(p, values[c]);
    }
    *p++ = '\n';
    file_.commit(p);
}

bool FrameCsvObserver::finish(std::string &error)
{
    if (close())
        return true;
    error = file_.failure_line(FRAME_VALUES);
    return false;
}

} // namespace tavri_run
