/*
 * telemetry_readers.cpp - readers of the ISS telemetry served by the KeshISP
 * plug-in through its channel kesh_isp_comm, one named value per call.
 *
 * Each reader asks for the names of its quantity in a fixed order.  A
 * failing name is reported as a warning and its channel status returned at
 * once; the vector readers have then already stored the values read before
 * it.  Values are not range-checked here; only the inertial-position node
 * is kept from a position that is not finite, and a time tag that is not
 * finite counts as unreadable.
 */
#include <math.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

namespace
{

/* A telemetry name with the warning logged when it cannot be read. */
struct TelemetryItem {
    const char *name;
    const char *failure;
};

#define KESH_ITEM(n)                                                                               \
    {                                                                                              \
        n, "Warning!  Unable to get value for " n " from KeshISP plugin"                           \
    }
#define KESH_SUN_ITEM(n)                                                                           \
    {                                                                                              \
        n, "Warning! Unable to get value for " n " from KeshIsp plugin"                            \
    }

const TelemetryItem COARSE_TAG = KESH_ITEM("USGNC_PS_Pointing_Coarse_Time_Tag");
const TelemetryItem FINE_TAG = KESH_ITEM("USGNC_PS_PD_Fine_Pointing_Fine_Time_Tag");
const TelemetryItem POS_VEL[6] = {KESH_ITEM("CDT_PS_PDInertPosX"), KESH_ITEM("CDT_PS_PDInertPosY"),
                                  KESH_ITEM("CDT_PS_PDInertPosZ"), KESH_ITEM("CDT_PS_PDInertVelX"),
                                  KESH_ITEM("CDT_PS_PDInertVelY"), KESH_ITEM("CDT_PS_PDInertVelZ")};
const TelemetryItem SOLAR_LOS[3] = {KESH_SUN_ITEM("CDT_PS_PDSolarLOSX"),
                                    KESH_SUN_ITEM("CDT_PS_PDSolarLOSY"),
                                    KESH_SUN_ITEM("CDT_PS_PDSolarLOSZ")};
const TelemetryItem J2000_QUAT[4] = {
    KESH_ITEM("CDT_CA_J2000toBody_0"), KESH_ITEM("CDT_CA_J2000toBody_1"),
    KESH_ITEM("CDT_CA_J2000toBody_2"), KESH_ITEM("CDT_CA_J2000toBody_3")};
const TelemetryItem LVLH_QUAT[4] = {KESH_ITEM("CDT_CA_QuatLVLH_0"), KESH_ITEM("CDT_CA_QuatLVLH_1"),
                                    KESH_ITEM("CDT_CA_QuatLVLH_2"), KESH_ITEM("CDT_CA_QuatLVLH_3")};

#undef KESH_ITEM
#undef KESH_SUN_ITEM

const char *const NULL_CHANNEL = "Warning!  kesh_isp_comm is NULL!  KeshIsp plugin running? ";
const char *const NULL_CHANNEL_SUN = "Warning! kesh_isp_comm is NULL! KeshIsp plugin running? ";

/* Reads items[0..count-1] into out[0..count-1] in order, each value stored
 * as soon as it is read.  Returns 0, the failing channel status (after its
 * warning), or -1 without a channel. */
int32_t read_vector(const TelemetryItem *items, int count, double *out, const char *null_text)
{
    if (kesh_isp_comm == nullptr) {
        VENDRA_WARNING(null_text);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        double value = 0.0;
        int32_t status = kesh_isp_comm->TAVRI_GetKeshISPVal(items[i].name, &value);
        if (status != 0) {
            VENDRA_WARNING(items[i].failure);
            return status;
        }
        out[i] = value;
    }
    return 0;
}

} // namespace

/* Time tag of the current sample: coarse plus fine, telemetry units.
 * A coarse tag of 0.0, and a tag that is not finite, count as unreadable
 * (the latter without a warning of its own).  Writes *TimeTag only on
 * success; returns 0, or -1 on any failure (warnings only with -debug_state).
 * Called only once the frame cycle has found the channel. */
int32_t GetISSTimeTag(double *TimeTag)
{
    double coarse = 0.0, fine = 0.0;
    if (kesh_isp_comm->TAVRI_GetKeshISPVal(COARSE_TAG.name, &coarse) != 0 || coarse == 0.0) {
        if (debug_state)
            VENDRA_WARNING(COARSE_TAG.failure);
        return -1;
    }
    if (kesh_isp_comm->TAVRI_GetKeshISPVal(FINE_TAG.name, &fine) != 0) {
        if (debug_state)
            VENDRA_WARNING(FINE_TAG.failure);
        return -1;
    }
    const double tag = coarse + fine;
    if (!isfinite(tag))
        return -1; /* a NaN tag never equals the last one: every run would look fresh */
    *TimeTag = tag;
    return 0;
}

/* J2000 position (m) and velocity (m/s).  Both outputs are written only when
 * all six values were read; then, with TVV_double_on and a position whose
 * three values are finite, the ISS_INERTIAL_POS node is moved to 12 times
 * the position (a coordinate that overflows there keeps its field).  Returns 0, the channel status
 * of the first failing name, or -1 without a channel. */
int32_t GetISSPosVel(double pos[3], double vel[3])
{
    double values[6];
    if (kesh_isp_comm == nullptr) {
        VENDRA_WARNING(NULL_CHANNEL);
        return -1;
    }
    for (int i = 0; i < 6; ++i) {
        int32_t status = kesh_isp_comm->TAVRI_GetKeshISPVal(POS_VEL[i].name, &values[i]);
        if (status != 0) {
            VENDRA_WARNING(POS_VEL[i].failure);
            return status;
        }
    }
    for (int i = 0; i < 3; ++i) {
        pos[i] = values[i];
        vel[i] = values[i + 3];
    }
    if (TVV_double_on && all_finite(pos, 3)) {
        TVF_BgnModifyScene(TVV_scene);
        if (TVS_NODE *node = scene_node(iss_pos_node)) {
            set_node_field(&node->x, pos[0] * 12.0);
            set_node_field(&node->y, pos[1] * 12.0);
            set_node_field(&node->z, pos[2] * 12.0);
        }
        notice_node(iss_pos_node, 256);
        TVF_EndModifyScene(TVV_scene);
    }
    if (debug_state) {
        VENDRA_STATUS("**************************************************\n");
        VENDRA_STATUSF("ISP Pos is %lf %lf %lf \n", pos[0], pos[1], pos[2]);
        VENDRA_STATUSF("ISP Vel is %lf %lf %lf \n", vel[0], vel[1], vel[2]);
        VENDRA_STATUS("**************************************************\n");
    }
    return 0;
}

/* Sun line of sight, three components. */
int32_t GetSolarLOS(double SLOS[3])
{
    return read_vector(SOLAR_LOS, 3, SLOS, NULL_CHANNEL_SUN);
}

/* J2000-to-body attitude quaternion, scalar first. */
int32_t GetJ2000Quat(double J2Quat[4])
{
    return read_vector(J2000_QUAT, 4, J2Quat, NULL_CHANNEL);
}

/* LVLH-to-body attitude quaternion, scalar first; listed with -debug_state. */
int32_t GetISSLVLH(double LVLH[4])
{
    int32_t status = read_vector(LVLH_QUAT, 4, LVLH, NULL_CHANNEL);
    if (status == 0 && debug_state)
        VENDRA_STATUSF("Attitude Quat: %lf %lf %lf %lf \n", LVLH[0], LVLH[1], LVLH[2], LVLH[3]);
    return status;
}
