/*
 * node_values.h - the node fields the runner watches after every frame,
 * in the column order of the frames CSV, and where they are read from.
 */
#ifndef TAVRI_RUN_NODE_VALUES_H
#define TAVRI_RUN_NODE_VALUES_H

#include "tavri.h"

namespace tavri_run
{

/* HORIZON.z is the altitude plus this radius, km. */
constexpr double HORIZON_RADIUS_KM = 6371.0;

/* The node fields of a row, in column order after frame and time. */
enum NodeValue : int {
    EARTH_P,
    EARTH_Y,
    EARTH_DIR_P,
    EARTH_DIR_Y,
    EARTH_DIR_R,
    HORIZON_Z,
    ISS_STATE_X,
    ISS_STATE_ATTRIB,
    ISS_INERTIAL_ATT_P,
    ISS_INERTIAL_ATT_Y,
    ISS_INERTIAL_ATT_R,
    J2000_ATT_P,
    J2000_ATT_Y,
    J2000_ATT_R,
    SOLAR_LOS_ATT_P,
    SOLAR_LOS_ATT_Y,
    SOLAR_LOS_ATT_R,
    ISS_INERTIAL_POS_X,
    ISS_INERTIAL_POS_Y,
    ISS_INERTIAL_POS_Z,
    NODE_VALUE_COUNT
};

/* The header line, without its newline. */
extern const char *const FRAME_CSV_HEADER;

/* The eight scene nodes of the plug-in, in the order of its lookups. */
extern const char *const PLUGIN_NODE_NAMES[8];

/* The nodes a row is read from. */
struct SceneNodes {
    const TVS_NODE *earth, *earth_dir, *horizon, *iss_state, *iss_inertial_att, *j2000_att,
        *solar_los_att, *iss_inertial_pos;
};

/* The twenty node values of a row, in column order. */
void read_node_values(const SceneNodes &nodes, double values[NODE_VALUE_COUNT]);

} // namespace tavri_run

#endif
