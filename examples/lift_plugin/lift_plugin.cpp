/*
 * lift_plugin.cpp - the smallest useful tavri plug-in: it reads one item of
 * shared data and moves one scene node.
 *
 * Each frame it sets the z of the node BALLOON to rate * t, where rate is
 * the double (metres per second) another plug-in or the host publishes as
 * the shared data "LIFT_RATE" and t is the host time in seconds.  Without
 * the node or the data it refuses to run.
 */
#include "tavri.h"

namespace
{

int32_t balloon = -1;
const double *rate = nullptr;

void lift_frame()
{
    TVF_BgnModifyScene(TVV_scene);
    TVV_scene->node_list[balloon].z = *rate * TVF_GetSeconds();
    TVF_ModifiedNode(balloon, 256); /* x, y, z written */
    TVF_EndModifyScene(TVV_scene);
    TVF_ExecuteCore();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t TVF_InitializePluginCB(TVS_PLUGIN *plugin)
{
    balloon = TVF_GetNodeID("BALLOON");
    rate = static_cast<const double *>(TVF_GetDataFromProcess("LIFT_RATE"));
    if (balloon < 0 || rate == nullptr) {
        TVF_LogWarningF("lift: no node BALLOON or no shared data LIFT_RATE", __FILE__, __LINE__);
        return 0;
    }
    TVF_RegisterPluginVersion(plugin, "lift 1.0");
    TVF_InstallPluginFunction(plugin->handle, lift_frame, 1);
    return 1;
}
