/*
 * solar_direction.cpp - the Sun's direction from telemetry or ephemeris.
 */
#include "solar_direction.h"

#include <cmath>

#include "astro/station_attitude.h"

namespace tavri_run
{

// Turns the Sun line of sight from body axes into a J2000 unit vector, using the transpose of the
// rotation built from the sample's normalised quaternion; sun_j2000 is written only after the
// checks have passed.
bool sun_from_telemetry(const TelemetryRow &row, double sun_j2000[3])
{
    constexpr std::uint32_t needed = J2000_CHANNELS | channel_bit(Channel::sun_x) |
                                     channel_bit(Channel::sun_y) | channel_bit(Channel::sun_z);
    if ((row.readable & needed) != needed)
        return false;
    double q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = row.value[Channel::j2000_0 + k];
    const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const double los[3] = {row.value[Channel::sun_x], row.value[Channel::sun_y],
                           row.value[Channel::sun_z]};
    const double ln = std::sqrt(los[0] * los[0] + los[1] * los[1] + los[2] * los[2]);
    // The comparisons are negated so that a NaN norm fails them; isfinite refuses infinite ones.
    if (!(qn > 1e-9) || !(ln > 1e-9) || !std::isfinite(qn) || !std::isfinite(ln))
        return false;
    for (double &c : q)
        c /= qn;
    /* body = C j2000, so j2000 = C^T body. */
    double c[3][3];
    matrix_from_quaternion(q, c);
    // Column i of C dotted with los; a rotation keeps length, so dividing by ln gives a unit
    // vector.
    for (int i = 0; i < 3; ++i)
        sun_j2000[i] = (c[0][i] * los[0] + c[1][i] * los[1] + c[2][i] * los[2]) / ln;
    return true;
}

} // namespace tavri_run
