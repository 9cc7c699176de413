/*
 * frame_initialize.cpp - the frame cycle's initialization: it waits until
 * the telemetry time tag has changed, then starts the time system, the
 * Earth orientation and the orbit from the sample read.
 */
#include <stdio.h>

#include "frame_steps.h"
#include "plugin_log.h"
#include "tavri_vendra.h"

namespace
{

/* The failed read of initialization: ISS_STATE marked, the run ended; the
 * next run tries again. */
StepEnd unreadable_sample()
{
    set_telemetry_fault(true);
    TVF_ExecuteCore();
    if (debug_state)
        VENDRA_STATUS("Ack Unable to get Position and / or Velocity. \n");
    return StepEnd::run_ended;
}

} // namespace

/* Given: ISS_Time_Tag, this run's time tag.  Given and returned:
 * *initialized; pos, vel (m, m/s).  The first tag is only stored, and so is
 * any tag equal to the one stored: the orbit starts only from live
 * telemetry.  Then position and velocity are read; when they cannot be,
 * are not finite, or their orbit does not give them back (a velocity so
 * small or so nearly radial that no orbit comes of it), the run ends as a
 * failed read; otherwise the orbital state is started from them and
 * *initialized set to 1. */
StepEnd initialize_from_telemetry(double ISS_Time_Tag, int32_t *initialized, double pos[3],
                                  double vel[3])
{
    VENDRA_STATUSF("Initialized is 0... LastISSTimeTag is %lf ISS_Time_Tag is %lf\n",
                   LastISSTimeTag, ISS_Time_Tag);
    if (LastISSTimeTag == 0.0 || LastISSTimeTag == ISS_Time_Tag) {
        if (debug_state)
            VENDRA_STATUS("waiting for valid data to initialize Orbital State ...\n");
        fputs("---Wait for valid data to initialize orb state\n", stderr);
        LastISSTimeTag = ISS_Time_Tag;
        TVF_ExecuteCore();
        return StepEnd::run_ended;
    }
    if (debug_state)
        VENDRA_STATUS("Initializing Orbital State \n");
    if (GetISSPosVel(pos, vel) != 0)
        return unreadable_sample();
    if (!all_finite(pos, 3) || !all_finite(vel, 3)) {
        VENDRA_WARNING("Non-finite ISS position or velocity sample rejected\n");
        return unreadable_sample();
    }
    set_telemetry_fault(false);
    initialize_orbital_state(pos, vel);
    if (!elements_finite(&OE) || !elements_give_back_sample(&OE, pos)) {
        VENDRA_WARNING("Degenerate ISS position or velocity sample rejected\n");
        return unreadable_sample();
    }
    *initialized = 1;
    return StepEnd::place_nodes;
}
