/*
 * erfa_earth_orientation.h - the rotation from the celestial to the
 * Earth-fixed frame by ERFA's current models: IAU 2006/2000A precession
 * and nutation with the CIO-based Earth rotation angle, UT1 = UTC + DUT1,
 * no polar motion (no Earth orientation data are at hand; the poles wander
 * by some 10 m, left out).
 */
#ifndef TAVRI_RUN_ERFA_EARTH_ORIENTATION_H
#define TAVRI_RUN_ERFA_EARTH_ORIENTATION_H

#include <cstdint>

namespace tavri_run
{

/* A UTC instant: Unix milliseconds of an epoch plus seconds after it. */
struct UtcInstant {
    std::int64_t epoch_ms = 0;
    double seconds = 0.0;
};

/* Two-part UTC quasi Julian date of an instant (ERFA's convention). */
void utc_julian_date(const UtcInstant &at, double &jd1, double &jd2);

class EarthOrientation
{
  public:
    /* dut1: UT1 - UTC, seconds (|dut1| < 0.9). */
    explicit EarthOrientation(double dut1 = 0.0) : dut1_(dut1) {}

    /* Matrix taking GCRS components to ITRS components at the instant.
     * The celestial-to-intermediate part (precession, nutation, frame
     * bias, CIO locator) is kept for 10 s of time: it turns by less than
     * 1e-10 rad in that span (under a millimetre at the station). */
    void celestial_to_terrestrial(const UtcInstant &at, double c2t[3][3]);

    /* Terrestrial time of the instant, two-part Julian date, right on
     * days with a leap second (terrestrial_time_of_utc). */
    static void terrestrial_time(const UtcInstant &at, double &tt1, double &tt2);

  private:
    double dut1_;
    bool cached_ = false;
    double cached_tt_ = 0.0; /* days, tt1 + tt2 of the cached matrix */
    double c2i_[3][3] = {};
};

/* J2000 mean equator and equinox to GCRS: the frame bias of IAU 2006
 * (about 23 milliarcseconds).  in and out may be the same array. */
void j2000_to_gcrs(const double in[3], double out[3]);

/* The Earth's angular velocity, rad/s (the rate of the Earth rotation
 * angle, IAU 2000). */
constexpr double EARTH_ROTATION_RATE = 7.292115146706979e-5;

} // namespace tavri_run

#endif
