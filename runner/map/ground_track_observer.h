/*
 * ground_track_observer.h - collects the ground track of a run from the
 * EARTH node of every frame that placed the Earth, and draws it at the end.
 */
#ifndef TAVRI_RUN_GROUND_TRACK_OBSERVER_H
#define TAVRI_RUN_GROUND_TRACK_OBSERVER_H

#include <string>

#include "ground_track_model.h"
#include "model/frame_observer.h"

namespace tavri_run
{

class GroundTrackObserver : public FrameObserver
{
  public:
    GroundTrackObserver(std::string path, double dut1) : path_(std::move(path)), map_(dut1) {}
    /* Creates the picture's file (empty until the end of the run), so that
     * a place that cannot take it is known before the first frame; false
     * with the reason in error. */
    bool open(std::string &error);
    void on_start(const RunInfo &info) override;
    void on_frame(const FrameRecord &record, const FrameCounts &) override;
    bool finish(std::string &error) override;

  private:
    std::string path_;
    GroundTrackModel map_;
};

} // namespace tavri_run

#endif
