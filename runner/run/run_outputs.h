/*
 * run_outputs.h - the observers a run's options ask for (frames CSV, host
 * log, saved telemetry, ground-track picture, ...), created before the
 * first frame.
 */
#ifndef TAVRI_RUN_RUN_OUTPUTS_H
#define TAVRI_RUN_RUN_OUTPUTS_H

#include <memory>
#include <string>
#include <vector>

#include "accuracy/accuracy_observer.h"
#include "io/stderr_capture.h"
#include "model/frame_observer.h"
#include "model/telemetry_feed.h"
#include "passes/pass_observer.h"
#include "run_options.h"

namespace tavri_run
{

class RunOutputs
{
  public:
    /* Creates every output the options name (the picture too, empty until
     * the end), so that every place is known to take its file before the
     * first frame: the rows of the output table (output_table.h), those
     * made alone first, then those made with others, each in the table's
     * order.  When one cannot be created,
     * removes those already created and returns false with the reason. */
    bool open(const Options &options, const TelemetryFeed &feed, std::string &error);
    /* Starts capture of standard error into path.  When it cannot be
     * started once the file was made (no pipe, no descriptor, no thread),
     * the file is removed again (a device or FIFO stays); false with the
     * reason. */
    bool start_capture(StderrCapture &capture, const std::string &path, std::string &error);
    /* The observers, in the order they are told of each frame. */
    std::vector<FrameObserver *> observers() const;
    /* Removes the plain files created (a run that never started). */
    void discard();
    /* The accuracy report among the observers, or null. */
    const AccuracyObserver *accuracy() const;
    /* The passes over --observer's place among the observers, or null. */
    const PassObserver *passes() const;

  private:
    std::vector<std::unique_ptr<FrameObserver>> observers_;
    std::vector<std::string> created_;
};

} // namespace tavri_run

#endif
