/*
 * tavri_vendra.h - declarations of the tavri_vendra plug-in.
 *
 * The plug-in turns ISS telemetry into the motion of scene nodes: the Earth
 * under the station, the horizon height, the ground-track heading, the
 * attitude indicators and a state indicator.  All lasting state is
 * file-scope and zero at load; nothing is allocated or freed.
 */
#ifndef TAVRI_VENDRA_H
#define TAVRI_VENDRA_H

#include <math.h>
#include <stdint.h>

#include "rnp.h"
#include "tavri.h"
#include "tavri_keshisp_comm.h"
#include "univ_time.h"

/* Classical orbital elements and derived quantities; metres, seconds,
 * radians. */
typedef struct ORBITAL_ELEMENTS {
    double semi_major_axis;  /* a; r_mag if circular, 0 if parabolic, < 0 if hyperbolic */
    double semiparam;        /* p */
    double e_mag;            /* eccentricity */
    double inclination;      /* [0, pi] */
    double arg_periapsis;    /* [0, 2pi]; longitude of periapsis if equatorial */
    double long_asc_node;    /* [0, 2pi]; 0 if equatorial */
    double r_mag;            /* distance at the last conversion */
    double vel_mag;          /* speed at the last conversion */
    double true_anom;        /* nu; argument of latitude / true longitude if circular */
    double mean_anom;        /* M, never reduced */
    double mean_motion;      /* n, rad/s */
    double orbital_anom;     /* E, H, B or nu, by orbit class */
    double sin_v;            /* sin(true_anom) */
    double cos_v;            /* cos(true_anom) */
    double orb_energy;       /* v^2/2 - mu/r */
    double orb_ang_momentum; /* |r x v| */
} ORBITAL_ELEMENTS;

/* Orbit classes: one tolerance for every test of the orbit mechanics. */
constexpr double ORBIT_TOLERANCE = 1e-15;
inline bool orbit_is_circular(double e)
{
    return e < ORBIT_TOLERANCE;
}
inline bool orbit_is_elliptic(double e)
{
    return !orbit_is_circular(e) && e < 1.0 - ORBIT_TOLERANCE;
}
inline bool orbit_is_hyperbolic(double e)
{
    return !orbit_is_circular(e) && !orbit_is_elliptic(e) && e > 1.0 + ORBIT_TOLERANCE;
}
inline bool orbit_is_parabolic(double e)
{
    return !orbit_is_circular(e) && !orbit_is_elliptic(e) && !orbit_is_hyperbolic(e);
}
constexpr double ORBIT_PI = 3.141592653589793;
constexpr double ORBIT_TWO_PI = 6.283185307179586;
inline bool orbit_is_prograde_equatorial(double i)
{
    return i < ORBIT_TOLERANCE;
}
inline bool orbit_is_retrograde_equatorial(double i)
{
    return i > ORBIT_PI - ORBIT_TOLERANCE;
}
inline bool orbit_is_equatorial(double i)
{
    return orbit_is_prograde_equatorial(i) || orbit_is_retrograde_equatorial(i);
}

/* Fixed settings. */
constexpr double MAX_POSITION_DIFF = 1000.0;     /* m, per axis */
constexpr int32_t MAX_CONSECUTIVE_MISMATCH = 50; /* samples in a row */
constexpr int32_t VRD_FLASH_NODE = 2;            /* EARTH attrib flag enabling the cycle */

/* Earth's gravitational parameter used by the frame cycle, m^3/s^2. */
constexpr double VENDRA_MU = 3.986012e14;

/* ---- Shared state (plugin_state.cpp) ---------------------------------- */
extern int32_t earth_node, earth_dir_node, horizon_node, iss_state_node, j2_att_node, iss_att_node,
    iss_pos_node, solar_att_node;
extern int32_t debug_state, debug_oe;
extern TAVRI_KESHISP_COMM *kesh_isp_comm;
extern double start_time;
extern double LastISSTimeTag;
extern double StaleTime;
extern ORBITAL_ELEMENTS OE;
extern RNP rnp;
extern UTIME myutime;
constexpr int LOG_BUFFER_SIZE = 512;
extern char LogBuffer[LOG_BUFFER_SIZE];

/* Given: node_id, a node index looked up by name at start (-1 when the host
 * lacks the node).  Returns the node of the current scene TVV_scene, or null
 * when there is no scene or the index lies outside its node list: every node
 * access of the plug-in goes through here.  Inline: a frame makes a dozen
 * of these. */
inline TVS_NODE *scene_node(int32_t node_id)
{
    TVS_SCENE *scene = TVV_scene;
    if (scene == nullptr || scene->node_list == nullptr || node_id < 0 ||
        node_id >= scene->num_nodes)
        return nullptr;
    return &scene->node_list[node_id];
}
/* Given: node_id and the field mask (512 rotations or z, 256 x, y, z).
 * Sends the host's modified notice only for a node of the current scene. */
inline void notice_node(int32_t node_id, int32_t mask)
{
    if (scene_node(node_id) != nullptr)
        TVF_ModifiedNode(node_id, mask);
}
/* Given: field, a double field of a scene node; value, what to show.
 * Writes value only when it is finite: a NaN or an infinity leaves the
 * field as it was.  Every node field the plug-in writes goes through here.
 * Inline: a frame writes a dozen fields. */
inline void set_node_field(double *field, double value)
{
    if (isfinite(value))
        *field = value;
}
/* Sets or clears an attrib flag of a node of the current scene (inside a
 * modify bracket); nothing for an index that names no node. */
void set_node_flag(int32_t node_id, int32_t flag, bool on);
/* Writes P, Y, R (degrees) of a node of the current scene and sends its
 * notice 512 (inside a modify bracket); nothing for an index that names no
 * node. */
void set_node_rotation(int32_t node_id, double P, double Y, double R);
/* Guarded magnitude: components below 2^-511 in size count as 0. */
double guarded_magnitude(const double v[3]);
/* True when none of the n values is a NaN or an infinity. */
bool all_finite(const double *v, int n);
/* True when every field of the element record is finite. */
bool elements_finite(const ORBITAL_ELEMENTS *OE);

/* ---- Plug-in frame (tavri_vendra.cpp, frame_cycle.cpp, state_keeping.cpp) */
extern "C" int32_t TVF_InitializePluginCB(TVS_PLUGIN *plugin);
void UpdateState(void);
void initialize_orbital_state(const double inertial_pos[3], const double inertial_vel[3]);
int32_t CheckDataValidity(const double reportedPos[3], const double estimatedpos[3]);
/* Given: the measured J2000 position (m) and velocity (m/s).  Returned:
 * elements, the plug-in's orbit record OE rebuilt from the state vector by
 * orb_car_to_elem into a copy (OE itself is not changed).  Returns true when
 * every field of the copy is finite and the copy gives the sample back. */
bool sample_elements(const double pos[3], const double vel[3], ORBITAL_ELEMENTS *elements);
/* Given: elements, an orbit made from a sample; pos, the sample's position
 * (m).  Returns true when a copy of the orbit at zero elapsed time
 * (orb_elem_to_car, nothing logged) has a finite state whose position lies
 * within MAX_POSITION_DIFF of pos on every axis. */
bool elements_give_back_sample(const ORBITAL_ELEMENTS *elements, const double pos[3]);

/* ---- Telemetry readers (telemetry_readers.cpp) ------------------------- */
int32_t GetISSTimeTag(double *TimeTag);
int32_t GetISSPosVel(double pos[3], double vel[3]);
int32_t GetSolarLOS(double SLOS[3]);
int32_t GetJ2000Quat(double J2Quat[4]);
int32_t GetISSLVLH(double LVLH[4]);

/* ---- Orbit mechanics (kepler_solvers.cpp, anomaly_conversions.cpp,
 *      orbit_elements.cpp, orbit_propagation.cpp) ------------------------ */
int32_t KepEqtnE(double M, double e, double *E);
int32_t KepEqtnH(double M, double e, double *H);
int32_t KepEqtnB(double M, double *B);
void mean_anom_to_nu(ORBITAL_ELEMENTS *OE, double dt);
void nu_to_anomalies(ORBITAL_ELEMENTS *OE);
void orb_car_to_elem(const double pos[3], const double vel[3], double mu, ORBITAL_ELEMENTS *OE);
void orb_elem_to_car(double mu, ORBITAL_ELEMENTS *OE, double dt, double pos[3], double vel[3]);
void get_estimated_position(double mu, ORBITAL_ELEMENTS *OE, double dt, double estimated_pos[3],
                            double estimated_vel[3]);
/* The frame cycle's propagation: as get_estimated_position and
 * mean_anom_to_nu, except that the true anomaly of the plug-in's record OE
 * is left owed (no frame reads it) and settled, from the same sine and
 * cosine, by the next orb_car_to_elem, mean_anom_to_nu or settle_true_anom
 * of OE.  Any other record is advanced in full. */
void get_estimated_position_frame(double mu, ORBITAL_ELEMENTS *OE, double dt,
                                  double estimated_pos[3], double estimated_vel[3]);
void mean_anom_to_nu_frame(ORBITAL_ELEMENTS *OE, double dt);
void settle_true_anom(ORBITAL_ELEMENTS *OE);

/* ---- Ground position (ground_position.cpp, ground_heading.cpp) --------- */
void Get_ECEF_Frame(double ecef_pos[3], const double inertial_pos[3]);
/* Geodetic latitude, longitude (degrees) and altitude (km) of an Earth-fixed
 * position in metres, in single precision.  Returns the number of Newton
 * passes, or -1 with the failure result (latitude -1, altitude -1). */
int32_t geodetic_lat_long_alt(const double pos[3], float *lat, float *lon, float *alt);
void CalcLatLong_PCS(const double pos[3]);
double calculate_orb_dir(double lat, double lon);
double avg_orb_dir(double current_orb_dir);
/* The heading ring's sample count after one more sample (ground_heading.cpp):
 * count + 1 up to 200, then folded back by whole rings into [101, 200]. */
int32_t next_loop_count(int32_t count);

/* ---- Attitude display (attitude_rotations.cpp, attitude_nodes.cpp) ----- */
void quat2euler(double ang_YPR[3], const double quat[4]);
void euler231(double angle[3], const double mat[3][3]);
void UpdateISSAttitude(void);
void UpdateJ2000Attitude(void);
void UpdateSunLOSAttitude(void);

#endif /* TAVRI_VENDRA_H */
