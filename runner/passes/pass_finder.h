/*
 * pass_finder.h - the passes of the station over an observer, found from
 * its elevation sampled in time: rise and set where the elevation crosses
 * the horizon, the culmination where it is highest, and whether the pass
 * can be seen with the eye.
 */
#ifndef TAVRI_RUN_PASS_FINDER_H
#define TAVRI_RUN_PASS_FINDER_H

#include <vector>

#include "look_angles.h"

namespace tavri_run
{

/* The observer's Sun is below this elevation (degrees) in civil twilight's
 * end: the sky is dark enough to see a sunlit station. */
constexpr double DARK_SKY_SUN_ELEVATION_DEG = -6.0;

/* One pass above the observer's horizon.  Times are UTC, Unix seconds. */
struct Pass {
    double rise_time = 0.0, rise_azimuth_deg = 0.0;
    double culmination_time = 0.0, culmination_azimuth_deg = 0.0, max_elevation_deg = 0.0;
    double set_time = 0.0, set_azimuth_deg = 0.0;
    bool risen_before = false; /* above the horizon at the first sample: rise not seen */
    bool sets_after = false;   /* above it at the last sample: set not seen */
    bool visible = false;      /* at some sample sunlit while the observer's sky was dark */
};

/* One sample of the station as the observer sees it. */
struct PassSample {
    double time = 0.0; /* UTC, Unix seconds */
    LookAngles station;
    bool station_sunlit = false;
    double sun_elevation_deg = 0.0; /* of the Sun at the observer */
};

class PassFinder
{
  public:
    /* Samples in increasing time. */
    void add(const PassSample &s);
    /* Ends the samples: a pass still above the horizon is kept with
     * sets_after. */
    void finish();
    const std::vector<Pass> &passes() const { return passes_; }

  private:
    void rise(const PassSample &before, const PassSample &after);
    void set(const PassSample &before, const PassSample &after);
    void refine_culmination();

    std::vector<Pass> passes_;
    bool have_last_ = false, up_ = false, finished_ = false;
    PassSample last_;
    Pass current_;
    /* The highest sample of the current pass and its neighbours. */
    PassSample peak_before_, peak_, peak_after_;
    bool have_peak_after_ = false, have_peak_before_ = false;
};

} // namespace tavri_run

#endif
