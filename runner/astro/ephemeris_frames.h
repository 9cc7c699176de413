/*
 * ephemeris_frames.h - the reference frames of CCSDS orbit ephemerides
 * turned into the mean equator and equinox of J2000 (EME2000), the frame
 * of the station's telemetry:
 *   EME2000     itself;
 *   GCRF, ICRF  by the frame bias of IAU 2006 (eraBp06, about 23
 *               milliarcseconds, 0.8 m at the station); an Earth-centred
 *               ICRF has the GCRF's axes;
 *   TEME        by the rotation SGP4's states take (teme_to_j2000.h).
 */
#ifndef TAVRI_RUN_EPHEMERIS_FRAMES_H
#define TAVRI_RUN_EPHEMERIS_FRAMES_H

#include <string_view>

namespace tavri_run
{

enum class EphemerisFrame { eme2000, gcrf, icrf, teme };

/* Given: name, a REF_FRAME value.  Returned: frame; false for any other
 * frame. */
bool ephemeris_frame_from_name(std::string_view name, EphemerisFrame &frame);
const char *ephemeris_frame_name(EphemerisFrame frame);

/* Given: frame and tt_seconds (TT seconds since J2000.0, for TEME).
 * Returned: m with r_eme2000 = m r_frame; velocities are turned by the
 * same matrix (the frames turn against each other by under 1e-11 rad/s). */
void frame_to_eme2000_matrix(EphemerisFrame frame, double tt_seconds, double m[3][3]);

} // namespace tavri_run

#endif
