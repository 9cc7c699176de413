/*
 * state_keeping.cpp - the station's orbital state: its start from a
 * telemetry sample, the elements of a fresh sample, and the plausibility
 * test of fresh samples against the propagated orbit.
 */
#include <math.h>
#include <string.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

/* Given: the measured J2000 position (m) and velocity (m/s).
 * Starts the time system and the Earth orientation from the computer's UTC
 * clock at elapsed time 0, which is the host time start_time, and the
 * orbital elements OE from the state vector (mu = 3.986012e14 m^3/s^2). */
void initialize_orbital_state(const double inertial_pos[3], const double inertial_vel[3])
{
    start_time = TVF_GetSeconds();
    S_univ_time_init(&myutime);
    S_rnp_init(&rnp);
    double t = 0.0;
    univ_time_init(&myutime, &t);
    rnp_J2000_init(&rnp, &myutime, &t);
    memset(&OE, 0, sizeof OE);
    orb_car_to_elem(inertial_pos, inertial_vel, VENDRA_MU, &OE);
}

/* Given: elements, an orbit made from a sample; pos, the sample's J2000
 * position (m).
 * Returns true when the orbit gives its sample back: a copy of it, turned
 * into a state at zero elapsed time by orb_elem_to_car (mu = 3.986012e14
 * m^3/s^2), has a finite position and velocity and a position within
 * MAX_POSITION_DIFF of pos on every axis.  Nothing is logged meanwhile (a
 * Kepler solver that does not converge on the copy says nothing), and
 * elements itself is not changed.  A velocity so small, or so nearly
 * radial, that the eccentricity rounds to 1 gives finite elements of no
 * orbit (a semi-parameter of picometres, a mean motion of 1e24 rad/s):
 * they do not give the sample back. */
bool elements_give_back_sample(const ORBITAL_ELEMENTS *elements, const double pos[3])
{
    const LogSilence silence;
    ORBITAL_ELEMENTS copy = *elements;
    double back_pos[3] = {0, 0, 0}, back_vel[3] = {0, 0, 0};
    orb_elem_to_car(VENDRA_MU, &copy, 0.0, back_pos, back_vel);
    if (!all_finite(back_pos, 3) || !all_finite(back_vel, 3))
        return false;
    for (int axis = 0; axis < 3; ++axis)
        if (fabs(back_pos[axis] - pos[axis]) > MAX_POSITION_DIFF)
            return false;
    return true;
}

/* Given: pos, the measured J2000 position (m); vel, the velocity (m/s).
 * Returned: elements, a copy of OE rebuilt from the state vector by
 * orb_car_to_elem (mu = 3.986012e14 m^3/s^2), with its -debug_oe listing;
 * OE itself is left as it was.  Returns true when the copy is an orbit:
 * every field finite (a zero position, a velocity of zero, denormal or
 * overflowing size, or no angular momentum give fields that are not), and
 * the sample given back (elements_give_back_sample).  The copy starts from
 * OE with its true anomaly brought up to date, so that it comes out bit for
 * bit as OE rebuilt in place would. */
bool sample_elements(const double pos[3], const double vel[3], ORBITAL_ELEMENTS *elements)
{
    settle_true_anom(&OE);
    *elements = OE;
    orb_car_to_elem(pos, vel, VENDRA_MU, elements);
    return elements_finite(elements) && elements_give_back_sample(elements, pos);
}

/* Given: the measured and the propagated J2000 position (m).
 * Returns 1 to take the sample up, 0 to reject it.  A sample disagrees when
 * on some axis (x, y, z in turn) the positions differ by more than
 * MAX_POSITION_DIFF; at most MAX_CONSECUTIVE_MISMATCH samples in a row are
 * rejected, the next disagreeing one is taken up. */
int32_t CheckDataValidity(const double reportedPos[3], const double estimatedpos[3])
{
    static int32_t ConsectutiveSkips = 0;

    bool disagrees = false;
    for (int axis = 0; axis < 3 && !disagrees; ++axis)
        disagrees = fabs(reportedPos[axis] - estimatedpos[axis]) > MAX_POSITION_DIFF;

    if (!disagrees) {
        ConsectutiveSkips = 0;
        return 1;
    }
    if (ConsectutiveSkips < MAX_CONSECUTIVE_MISMATCH) {
        ++ConsectutiveSkips;
        if (debug_state)
            VENDRA_STATUSF("Ack.  Ignoring ISP Data set... May have arrived late? (%d of %d) \n",
                           ConsectutiveSkips, MAX_CONSECUTIVE_MISMATCH);
        return 0;
    }
    if (debug_state)
        VENDRA_STATUSF("Ack.  Forcing Integration of ISP dataset since max consecutive mismatches "
                       "reached (%d). \n",
                       ConsectutiveSkips);
    ConsectutiveSkips = 0;
    return 1;
}
