/*
 * plugin_state.cpp - the plug-in's shared state and its access to scene
 * nodes.
 */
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

/* Given: node_id, a node index looked up by name at start (-1 when the host
 * lacks the node).  Returns the node of the current scene TVV_scene, or null
 * when there is no scene or the index lies outside its node list. */
TVS_NODE *scene_node(int32_t node_id)
{
    TVS_SCENE *scene = TVV_scene;
    if (scene == nullptr || scene->node_list == nullptr || node_id < 0 ||
        node_id >= scene->num_nodes)
        return nullptr;
    return &scene->node_list[node_id];
}

/* Given: node_id and the field mask (512 rotations or z, 256 x, y, z).
 * Sends the host's modified notice only for a node of the current scene. */
void notice_node(int32_t node_id, int32_t mask)
{
    if (scene_node(node_id) != nullptr)
        TVF_ModifiedNode(node_id, mask);
}
