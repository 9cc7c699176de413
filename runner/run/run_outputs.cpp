/*
 * run_outputs.cpp - choosing and creating a run's observers.
 */
#include "run_outputs.h"

#include <sys/stat.h>

#include <cstdio>

#include "output_table.h"

namespace tavri_run
{

bool RunOutputs::open(const Options &o, const TelemetryFeed &feed, std::string &error)
{
    for (const Made round : {Made::alone, Made::with_others})
        for (const OutputRow &row : output_table()) {
            if (row.made != round)
                continue;
            OpenedOutput opened;
            if (!row.open(row, o, feed, opened, error)) {
                discard();
                return false;
            }
            created_.insert(created_.end(), opened.files.begin(), opened.files.end());
            if (opened.observer)
                observers_.push_back(std::move(opened.observer));
        }
    return true;
}

bool RunOutputs::start_capture(StderrCapture &capture, const std::string &path, std::string &error)
{
    if (capture.start(path, error))
        return true;
    /* A refusal of the file itself ("PATH: cannot create the file: ...")
     * made nothing; any later one came after the file was made. */
    const std::string refused = path + ": cannot create the file: ";
    struct stat st;
    if (error.compare(0, refused.size(), refused) != 0 && lstat(path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
        std::remove(path.c_str());
    return false;
}

namespace
{

/* The first observer of type T, or null. */
template <typename T>
const T *first_of(const std::vector<std::unique_ptr<FrameObserver>> &observers)
{
    for (const auto &o : observers)
        if (const T *found = dynamic_cast<const T *>(o.get()))
            return found;
    return nullptr;
}

} // namespace

const AccuracyObserver *RunOutputs::accuracy() const
{
    return first_of<AccuracyObserver>(observers_);
}

const PassObserver *RunOutputs::passes() const
{
    return first_of<PassObserver>(observers_);
}

std::vector<FrameObserver *> RunOutputs::observers() const
{
    std::vector<FrameObserver *> list;
    for (const auto &o : observers_)
        list.push_back(o.get());
    return list;
}

void RunOutputs::discard()
{
    std::string ignored;
    for (const auto &o : observers_)
        o->finish(ignored);
    observers_.clear();
    /* Only plain files: a device or FIFO named as an output stays. */
    for (const std::string &path : created_) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            std::remove(path.c_str());
    }
    created_.clear();
}

} // namespace tavri_run
