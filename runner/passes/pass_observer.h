/*
 * pass_observer.h - the passes of the displayed station over an observer
 * (--observer): from the ground position each frame shows, the station's
 * azimuth and elevation at the observer once a second of the run's clock,
 * with ERFA's Sun for its light and the observer's sky; the passes go into
 * passes.csv and the summary.
 */
#ifndef TAVRI_RUN_PASS_OBSERVER_H
#define TAVRI_RUN_PASS_OBSERVER_H

#include <string>
#include <vector>

#include "astro/erfa_earth_orientation.h"
#include "io/output_file.h"
#include "model/frame_observer.h"
#include "pass_finder.h"

namespace tavri_run
{

/* Earth's equatorial radius (WGS 84), m: the radius of the cylinder of
 * its shadow. */
constexpr double SHADOW_RADIUS_M = 6378137.0;

/* Whether a point (Earth-fixed, m) is in sunlight, the Sun along the unit
 * vector sun: outside the Earth's cylindrical shadow. */
bool in_sunlight(const double point[3], const double sun[3]);

/* What the passes file holds, as failures name it. */
constexpr const char *PASS_LIST = "the passes";

class PassObserver : public FrameObserver
{
  public:
    /* dut1: UT1 - UTC, s, for the Sun's place over the Earth. */
    PassObserver(const ObserverSite &site, double dut1);
    /* Creates the passes file (none for an empty path: the passes are
     * found for the summary alone); false with the reason. */
    bool open(const std::string &path, std::string &error);
    void on_frame(const FrameRecord &record, const FrameCounts &counts) override;
    bool finish(std::string &error) override;

    /* The passes found, after finish. */
    const std::vector<Pass> &passes() const { return finder_.passes(); }
    const ObserverSite &site() const { return site_; }

  private:
    ObserverSite site_;
    double site_itrs_[3] = {};
    EarthOrientation earth_;
    PassFinder finder_;
    OutputFile file_;
    bool have_sample_ = false;
    std::int64_t next_sample_ms_ = 0;
};

/* The header and one line of passes.csv. */
extern const char *const PASSES_CSV_HEADER;
std::string pass_csv_line(const Pass &p);

} // namespace tavri_run

#endif
