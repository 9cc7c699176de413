/*
 * ephemeris_frames.cpp - ephemeris frames to EME2000.
 */
#include "ephemeris_frames.h"

#include <erfa.h>
#include <erfam.h>

#include "ephemeris_time.h"
#include "teme_to_j2000.h"

namespace tavri_run
{

namespace
{

// Maps the REF_FRAME names to EphemerisFrame and back through one table, and gives the rotation
// that takes each frame's vectors to EME2000. Only TEME's rotation depends on the date; the others
// ignore tt_seconds.
struct FrameName {
    EphemerisFrame frame;
    const char *name;
};
const FrameName FRAME_NAMES[] = {{EphemerisFrame::eme2000, "EME2000"},
                                 {EphemerisFrame::gcrf, "GCRF"},
                                 {EphemerisFrame::icrf, "ICRF"},
                                 {EphemerisFrame::teme, "TEME"}};

} // namespace

bool ephemeris_frame_from_name(std::string_view name, EphemerisFrame &frame)
{
    // The match is exact, case included; on failure frame is left as it was.
    for (const FrameName &f : FRAME_NAMES)
        if (name == f.name) {
            frame = f.frame;
            return true;
        }
    return false;
}

const char *ephemeris_frame_name(EphemerisFrame frame)
{
    for (const FrameName &f : FRAME_NAMES)
        if (f.frame == frame)
            return f.name;
    return "?";
}

void frame_to_eme2000_matrix(EphemerisFrame frame, double tt_seconds, double m[3][3])
{
    switch (frame) {
    case EphemerisFrame::gcrf:
    case EphemerisFrame::icrf: {
        /* rb takes GCRS to the mean J2000 frame; it is the same at every
         * date. */
        double rp[3][3], rbp[3][3];
        // The bias matrix is the first of the three results, so it goes straight into m; the
        // precession and combined matrices are not used.
        eraBp06(ERFA_DJ00, 0.0, m, rp, rbp);
        return;
    }
    case EphemerisFrame::teme: {
        double tt1, tt2;
        tt_julian_date(tt_seconds, tt1, tt2);
        teme_to_j2000_matrix(tt1, tt2, m);
        return;
    }
    case EphemerisFrame::eme2000:
        break;
    }
    // The identity, for EME2000 itself.
    eraIr(m);
}

} // namespace tavri_run
