/*
 * saved_telemetry_observer.h - keeps the telemetry a run used, as a telemetry
 * CSV that replays it: every row at the frame where it became current.
 */
#ifndef TAVRI_RUN_SAVED_TELEMETRY_OBSERVER_H
#define TAVRI_RUN_SAVED_TELEMETRY_OBSERVER_H

#include <string>

#include "model/frame_observer.h"
#include "model/telemetry_csv.h"

namespace tavri_run
{

/* What the file holds, as failures name it. */
constexpr const char *SAVED_TELEMETRY = "the telemetry";

class SavedTelemetryObserver : public FrameObserver
{
  public:
    bool open(const std::string &path, std::string &error);
    void on_frame(const FrameRecord &record, const FrameCounts &) override;
    bool finish(std::string &error) override;

  private:
    TelemetryCsvWriter writer_;
};

} // namespace tavri_run

#endif
