/*
 * frame_marks.cpp - the marks the frame steps leave on the scene besides
 * the ground nodes (the telemetry fault flag and the data-state indicator
 * of ISS_STATE), and the Earth's rotation they share.
 */
#include "frame_steps.h"
#include "tavri_vendra.h"

namespace
{
constexpr int32_t TELEMETRY_FAULT_FLAG = 4; /* ISS_STATE attrib: telemetry unreadable */
}

/* Given: on.  Sets or clears flag 4 of ISS_STATE's attrib inside a modify
 * bracket, without a modified notice. */
void set_telemetry_fault(bool on)
{
    TVF_BgnModifyScene(TVV_scene);
    set_node_flag(iss_state_node, TELEMETRY_FAULT_FLAG, on);
    TVF_EndModifyScene(TVV_scene);
}

/* Given: value, 0.0 (fresh) or 1.0 (propagated).  Writes ISS_STATE x
 * inside a modify bracket, without a modified notice. */
void set_indicator(double value)
{
    TVF_BgnModifyScene(TVV_scene);
    if (TVS_NODE *node = scene_node(iss_state_node))
        set_node_field(&node->x, value);
    TVF_EndModifyScene(TVV_scene);
}

/* Given: *elapsedtime, s since start_time.  Brings the time record and the
 * Earth orientation to it (the fields a frame reads: see univ_time_frame
 * and np_J2000_frame). */
void advance_earth_orientation(const double *elapsedtime)
{
    univ_time_frame(&myutime, *elapsedtime);
    np_J2000_frame(&rnp, &myutime, *elapsedtime);
}
