/*
 * view_sun.h - the Sun for a viewed run whose telemetry gives no Sun line
 * of sight: from ERFA's ephemeris of the Earth, as the map takes it, in the
 * Earth-fixed axes the globe is drawn in.
 */
#ifndef TAVRI_RUN_VIEW_SUN_H
#define TAVRI_RUN_VIEW_SUN_H

#include <cstdint>

#include "astro/erfa_earth_orientation.h"

namespace tavri_run
{

class ViewSun
{
  public:
    /* dut1: UT1 - UTC, seconds. */
    explicit ViewSun(double dut1 = 0.0) : earth_(dut1) {}
    /* Unit vector from the Earth's centre to the Sun, ITRS, at UTC utc_ms
     * (Unix milliseconds). */
    void itrs(std::int64_t utc_ms, double sun[3]);

  private:
    EarthOrientation earth_;
    bool have_ = false;
    std::int64_t gcrs_ms_ = 0;
    double gcrs_[3] = {};
};

} // namespace tavri_run

#endif
