/*
 * plugin_state.cpp - the plug-in's shared state, its access to scene nodes,
 * the guarded vector magnitude that orbit mechanics and attitude share, and
 * the finiteness tests of telemetry values and orbital elements.
 */
#include <math.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

int32_t earth_node, earth_dir_node, horizon_node, iss_state_node, j2_att_node, iss_att_node,
    iss_pos_node, solar_att_node;
int32_t debug_state, debug_oe;
TAVRI_KESHISP_COMM *kesh_isp_comm;
double start_time;
double LastISSTimeTag;
double StaleTime;
ORBITAL_ELEMENTS OE;
RNP rnp;
UTIME myutime;
char LogBuffer[LOG_BUFFER_SIZE];
int32_t log_silenced;

/* Given: node_id, the attrib flag, on.  Sets (on) or clears the flag of a
 * node of the current scene, if the index names one.  Call inside a modify
 * bracket. */
void set_node_flag(int32_t node_id, int32_t flag, bool on)
{
    TVS_NODE *node = scene_node(node_id);
    if (node == nullptr)
        return;
    if (on)
        node->attrib |= flag;
    else
        node->attrib &= ~flag;
}

/* Given: node_id, pitch P, yaw Y and roll R (degrees).  Writes them into a
 * node of the current scene, if the index names one, and sends its notice
 * (mask 512); an angle that is not finite leaves its field as it was.  Call
 * inside a modify bracket. */
void set_node_rotation(int32_t node_id, double P, double Y, double R)
{
    TVS_NODE *node = scene_node(node_id);
    if (node != nullptr) {
        set_node_field(&node->P, P);
        set_node_field(&node->Y, Y);
        set_node_field(&node->R, R);
    }
    notice_node(node_id, 512);
}

/* Components smaller than this in size add nothing to a magnitude: their
 * squares would fall below the smallest normal double. */
static const double MAGNITUDE_GUARD = 0x1p-511;

/* Square of x, or 0 for |x| below 2^-511. */
static double guarded_square(double x)
{
    return (fabs(x) < MAGNITUDE_GUARD) ? 0.0 : x * x;
}

/* Given: v, a three-component vector.
 * Returns its length; a component below 2^-511 in size counts as 0. */
double guarded_magnitude(const double v[3])
{
    return sqrt(guarded_square(v[0]) + guarded_square(v[1]) + guarded_square(v[2]));
}

/* Given: v, n values (telemetry as read).
 * Returns true when every one is finite: no NaN, no infinity. */
bool all_finite(const double *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!isfinite(v[i]))
            return false;
    return true;
}

/* Given: OE, an element record.
 * Returns true when none of its sixteen fields is a NaN or an infinity. */
bool elements_finite(const ORBITAL_ELEMENTS *OE)
{
    static_assert(sizeof(ORBITAL_ELEMENTS) == 16 * sizeof(double), "sixteen doubles");
    const double f[16] = {
        OE->semi_major_axis, OE->semiparam,     OE->e_mag,       OE->inclination,
        OE->arg_periapsis,   OE->long_asc_node, OE->r_mag,       OE->vel_mag,
        OE->true_anom,       OE->mean_anom,     OE->mean_motion, OE->orbital_anom,
        OE->sin_v,           OE->cos_v,         OE->orb_energy,  OE->orb_ang_momentum};
    return all_finite(f, 16);
}
