/*
 * clock_probe_plugin.cpp - a plug-in module for the runner's tests.
 *
 * Its frame function reads the computer's UTC clock the way tavri_vendra
 * does (clock_gettime(CLOCK_REALTIME, ...)) and writes the reading into the
 * EARTH node: P = whole seconds, Y = nanoseconds; it also counts its calls
 * in ISS_STATE.x.  probe_realtime() reads the same clock for in-process
 * tests.  With the option "-refuse" the entry point refuses to run; with
 * "-say" every frame writes the line "probe frame N" (N = 0, 1, ...) to
 * standard error; with "-log=TEXT" it logs TEXT as a status line when it
 * loads.
 */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "tavri.h"

namespace
{

int32_t earth = -1, iss_state = -1;
bool say = false;
long frames_run = 0;

void probe_frame()
{
    if (say)
        fprintf(stderr, "probe frame %ld\n", frames_run);
    ++frames_run;
    struct timespec now = {0, 0};
    clock_gettime(CLOCK_REALTIME, &now);
    TVF_BgnModifyScene(TVV_scene);
    if (earth >= 0 && earth < TVV_scene->num_nodes) {
        TVV_scene->node_list[earth].P = static_cast<double>(now.tv_sec);
        TVV_scene->node_list[earth].Y = static_cast<double>(now.tv_nsec);
    }
    if (iss_state >= 0 && iss_state < TVV_scene->num_nodes)
        TVV_scene->node_list[iss_state].x += 1.0;
    TVF_EndModifyScene(TVV_scene);
    TVF_ExecuteCore();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int probe_realtime(struct timespec *tp)
{
    return clock_gettime(CLOCK_REALTIME, tp);
}

extern "C" __attribute__((visibility("default"))) int32_t TVF_InitializePluginCB(TVS_PLUGIN *plugin)
{
    for (int32_t i = 1; i < plugin->argc; ++i)
        if (strcmp(plugin->argv[i], "-refuse") == 0) {
            TVF_LogStatusF("clock probe refuses to run", "clock_probe", __LINE__);
            return 0;
        }
    for (int32_t i = 1; i < plugin->argc; ++i) {
        say = say || strcmp(plugin->argv[i], "-say") == 0;
        if (strncmp(plugin->argv[i], "-log=", 5) == 0)
            TVF_LogStatusF(plugin->argv[i] + 5, "clock_probe", __LINE__);
    }
    earth = TVF_GetNodeID("EARTH");
    iss_state = TVF_GetNodeID("ISS_STATE");
    TVF_InstallPluginFunction(plugin->handle, probe_frame, 1);
    return 1;
}
