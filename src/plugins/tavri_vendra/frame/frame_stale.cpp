/*
 * frame_stale.cpp - the frame cycle's stale run: no new sample, so the
 * time system, the Earth orientation and the orbit are carried on from the
 * last completed run.
 */
#include "frame_steps.h"
#include "tavri_vendra.h"

/* Given: cur_time, prev_time (host s); *elapsedtime (s since start_time).
 * Returned: pos (m), vel (m/s), the orbit OE propagated by cur_time -
 * prev_time (OE advanced in place).  Sets the indicator to propagated,
 * calls TVF_ExecuteCore, and makes prev_time the start of the stale stretch
 * (StaleTime) when none is open.  Returns skip_nodes when the propagated
 * state has a component that is not finite: no node is written from it, so
 * that the Earth, heading, horizon and their history keep what they
 * showed; otherwise place_nodes. */
StepEnd propagate_stale_run(double cur_time, double prev_time, double *elapsedtime, double pos[3],
                            double vel[3])
{
    advance_earth_orientation(elapsedtime);
    get_estimated_position_frame(VENDRA_MU, &OE, cur_time - prev_time, pos, vel);
    set_indicator(INDICATOR_PROPAGATED);
    TVF_ExecuteCore();
    if (StaleTime == 0.0)
        StaleTime = prev_time;
    if (!all_finite(pos, 3) || !all_finite(vel, 3))
        return StepEnd::skip_nodes;
    return StepEnd::place_nodes;
}
