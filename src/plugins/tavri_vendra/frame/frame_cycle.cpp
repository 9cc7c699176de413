/*
 * frame_cycle.cpp - the frame function UpdateState.
 *
 * Each run finds the telemetry channel (first run only), checks the EARTH
 * node's enable flag, reads the telemetry time tag, waits for live telemetry
 * and starts the orbital state (frame_initialize.cpp), then either takes up
 * a fresh sample (frame_fresh.cpp) or propagates the orbit from the last
 * run (frame_stale.cpp), and places the Earth, heading and horizon nodes
 * under the station.  Every return path calls TVF_ExecuteCore.
 */
#include "frame_steps.h"
#include "plugin_log.h"
#include "tavri_vendra.h"

namespace
{

constexpr double MIN_RUN_INTERVAL = 0.00005; /* s of host time */

/* True while the EARTH node carries the enable flag; a missing EARTH node
 * counts as the flag clear. */
bool display_enabled()
{
    const TVS_NODE *earth = scene_node(earth_node);
    return earth != nullptr && (earth->attrib & VRD_FLASH_NODE) != 0;
}

} // namespace

/* The frame function: no arguments, no result; called by the host once per
 * frame on its own thread. */
void UpdateState(void)
{
    static int32_t first_pass = 1;
    static int32_t initialized = 0;
    static double prev_time = -1.0;

    double pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0}, ecef_pos[3] = {0, 0, 0};
    double ISS_Time_Tag = 0.0, elapsedtime = 0.0;
    bool initializing_run = false;

    /* 1. Channel. */
    if (first_pass) {
        kesh_isp_comm =
            static_cast<TAVRI_KESHISP_COMM *>(TVF_GetDataFromProcess("TAVRI_KESHISP_COMM"));
        if (kesh_isp_comm != nullptr) {
            TVF_ExecuteCore();
            first_pass = 0;
            return;
        }
        VENDRA_WARNING("Unable to communicate with KeshISP plugin.  tavri_vendra will not run");
        set_telemetry_fault(true);
        TVF_ExecuteCore();
        return;
    }

    /* 2. Display enable.  A pause also ends any run of stale frames, so that
     * the next initialization takes its sample up untested. */
    if (!display_enabled()) {
        if (debug_state)
            VENDRA_STATUS("EARTH Node VRD_FLASH_NOD is Not Set.  Not Running tavri_vendra.\n");
        initialized = 0;
        LastISSTimeTag = 0.0;
        StaleTime = 0.0;
        TVF_ExecuteCore();
        return;
    }

    /* 3. Minimum interval. */
    double cur_time = TVF_GetSeconds();
    if (cur_time - prev_time < MIN_RUN_INTERVAL) {
        TVF_ExecuteCore();
        return;
    }

    /* 4. Time tag. */
    if (GetISSTimeTag(&ISS_Time_Tag) != 0) {
        if (debug_state)
            VENDRA_WARNING("Unable to get ISS Time Tag from the KESH plugin \n");
        set_telemetry_fault(true);
        TVF_ExecuteCore();
        return;
    }

    /* 5. Initialization, once the time tag has changed. */
    if (!initialized) {
        if (initialize_from_telemetry(ISS_Time_Tag, &initialized, pos, vel) == StepEnd::run_ended)
            return;
        initializing_run = true;
    }

    /* 6. Elapsed time since the orbital state was started. */
    elapsedtime = cur_time - start_time;
    if (debug_state)
        VENDRA_STATUSF("elapsedtime is %lf\n", elapsedtime);

    /* 7. Fresh sample, or 8. stale run. */
    const StepEnd step = ISS_Time_Tag != LastISSTimeTag
                             ? take_up_fresh_sample(cur_time, ISS_Time_Tag, initializing_run,
                                                    &prev_time, &elapsedtime, pos, vel)
                             : propagate_stale_run(cur_time, prev_time, &elapsedtime, pos, vel);
    if (step == StepEnd::run_ended)
        return;

    /* 9, 10. Earth-fixed position, ground position, heading and nodes. */
    if (step == StepEnd::place_nodes) {
        Get_ECEF_Frame(ecef_pos, pos);
        CalcLatLong_PCS(ecef_pos);
    }

    /* 11. */
    prev_time = cur_time;
    TVF_ExecuteCore();
}
