/*
 * run_outputs.cpp - choosing and creating a run's observers.
 */
#include "run_outputs.h"

#include <sys/stat.h>

#include <cstdio>

#include "accuracy/accuracy_observer.h"
#include "map/ground_track_observer.h"
#include "outputs/frame_csv_observer.h"
#include "outputs/host_log_observer.h"
#include "outputs/saved_telemetry_observer.h"

namespace tavri_run
{

namespace
{

/* Opens a file-writing observer; keeps it when it opened. */
template <typename Writer>
bool add_file(std::vector<std::unique_ptr<FrameObserver>> &list, std::vector<std::string> &created,
              const std::string &path, std::string &error)
{
    if (path.empty())
        return true;
    auto writer = std::make_unique<Writer>();
    if (!writer->open(path, error))
        return false;
    created.push_back(path);
    list.push_back(std::move(writer));
    return true;
}

} // namespace

bool RunOutputs::open(const Options &o, const TelemetryFeed &feed, std::string &error)
{
    const bool ok = add_file<FrameCsvObserver>(observers_, created_, o.out, error) &&
                    add_file<HostLogObserver>(observers_, created_, o.log, error) &&
                    add_file<SavedTelemetryObserver>(observers_, created_, o.save_telemetry, error);
    if (!ok) {
        discard();
        return false;
    }
    if (!o.plot.empty()) {
        /* The picture's file is made now, empty, so that its place is
         * known to take it before the first frame. */
        auto map = std::make_unique<GroundTrackObserver>(o.plot, o.dut1);
        if (!map->open(error)) {
            discard();
            return false;
        }
        created_.push_back(o.plot);
        observers_.push_back(std::move(map));
    }
    return open_accuracy(o, feed, error) && open_passes(o, error);
}

/* The passes over the observer's place, with --observer. */
bool RunOutputs::open_passes(const Options &o, std::string &error)
{
    passes_ = nullptr;
    if (!o.observer_given)
        return true;
    auto passes = std::make_unique<PassObserver>(o.observer, o.dut1);
    if (!passes->open(o.passes, error)) {
        discard();
        return false;
    }
    if (!o.passes.empty())
        created_.push_back(o.passes);
    passes_ = passes.get();
    observers_.push_back(std::move(passes));
    return true;
}

/* The accuracy report, when asked for and the source knows the truth;
 * asked for by name without a truth, it is refused. */
bool RunOutputs::open_accuracy(const Options &o, const TelemetryFeed &feed, std::string &error)
{
    accuracy_ = nullptr;
    if (o.accuracy.empty() && o.accuracy_plot.empty())
        return true;
    if (feed.truth() == nullptr) {
        if (!o.accuracy_asked)
            return true;
        error = std::string(o.accuracy.empty() ? "--accuracy-plot" : "--accuracy") +
                ": the telemetry source has no truth to compare with (a replay does not "
                "know where the station was; the simulation does, and --truth FILE gives any run "
                "one)";
        discard();
        return false;
    }
    auto report = std::make_unique<AccuracyObserver>(feed.truth(), o.dut1);
    if (!report->open(o.accuracy, o.accuracy_plot, error)) {
        discard();
        return false;
    }
    for (const std::string &path : {o.accuracy, o.accuracy_plot})
        if (!path.empty())
            created_.push_back(path);
    accuracy_ = report.get();
    observers_.push_back(std::move(report));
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
    accuracy_ = nullptr;
    passes_ = nullptr;
    /* Only plain files: a device or FIFO named as an output stays. */
    for (const std::string &path : created_) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            std::remove(path.c_str());
    }
    created_.clear();
}

} // namespace tavri_run
