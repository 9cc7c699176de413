/*
 * node_values.cpp - reading the watched node fields.
 */
#include "node_values.h"

namespace tavri_run
{

// Copies twenty fields of eight scene nodes into an array that follows the columns of the CSV
// header after frame and time. The header text and the NodeValue enumerators must keep the same
// order, since nothing compares them: the static_assert in the header file checks only the count.
const char *const FRAME_CSV_HEADER =
    "frame,time,EARTH.P,EARTH.Y,EARTH_DIR.P,EARTH_DIR.Y,EARTH_DIR.R,HORIZON.z,ISS_STATE.x,"
    "ISS_STATE.attrib,ISS_INERTIAL_ATT.P,ISS_INERTIAL_ATT.Y,ISS_INERTIAL_ATT.R,J2000_ATT.P,"
    "J2000_ATT.Y,J2000_ATT.R,SOLAR_LOS_ATT.P,SOLAR_LOS_ATT.Y,SOLAR_LOS_ATT.R,ISS_INERTIAL_POS.x,"
    "ISS_INERTIAL_POS.y,ISS_INERTIAL_POS.z";

// J2000_ATT stands before ISS_INERTIAL_ATT here but after it in the CSV header and in SceneNodes,
// so an index into this list fits neither.
const char *const PLUGIN_NODE_NAMES[8] = {
    "EARTH",     "EARTH_DIR",        "HORIZON",          "ISS_STATE",
    "J2000_ATT", "ISS_INERTIAL_ATT", "ISS_INERTIAL_POS", "SOLAR_LOS_ATT"};

// All eight pointers are followed without a test, so each must be set before the call.
void read_node_values(const SceneNodes &n, NodeValues &v)
{
    v[NodeValue::earth_p] = n.earth->P;
    v[NodeValue::earth_y] = n.earth->Y;
    v[NodeValue::earth_dir_p] = n.earth_dir->P;
    v[NodeValue::earth_dir_y] = n.earth_dir->Y;
    v[NodeValue::earth_dir_r] = n.earth_dir->R;
    v[NodeValue::horizon_z] = n.horizon->z;
    v[NodeValue::iss_state_x] = n.iss_state->x;
    v[NodeValue::iss_state_attrib] = n.iss_state->attrib;
    v[NodeValue::iss_inertial_att_p] = n.iss_inertial_att->P;
    v[NodeValue::iss_inertial_att_y] = n.iss_inertial_att->Y;
    v[NodeValue::iss_inertial_att_r] = n.iss_inertial_att->R;
    v[NodeValue::j2000_att_p] = n.j2000_att->P;
    v[NodeValue::j2000_att_y] = n.j2000_att->Y;
    v[NodeValue::j2000_att_r] = n.j2000_att->R;
    v[NodeValue::solar_los_att_p] = n.solar_los_att->P;
    v[NodeValue::solar_los_att_y] = n.solar_los_att->Y;
    v[NodeValue::solar_los_att_r] = n.solar_los_att->R;
    v[NodeValue::iss_inertial_pos_x] = n.iss_inertial_pos->x;
    v[NodeValue::iss_inertial_pos_y] = n.iss_inertial_pos->y;
    v[NodeValue::iss_inertial_pos_z] = n.iss_inertial_pos->z;
}

} // namespace tavri_run
