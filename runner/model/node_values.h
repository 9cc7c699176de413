/*
 * node_values.h - the node fields the runner watches after every frame,
 * in the column order of the frames CSV, and where they are read from.
 */
#ifndef TAVRI_RUN_NODE_VALUES_H
#define TAVRI_RUN_NODE_VALUES_H

#include "indexed_array.h"
#include "tavri.h"

namespace tavri_run
{

/* HORIZON.z is the altitude plus this radius, km. */
constexpr double HORIZON_RADIUS_KM = 6371.0;

/* The node fields of a row, in column order after frame and time. */
enum class NodeValue : int {
    earth_p,
    earth_y,
    earth_dir_p,
    earth_dir_y,
    earth_dir_r,
    horizon_z,
    iss_state_x,
    iss_state_attrib,
    iss_inertial_att_p,
    iss_inertial_att_y,
    iss_inertial_att_r,
    j2000_att_p,
    j2000_att_y,
    j2000_att_r,
    solar_los_att_p,
    solar_los_att_y,
    solar_los_att_r,
    iss_inertial_pos_x,
    iss_inertial_pos_y,
    iss_inertial_pos_z,
};

/* The number of node values. */
constexpr int NODE_VALUE_COUNT = 20;
static_assert(static_cast<int>(NodeValue::iss_inertial_pos_z) + 1 == NODE_VALUE_COUNT);

/* The node values of a row: values[NodeValue::earth_p], or values[i] for
 * column i after frame and time. */
using NodeValues = IndexedArray<double, NodeValue, NODE_VALUE_COUNT>;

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
void read_node_values(const SceneNodes &nodes, NodeValues &values);

} // namespace tavri_run

#endif
