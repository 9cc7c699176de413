/*
 * frame_fresh.cpp - the frame cycle's take-up of a fresh telemetry sample:
 * read, screened against the propagated orbit after stale runs, and made
 * the orbit, with the attitude nodes and the Earth's rotation brought up to
 * this run.  A sample that is not finite, or whose orbit does not give it
 * back, is rejected as a sample far from the propagated orbit is.
 */
#include "frame_steps.h"
#include "plugin_log.h"
#include "tavri_vendra.h"

namespace
{

/* The seven diagnostic lines of the plausibility test. */
void log_estimate(double cur_time, const double pos[3], const double vel[3],
                  const double estimated_pos[3], const double estimated_vel[3])
{
    VENDRA_STATUSF("%lf time has passed since we last had valid data\n", cur_time - StaleTime);
    VENDRA_STATUSF("ESTIMATED Pos X is %lf Actual was %lf Diff of %lf\n", estimated_pos[0], pos[0],
                   estimated_pos[0] - pos[0]);
    VENDRA_STATUSF("ESTIMATED Pos Y is %lf Actual was %lf Diff of %lf\n", estimated_pos[1], pos[1],
                   estimated_pos[1] - pos[1]);
    VENDRA_STATUSF("ESTIMATED Pos Z is %lf Actual was %lf Diff of %lf\n", estimated_pos[2], pos[2],
                   estimated_pos[2] - pos[2]);
    VENDRA_STATUSF("ESTIMATED Vel X is %lf Actual was %lf Diff of %lf\n", estimated_vel[0], vel[0],
                   estimated_vel[0] - vel[0]);
    VENDRA_STATUSF("ESTIMATED Vel Y is %lf Actual was %lf Diff of %lf\n", estimated_vel[1], vel[1],
                   estimated_vel[1] - vel[1]);
    VENDRA_STATUSF("ESTIMATED Vel Z is %lf Actual was %lf Diff of %lf\n", estimated_vel[2], vel[2],
                   estimated_vel[2] - vel[2]);
}

/* A fresh sample rejected: when bring_orbit, the kept orbit OE is brought
 * from *prev_time to cur_time (host seconds); the sample's time tag
 * becomes the last one seen and cur_time the new *prev_time.  The run
 * ends. */
StepEnd reject_sample(bool bring_orbit, double ISS_Time_Tag, double cur_time, double *prev_time)
{
    if (bring_orbit) {
        double estimated_pos[3] = {0, 0, 0}, estimated_vel[3] = {0, 0, 0};
        get_estimated_position_frame(VENDRA_MU, &OE, cur_time - *prev_time, estimated_pos,
                                     estimated_vel);
    }
    LastISSTimeTag = ISS_Time_Tag;
    *prev_time = cur_time;
    TVF_ExecuteCore();
    return StepEnd::run_ended;
}

} // namespace

/* Given: cur_time (host s); ISS_Time_Tag, the new tag; initializing_run.
 * Given and returned: *prev_time, *elapsedtime (s); pos, vel (m, m/s).
 * A sample that cannot be read ends the run and is tried again.  One that
 * is not finite, or whose orbit does not give it back, is rejected with its
 * warning: the kept orbit is brought to cur_time once (an initializing run
 * started it there; the screening, when it ran, brought it already), the
 * tag recorded, cur_time taken as *prev_time; StaleTime and the mismatch
 * count stay.  After stale runs (StaleTime non-zero) the sample is screened
 * by CheckDataValidity against the orbit propagated to cur_time.  A sample
 * taken up becomes the orbit OE; StaleTime is cleared, the attitude nodes
 * updated, the tag recorded, and the Earth turned to *elapsedtime. */
StepEnd take_up_fresh_sample(double cur_time, double ISS_Time_Tag, bool initializing_run,
                             double *prev_time, double *elapsedtime, double pos[3], double vel[3])
{
    if (debug_state)
        VENDRA_STATUS("Current Data Detected!\n");
    if (GetISSPosVel(pos, vel) != 0) {
        TVF_ExecuteCore();
        return StepEnd::run_ended;
    }
    set_indicator(INDICATOR_FRESH);
    if (!all_finite(pos, 3) || !all_finite(vel, 3)) {
        VENDRA_WARNING("Non-finite ISS position or velocity sample rejected\n");
        return reject_sample(!initializing_run, ISS_Time_Tag, cur_time, prev_time);
    }
    const bool screened = StaleTime != 0.0;
    if (screened) {
        double estimated_pos[3] = {0, 0, 0}, estimated_vel[3] = {0, 0, 0};
        get_estimated_position_frame(VENDRA_MU, &OE, cur_time - *prev_time, estimated_pos,
                                     estimated_vel);
        if (debug_state)
            log_estimate(cur_time, pos, vel, estimated_pos, estimated_vel);
        if (CheckDataValidity(pos, estimated_pos) == 0)
            return reject_sample(false, ISS_Time_Tag, cur_time, prev_time);
    }
    ORBITAL_ELEMENTS sample_orbit;
    if (!sample_elements(pos, vel, &sample_orbit)) {
        VENDRA_WARNING("Degenerate ISS position or velocity sample rejected\n");
        return reject_sample(!screened && !initializing_run, ISS_Time_Tag, cur_time, prev_time);
    }
    OE = sample_orbit;
    StaleTime = 0.0;
    UpdateISSAttitude();
    UpdateJ2000Attitude();
    UpdateSunLOSAttitude();
    LastISSTimeTag = ISS_Time_Tag;
    /* The Earth turns under fresh samples too: without this, a host whose
     * every frame brings a fresh sample would never rotate the Earth. */
    advance_earth_orientation(elapsedtime);
    return StepEnd::place_nodes;
}
