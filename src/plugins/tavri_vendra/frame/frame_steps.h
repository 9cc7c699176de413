/*
 * frame_steps.h - the steps of the frame function UpdateState, each a free
 * function of its own source: initialization from the first usable sample
 * (frame_initialize.cpp), the take-up of a fresh sample (frame_fresh.cpp)
 * and the propagation of a stale run (frame_stale.cpp), with the scene
 * marks they share (frame_marks.cpp).
 */
#ifndef FRAME_STEPS_H
#define FRAME_STEPS_H

#include <stdint.h>

/* How a step leaves the run. */
enum class StepEnd {
    place_nodes, /* go on: the Earth-fixed position and the ground nodes from pos */
    skip_nodes,  /* go on without them: pos is not a position to show */
    run_ended,   /* the run is over: the step has called TVF_ExecuteCore */
};

/* Given: ISS_Time_Tag, this run's time tag.  Given and returned:
 * *initialized, 0 until the orbital state has been started from telemetry;
 * pos, vel (m, m/s), the sample read.  Waits for the time tag to change,
 * reads position and velocity and starts the orbital state from them;
 * a sample that cannot be read, is not finite or gives no orbit ends the
 * run with ISS_STATE marked.  Returns place_nodes once initialized. */
StepEnd initialize_from_telemetry(double ISS_Time_Tag, int32_t *initialized, double pos[3],
                                  double vel[3]);

/* Given: cur_time, this run's host time (s); ISS_Time_Tag, its new time
 * tag; initializing_run, true on the run that has just initialized.
 * Given and returned: *prev_time (s), the host time the orbit was last
 * brought to; *elapsedtime (s since start_time); pos, vel, the sample.
 * Reads the fresh sample, screens it against the propagated orbit after
 * stale runs and takes it up (the orbit, the attitude nodes, the Earth's
 * rotation); a sample rejected ends the run.  Returns place_nodes or
 * run_ended. */
StepEnd take_up_fresh_sample(double cur_time, double ISS_Time_Tag, bool initializing_run,
                             double *prev_time, double *elapsedtime, double pos[3], double vel[3]);

/* Given: cur_time and prev_time (host s); *elapsedtime (s since
 * start_time).  Returned: pos, vel, the orbit propagated to cur_time.
 * Advances the time system and the Earth orientation, propagates the orbit,
 * sets the data-state indicator to propagated and notes the start of the
 * stale stretch.  Returns place_nodes, or skip_nodes when the propagated
 * state is not finite (no node is then written from it). */
StepEnd propagate_stale_run(double cur_time, double prev_time, double *elapsedtime, double pos[3],
                            double vel[3]);

/* Sets (on) or clears the telemetry fault flag of ISS_STATE in a bracket. */
void set_telemetry_fault(bool on);
/* Writes the data-state indicator ISS_STATE x in a bracket. */
void set_indicator(double value);
/* Brings the time record and the Earth orientation to *elapsedtime. */
void advance_earth_orientation(const double *elapsedtime);

/* ISS_STATE x: a fresh sample was read, the orbit was propagated. */
constexpr double INDICATOR_FRESH = 0.0;
constexpr double INDICATOR_PROPAGATED = 1.0;

#endif
