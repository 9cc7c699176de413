/*
 * attitude_nodes.cpp - the attitude indicator nodes: LVLH and J2000
 * attitude as yaw, pitch and roll, and the Sun line of sight as the turn of
 * a frame whose x axis points at the Sun.
 */
#include <math.h>
#include <stdio.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

static const double RAD_TO_DEG = 57.2957795;
static const double TWO_PI = 6.283185307179586;

/* attrib flag: on ISS_INERTIAL_ATT it opens the LVLH update; on ISS_STATE
 * it tells the scene that telemetry cannot be read. */
static const int32_t ATTITUDE_FLAG = 4;

/* Sun line-of-sight cases: within about 0.115 degrees of the eye axis or of
 * straight behind it; shorter vectors count as zero. */
static const double PARALLEL_COSINE = 0.999998;
static const double MIN_LOS_LENGTH = 1e-12;

/* Is the LVLH attitude update switched on?  A missing node counts as off. */
static bool iss_attitude_gate_open(void)
{
    const TVS_NODE *node = scene_node(iss_att_node);
    return node != nullptr && (node->attrib & ATTITUDE_FLAG) != 0;
}

/* Reads the LVLH-to-body quaternion and shows it on ISS_INERTIAL_ATT as yaw,
 * pitch and roll (degrees), while that node's flag 4 is set.  An unreadable
 * quaternion, or one with a component that is not finite, sets flag 4 of
 * ISS_STATE; a shown one clears it. */
void UpdateISSAttitude(void)
{
    double LVLHQuat[4] = {0.0, 0.0, 0.0, 0.0};
    double angYPR[3] = {0.0, 0.0, 0.0};

    const int32_t LocalStatus = GetISSLVLH(LVLHQuat);
    if (LocalStatus != 0 || !all_finite(LVLHQuat, 4)) {
        VENDRA_WARNINGF("WARNING!  Unable to get ISS LVLH to Body Quaterion\n");
        TVF_BgnModifyScene(TVV_scene);
        set_node_flag(iss_state_node, ATTITUDE_FLAG, true);
        TVF_EndModifyScene(TVV_scene);
        return;
    }
    if (!iss_attitude_gate_open()) {
        if (debug_state)
            fprintf(stderr, "Message! ISS Attitude update is OFF\n");
        return;
    }

    quat2euler(angYPR, LVLHQuat);
    const double yaw = angYPR[0] * RAD_TO_DEG;
    const double pitch = angYPR[1] * RAD_TO_DEG;
    const double roll = angYPR[2] * RAD_TO_DEG;

    TVF_BgnModifyScene(TVV_scene);
    set_node_flag(iss_state_node, ATTITUDE_FLAG, false);
    set_node_rotation(iss_att_node, pitch, yaw, roll);
    TVF_EndModifyScene(TVV_scene);

    if (debug_state)
        fprintf(stderr, "ATT %lf %lf %lf %lf\n\n", LastISSTimeTag, yaw, pitch, roll);
}

/* Reads the J2000-to-body quaternion and shows it on J2000_ATT as yaw, pitch
 * and roll (degrees).  An unreadable or not finite quaternion keeps the node. */
void UpdateJ2000Attitude(void)
{
    double J2Quat[4] = {0.0, 0.0, 0.0, 0.0};
    double angYPR[3] = {0.0, 0.0, 0.0};

    const int32_t LocalStatus = GetJ2000Quat(J2Quat);
    if (LocalStatus != 0 || !all_finite(J2Quat, 4)) {
        VENDRA_WARNINGF("WARNING!  Unable to get J2000 Quaterion\n");
        return;
    }

    quat2euler(angYPR, J2Quat);
    const double yaw = angYPR[0] * RAD_TO_DEG;
    const double pitch = angYPR[1] * RAD_TO_DEG;
    const double roll = angYPR[2] * RAD_TO_DEG;

    TVF_BgnModifyScene(TVV_scene);
    set_node_rotation(j2_att_node, pitch, yaw, roll);
    TVF_EndModifyScene(TVV_scene);

    if (debug_state)
        fprintf(stderr, "J2 ATT %lf %lf %lf %lf\n\n", LastISSTimeTag, yaw, pitch, roll);
}

/* Given: v.  Returned: unit, v divided by its guarded length, or (0, 0, 0)
 * when that length is at most 1e-12. */
static void normalize_los(double unit[3], const double v[3])
{
    const double length = guarded_magnitude(v);
    for (int i = 0; i < 3; i++)
        unit[i] = (length > MIN_LOS_LENGTH) ? v[i] / length : 0.0;
}

/* Given: unit axis a, cosine d and sine s of the turn angle.  Returned: m,
 * the direction-cosine matrix of the frame turned through that angle about a
 * (Euler axis and angle; Wertz, Spacecraft Attitude Determination and
 * Control, 12.1). */
static void axis_angle_matrix(double m[3][3], const double a[3], double d, double s)
{
    const double tt = 1.0 - d;
    m[0][0] = tt * a[0] * a[0] + d;
    m[0][1] = tt * a[0] * a[1] + s * a[2];
    m[0][2] = tt * a[0] * a[2] - s * a[1];
    m[1][0] = tt * a[0] * a[1] - s * a[2];
    m[1][1] = tt * a[1] * a[1] + d;
    m[1][2] = tt * a[1] * a[2] + s * a[0];
    m[2][0] = tt * a[0] * a[2] + s * a[1];
    m[2][1] = tt * a[1] * a[2] - s * a[0];
    m[2][2] = tt * a[2] * a[2] + d;
}

/* Given: SolarLOS, the Sun line of sight.  Returned: SolarLOS_PYR, the 2-3-1
 * triple [pitch, yaw, roll] (rad) of the shortest turn that carries the eye
 * axis (1, 0, 0) onto the Sun direction. */
static void sun_los_angles(double SolarLOS_PYR[3], const double SolarLOS[3])
{
    static const double eye[3] = {1.0, 0.0, 0.0};
    double SolarLOS_norm[3], SolarLOS_cross[3], axis[3], SolarLOS_matrix[3][3];

    normalize_los(SolarLOS_norm, SolarLOS);
    const double eye_dot_los =
        eye[0] * SolarLOS_norm[0] + eye[1] * SolarLOS_norm[1] + eye[2] * SolarLOS_norm[2];
    const double angle = acos(eye_dot_los);
    const double sin_of_angle = sin(angle);

    if (eye_dot_los > PARALLEL_COSINE) {
        SolarLOS_PYR[0] = SolarLOS_PYR[1] = SolarLOS_PYR[2] = 0.0;
        return;
    }
    if (eye_dot_los < -PARALLEL_COSINE) {
        SolarLOS_PYR[0] = SolarLOS_PYR[1] = SolarLOS_PYR[2] = TWO_PI;
        return;
    }
    SolarLOS_cross[0] = eye[1] * SolarLOS_norm[2] - eye[2] * SolarLOS_norm[1];
    SolarLOS_cross[1] = eye[2] * SolarLOS_norm[0] - eye[0] * SolarLOS_norm[2];
    SolarLOS_cross[2] = eye[0] * SolarLOS_norm[1] - eye[1] * SolarLOS_norm[0];
    normalize_los(axis, SolarLOS_cross);
    axis_angle_matrix(SolarLOS_matrix, axis, eye_dot_los, sin_of_angle);
    euler231(SolarLOS_PYR, SolarLOS_matrix);
}

/* Reads the Sun line of sight and shows it on SOLAR_LOS_ATT as pitch, yaw
 * and roll (degrees) of the frame whose x axis points at the Sun.  An
 * unreadable or not finite Sun vector keeps the node. */
void UpdateSunLOSAttitude(void)
{
    double SolarLOS[3] = {0.0, 0.0, 0.0};
    double SolarLOS_PYR[3] = {0.0, 0.0, 0.0};

    const int32_t LocalStatus = GetSolarLOS(SolarLOS);
    if (LocalStatus != 0 || !all_finite(SolarLOS, 3)) {
        VENDRA_WARNING("WARNING! Unable to get Solar LOS XYZ\n");
        return;
    }

    sun_los_angles(SolarLOS_PYR, SolarLOS);
    TVF_BgnModifyScene(TVV_scene);
    set_node_rotation(solar_att_node, SolarLOS_PYR[0] * RAD_TO_DEG, SolarLOS_PYR[1] * RAD_TO_DEG,
                      SolarLOS_PYR[2] * RAD_TO_DEG);
    TVF_EndModifyScene(TVV_scene);
}
