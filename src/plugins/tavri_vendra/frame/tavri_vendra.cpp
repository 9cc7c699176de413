/*
 * tavri_vendra.cpp - the plug-in's entry point: host check, node lookup,
 * version registration, options and installation of the frame function.
 */
#include <string.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

namespace
{

/* Build stamp "HH:MM:SS-Mmm dd yyyy", from the compiler's time and date of
 * this translation unit (a day below 10 is written with a leading zero). */
const char *build_stamp()
{
    static char stamp[sizeof __TIME__ + sizeof __DATE__];
    if (stamp[0] == '\0') {
        snprintf(stamp, sizeof stamp, "%s-%s", __TIME__, __DATE__);
        char *day = stamp + sizeof __TIME__ + 4; /* after "HH:MM:SS-" and "Mmm " */
        if (*day == ' ')
            *day = '0';
    }
    return stamp;
}

/* Looks up the eight scene nodes, in this order, storing each index as the
 * host returns it. */
void look_up_nodes()
{
    earth_node = TVF_GetNodeID("EARTH");
    earth_dir_node = TVF_GetNodeID("EARTH_DIR");
    horizon_node = TVF_GetNodeID("HORIZON");
    iss_state_node = TVF_GetNodeID("ISS_STATE");
    j2_att_node = TVF_GetNodeID("J2000_ATT");
    iss_att_node = TVF_GetNodeID("ISS_INERTIAL_ATT");
    iss_pos_node = TVF_GetNodeID("ISS_INERTIAL_POS");
    solar_att_node = TVF_GetNodeID("SOLAR_LOS_ATT");
}

/* Switches the option flags on for the whole arguments "-debug_state" and
 * "-debug_oe" among argv[1] .. argv[argc-1]. */
void read_options(const TVS_PLUGIN *plugin)
{
    if (plugin->argc <= 1 || plugin->argv == nullptr)
        return;
    for (int32_t i = 1; i < plugin->argc; ++i) {
        const char *arg = plugin->argv[i];
        if (arg == nullptr)
            continue;
        if (strcmp(arg, "-debug_state") == 0)
            debug_state = 1;
        if (strcmp(arg, "-debug_oe") == 0)
            debug_oe = 1;
    }
}

} // namespace

/* Entry point, called once by the host with the plug-in's record.
 * Returns 1 when the frame function is installed, 0 when the plug-in does
 * not run inside the kivo application. */
extern "C" __attribute__((visibility("default"))) int32_t TVF_InitializePluginCB(TVS_PLUGIN *plugin)
{
    if (TVF_GetDataFromProcess("TVS_KIVO") == nullptr) {
        VENDRA_STATUS("UNABLE TO GET kivo.  tavri_vendra wil not work");
        return 0;
    }
    look_up_nodes();
    TVF_RegisterPluginVersion(plugin, build_stamp());
    read_options(plugin);
    TVF_InstallPluginFunction(plugin->handle, UpdateState, 1);
    return 1;
}
