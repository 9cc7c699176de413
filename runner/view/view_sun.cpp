/*
 * view_sun.cpp - the ephemeris Sun in Earth-fixed axes.
 */
#include "view_sun.h"

#include <cstdlib>

#include <erfa.h>

#include "astro/erfa_sun.h"

namespace tavri_run
{

namespace
{

/* The Sun's direction in celestial axes moves by 0.0007 degree in a
 * minute: kept that long.  The Earth's turn is taken for every frame. */
constexpr std::int64_t GCRS_KEEP_MS = 60000;

} // namespace

void ViewSun::itrs(std::int64_t utc_ms, double sun[3])
{
    const UtcInstant at{utc_ms, 0.0};
    if (!have_ || std::llabs(utc_ms - gcrs_ms_) > GCRS_KEEP_MS) {
        sun_from_ephemeris(at, gcrs_);
        gcrs_ms_ = utc_ms;
        have_ = true;
    }
    double c2t[3][3];
    earth_.celestial_to_terrestrial(at, c2t);
    eraRxp(c2t, gcrs_, sun);
}

} // namespace tavri_run
