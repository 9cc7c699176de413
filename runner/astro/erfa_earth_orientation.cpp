/*
 * erfa_earth_orientation.cpp - celestial to Earth-fixed rotation by ERFA.
 */
#include "erfa_earth_orientation.h"

#include <cmath>

#include <erfa.h>
#include <erfam.h>

#include "leap_seconds.h"

namespace tavri_run
{

namespace
{

constexpr double UNIX_EPOCH_JD = 2440587.5;
constexpr double MS_PER_DAY = 86400000.0;
constexpr double KEEP_DAYS = 10.0 / 86400.0; /* the celestial-to-intermediate matrix */

} // namespace

void utc_julian_date(const UtcInstant &at, double &jd1, double &jd2)
{
    /* Whole days and the fraction kept apart, so that the seconds keep
     * their full precision. */
    std::int64_t days = at.epoch_ms / 86400000;
    std::int64_t ms = at.epoch_ms % 86400000;
    if (ms < 0)
        ms += 86400000, --days;
    jd1 = UNIX_EPOCH_JD + static_cast<double>(days);
    jd2 = static_cast<double>(ms) / MS_PER_DAY + at.seconds / 86400.0;
}

void EarthOrientation::terrestrial_time(const UtcInstant &at, double &tt1, double &tt2)
{
    terrestrial_time_of_utc(at.epoch_ms, at.seconds, tt1, tt2);
}

void EarthOrientation::celestial_to_terrestrial(const UtcInstant &at, double c2t[3][3])
{
    double tt1, tt2;
    terrestrial_time(at, tt1, tt2);
    if (!cached_ || std::fabs((tt1 - cached_tt_) + tt2) > KEEP_DAYS) {
        eraC2i06a(tt1, tt2, c2i_);
        cached_tt_ = tt1 + tt2;
        cached_ = true;
    }
    double u1, u2, ut1, ut2;
    utc_julian_date(at, u1, u2);
    /* UT1 = UTC + DUT1, as a plain offset of the date (no leap second
     * falls inside the runs this serves). */
    ut1 = u1, ut2 = u2 + dut1_ / 86400.0;
    const double era = eraEra00(ut1, ut2);
    double pom[3][3];
    eraIr(pom);
    eraC2tcio(c2i_, era, pom, c2t);
}

void j2000_to_gcrs(const double in[3], double out[3])
{
    /* rb takes GCRS to J2000 mean; its transpose goes back.  The bias is
     * the same at every date. */
    struct Bias {
        double rb[3][3];
        Bias()
        {
            double rp[3][3], rbp[3][3];
            eraBp06(ERFA_DJ00, 0.0, rb, rp, rbp);
        }
    };
    static const Bias bias;
    double v[3] = {in[0], in[1], in[2]};
    eraTrxp(const_cast<double(*)[3]>(bias.rb), v, out);
}

} // namespace tavri_run
