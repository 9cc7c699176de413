/*
 * ground_track_model.h - what the ground-track map is made of, gathered
 * frame by frame: the track where the plug-in placed the Earth, sunlit or
 * in Earth's shadow, the 10-minute ticks, the rejected samples and the
 * telemetry-fault flag, and, from the last frame, the Sun and the
 * station's footprint.
 */
#ifndef TAVRI_RUN_GROUND_TRACK_MODEL_H
#define TAVRI_RUN_GROUND_TRACK_MODEL_H

#include <cstdint>
#include <string>

#include "astro/erfa_earth_orientation.h"
#include "ground_track_svg.h"
#include "model/frame_observer.h"

namespace tavri_run
{

class GroundTrackModel
{
  public:
    /* dut1: UT1 - UTC, seconds. */
    explicit GroundTrackModel(double dut1 = 0.0) : earth_(dut1) {}

    void start(const RunInfo &info);
    void add(const FrameRecord &record);
    /* Reads the land outlines (land_data_path(); none drawn, with a warning
     * on standard error, when they cannot be read) and writes the picture. */
    bool write(const std::string &path, std::string &error);

  private:
    /* The last frame's Sun and station, into the picture. */
    void finish_picture();
    bool sunlit(const UtcInstant &at, const GroundPoint &p, double altitude_km);
    void sun_gcrs(const UtcInstant &at, double sun[3]);
    /* The unit Sun direction in Earth-fixed axes at the instant. */
    void sun_itrs(const UtcInstant &at, double sun[3]);
    void add_marks(const FrameRecord &record, const GroundPoint &p);

    EarthOrientation earth_;
    GroundTrack track_;
    GroundTrackPicture picture_;
    std::int64_t epoch_ms_ = 0;
    bool hourly_labels_ = false;
    bool have_telemetry_sun_ = false;
    double telemetry_sun_[3] = {};
    bool have_point_ = false;
    GroundPoint point_{0, 0}, shadow_checked_{1e9, 1e9};
    bool last_sunlit_ = true;
    double altitude_km_ = 0.0;
    UtcInstant last_instant_;
    std::int64_t tick_index_ = 0;
    bool have_tick_index_ = false;
    GroundPoint last_rejected_{1e9, 1e9}, last_faulted_{1e9, 1e9};
    double ephemeris_time_ = -1e300; /* host seconds of the cached ephemeris Sun */
    double ephemeris_sun_[3] = {};
};

} // namespace tavri_run

#endif
