/*
 * node_values.cpp - reading the watched node fields.
 */
#include "node_values.h"

namespace tavri_run
{

const char *const FRAME_CSV_HEADER =
    "frame,time,EARTH.P,EARTH.Y,EARTH_DIR.P,EARTH_DIR.Y,EARTH_DIR.R,HORIZON.z,ISS_STATE.x,"
    "ISS_STATE.attrib,ISS_INERTIAL_ATT.P,ISS_INERTIAL_ATT.Y,ISS_INERTIAL_ATT.R,J2000_ATT.P,"
    "J2000_ATT.Y,J2000_ATT.R,SOLAR_LOS_ATT.P,SOLAR_LOS_ATT.Y,SOLAR_LOS_ATT.R,ISS_INERTIAL_POS.x,"
    "ISS_INERTIAL_POS.y,ISS_INERTIAL_POS.z";

const char *const PLUGIN_NODE_NAMES[8] = {
    "EARTH",     "EARTH_DIR",        "HORIZON",          "ISS_STATE",
    "J2000_ATT", "ISS_INERTIAL_ATT", "ISS_INERTIAL_POS", "SOLAR_LOS_ATT"};

void read_node_values(const SceneNodes &n, double v[NODE_VALUE_COUNT])
{
    v[EARTH_P] = n.earth->P;
    v[EARTH_Y] = n.earth->Y;
    v[EARTH_DIR_P] = n.earth_dir->P;
    v[EARTH_DIR_Y] = n.earth_dir->Y;
    v[EARTH_DIR_R] = n.earth_dir->R;
    v[HORIZON_Z] = n.horizon->z;
    v[ISS_STATE_X] = n.iss_state->x;
    v[ISS_STATE_ATTRIB] = n.iss_state->attrib;
    v[ISS_INERTIAL_ATT_P] = n.iss_inertial_att->P;
    v[ISS_INERTIAL_ATT_Y] = n.iss_inertial_att->Y;
    v[ISS_INERTIAL_ATT_R] = n.iss_inertial_att->R;
    v[J2000_ATT_P] = n.j2000_att->P;
    v[J2000_ATT_Y] = n.j2000_att->Y;
    v[J2000_ATT_R] = n.j2000_att->R;
    v[SOLAR_LOS_ATT_P] = n.solar_los_att->P;
    v[SOLAR_LOS_ATT_Y] = n.solar_los_att->Y;
    v[SOLAR_LOS_ATT_R] = n.solar_los_att->R;
    v[ISS_INERTIAL_POS_X] = n.iss_inertial_pos->x;
    v[ISS_INERTIAL_POS_Y] = n.iss_inertial_pos->y;
    v[ISS_INERTIAL_POS_Z] = n.iss_inertial_pos->z;
}

} // namespace tavri_run
