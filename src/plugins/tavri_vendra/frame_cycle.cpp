/*
 * frame_cycle.cpp - the frame function UpdateState.
 *
 * Each run finds the telemetry channel (first run only), checks the EARTH
 * node's enable flag, reads the telemetry time tag, waits for live telemetry
 * and starts the orbital state, then either takes up a fresh sample or
 * propagates the orbit from the last run, and places the Earth, heading and
 * horizon nodes under the station.  A sample whose position or velocity is
 * not finite, or whose orbital elements are not (a zero position, a
 * velocity of zero, denormal or overflowing size), never becomes the
 * orbital state: on a fresh run it is rejected like a sample far from the
 * propagated orbit, while initializing it counts as unreadable.  Every
 * return path calls TVF_ExecuteCore.
 */
#include <stdio.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

namespace
{

constexpr double MIN_RUN_INTERVAL = 0.00005; /* s of host time */
constexpr int32_t TELEMETRY_FAULT_FLAG = 4;  /* ISS_STATE attrib: telemetry unreadable */
constexpr double INDICATOR_FRESH = 0.0;      /* ISS_STATE x: a fresh sample was read */
constexpr double INDICATOR_PROPAGATED = 1.0; /* ISS_STATE x: the orbit was propagated */

/* Sets or clears the telemetry fault flag of ISS_STATE inside a bracket. */
void set_telemetry_fault(bool on)
{
    TVF_BgnModifyScene(TVV_scene);
    set_node_flag(iss_state_node, TELEMETRY_FAULT_FLAG, on);
    TVF_EndModifyScene(TVV_scene);
}

/* Writes the data-state indicator (ISS_STATE x) inside a bracket. */
void set_indicator(double value)
{
    TVF_BgnModifyScene(TVV_scene);
    if (TVS_NODE *node = scene_node(iss_state_node))
        set_node_field(&node->x, value);
    TVF_EndModifyScene(TVV_scene);
}

/* True while the EARTH node carries the enable flag; a missing EARTH node
 * counts as the flag clear. */
bool display_enabled()
{
    const TVS_NODE *earth = scene_node(earth_node);
    return earth != nullptr && (earth->attrib & VRD_FLASH_NODE) != 0;
}

/* Brings the time record and the Earth orientation to elapsedtime (the
 * fields a frame reads: see univ_time_frame and np_J2000_frame). */
void advance_earth_orientation(double *elapsedtime)
{
    univ_time_frame(&myutime, *elapsedtime);
    np_J2000_frame(&rnp, &myutime, *elapsedtime);
}

/* True when the six values of a position and velocity sample are finite;
 * otherwise logs the rejection warning (whatever the options) and returns
 * false. */
bool finite_sample(const double pos[3], const double vel[3])
{
    if (all_finite(pos, 3) && all_finite(vel, 3))
        return true;
    VENDRA_WARNING("Non-finite ISS position or velocity sample rejected\n");
    return false;
}

/* The warning of a finite sample whose orbital elements are not finite;
 * logged whatever the options. */
void log_degenerate_sample()
{
    VENDRA_WARNING("Degenerate ISS position or velocity sample rejected\n");
}

/* A fresh sample rejected: when bring_orbit, the kept orbit OE is brought
 * from *prev_time to cur_time (host seconds); the sample's time tag
 * becomes the last one seen and cur_time the new *prev_time. */
void reject_sample(bool bring_orbit, double ISS_Time_Tag, double cur_time, double *prev_time)
{
    if (bring_orbit) {
        double estimated_pos[3] = {0, 0, 0}, estimated_vel[3] = {0, 0, 0};
        get_estimated_position_frame(VENDRA_MU, &OE, cur_time - *prev_time, estimated_pos,
                                     estimated_vel);
    }
    LastISSTimeTag = ISS_Time_Tag;
    *prev_time = cur_time;
}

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

} // namespace

/* The frame function: no arguments, no result; called by the host once per
 * frame on its own thread. */
void UpdateState(void)
{
    static int32_t first_pass = 1;
    static int32_t initialized = 0;
    static double prev_time = -1.0;

    double pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0}, ecef_pos[3] = {0, 0, 0};
    double estimated_pos[3] = {0, 0, 0}, estimated_vel[3] = {0, 0, 0};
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
        VENDRA_STATUSF("Initialized is 0... LastISSTimeTag is %lf ISS_Time_Tag is %lf\n",
                       LastISSTimeTag, ISS_Time_Tag);
        if (LastISSTimeTag == 0.0 || LastISSTimeTag == ISS_Time_Tag) {
            if (debug_state)
                VENDRA_STATUS("waiting for valid data to initialize Orbital State ...\n");
            fputs("---Wait for valid data to initialize orb state\n", stderr);
            LastISSTimeTag = ISS_Time_Tag;
            TVF_ExecuteCore();
            return;
        }
        if (debug_state)
            VENDRA_STATUS("Initializing Orbital State \n");
        if (GetISSPosVel(pos, vel) != 0 || !finite_sample(pos, vel)) {
            set_telemetry_fault(true);
            TVF_ExecuteCore();
            if (debug_state)
                VENDRA_STATUS("Ack Unable to get Position and / or Velocity. \n");
            return;
        }
        set_telemetry_fault(false);
        initialize_orbital_state(pos, vel);
        if (!elements_finite(&OE)) {
            /* A degenerate sample counts as unreadable: tried again at the
             * next run, still initializing. */
            log_degenerate_sample();
            set_telemetry_fault(true);
            TVF_ExecuteCore();
            if (debug_state)
                VENDRA_STATUS("Ack Unable to get Position and / or Velocity. \n");
            return;
        }
        initialized = 1;
        initializing_run = true;
    }

    /* 6. Elapsed time since the orbital state was started. */
    elapsedtime = cur_time - start_time;
    if (debug_state)
        VENDRA_STATUSF("elapsedtime is %lf\n", elapsedtime);

    if (ISS_Time_Tag != LastISSTimeTag) {
        /* 7. Fresh sample. */
        if (debug_state)
            VENDRA_STATUS("Current Data Detected!\n");
        if (GetISSPosVel(pos, vel) != 0) {
            TVF_ExecuteCore();
            return;
        }
        set_indicator(INDICATOR_FRESH);
        if (!finite_sample(pos, vel)) {
            /* Rejected as the plausibility test rejects: the orbit is
             * brought to this run's time (an initializing run started it
             * there), which becomes prev_time.  The mismatch count stays. */
            reject_sample(!initializing_run, ISS_Time_Tag, cur_time, &prev_time);
            TVF_ExecuteCore();
            return;
        }
        const bool screened = StaleTime != 0.0;
        if (screened) {
            get_estimated_position_frame(VENDRA_MU, &OE, cur_time - prev_time, estimated_pos,
                                         estimated_vel);
            if (debug_state)
                log_estimate(cur_time, pos, vel, estimated_pos, estimated_vel);
            if (CheckDataValidity(pos, estimated_pos) == 0) {
                reject_sample(false, ISS_Time_Tag, cur_time, &prev_time);
                TVF_ExecuteCore();
                return;
            }
        }
        ORBITAL_ELEMENTS sample_orbit;
        if (!sample_elements(pos, vel, &sample_orbit)) {
            /* Rejected as a non-finite sample is: the kept orbit is brought
             * to this run's time once (the screening has done it already),
             * which becomes prev_time; StaleTime stays. */
            log_degenerate_sample();
            reject_sample(!screened && !initializing_run, ISS_Time_Tag, cur_time, &prev_time);
            TVF_ExecuteCore();
            return;
        }
        OE = sample_orbit;
        StaleTime = 0.0;
        UpdateISSAttitude();
        UpdateJ2000Attitude();
        UpdateSunLOSAttitude();
        LastISSTimeTag = ISS_Time_Tag;
        /* The Earth turns under fresh samples too: without this, a host whose
         * every frame brings a fresh sample would never rotate the Earth. */
        advance_earth_orientation(&elapsedtime);
    } else {
        /* 8. Stale run: propagate from the last completed run. */
        advance_earth_orientation(&elapsedtime);
        get_estimated_position_frame(VENDRA_MU, &OE, cur_time - prev_time, pos, vel);
        set_indicator(INDICATOR_PROPAGATED);
        TVF_ExecuteCore();
        if (StaleTime == 0.0)
            StaleTime = prev_time;
    }

    /* 9, 10. Earth-fixed position, ground position, heading and nodes. */
    Get_ECEF_Frame(ecef_pos, pos);
    CalcLatLong_PCS(ecef_pos);

    /* 11. */
    prev_time = cur_time;
    TVF_ExecuteCore();
}
