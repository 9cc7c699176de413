/*
 * telemetry_row.cpp - names of the telemetry channels.
 */
#include "telemetry_row.h"

#include <vector>

#include "keshisp_standin.h"

namespace tavri_run
{

namespace
{

// Indexed by the number of a Channel, so the order must follow the enum: entry 2 is POSITION[0]
// for pos_x, entry 8 is LVLH_QUAT[0] for lvlh_0. Two swapped entries would still compile but would
// mislabel both channels.
const char *const NAMES[CHANNEL_COUNT] = {
    keshisp_standin::COARSE_TIME_TAG, keshisp_standin::FINE_TIME_TAG,
    keshisp_standin::POSITION[0],     keshisp_standin::POSITION[1],
    keshisp_standin::POSITION[2],     keshisp_standin::VELOCITY[0],
    keshisp_standin::VELOCITY[1],     keshisp_standin::VELOCITY[2],
    keshisp_standin::LVLH_QUAT[0],    keshisp_standin::LVLH_QUAT[1],
    keshisp_standin::LVLH_QUAT[2],    keshisp_standin::LVLH_QUAT[3],
    keshisp_standin::J2000_QUAT[0],   keshisp_standin::J2000_QUAT[1],
    keshisp_standin::J2000_QUAT[2],   keshisp_standin::J2000_QUAT[3],
    keshisp_standin::SOLAR_LOS[0],    keshisp_standin::SOLAR_LOS[1],
    keshisp_standin::SOLAR_LOS[2]};

const std::vector<std::string> &name_strings()
{
    // Built from NAMES on the first call and kept until the program ends, so references from
    // channel_name_string stay valid.
    static const std::vector<std::string> names(NAMES, NAMES + CHANNEL_COUNT);
    return names;
}

} // namespace

const char *channel_name(Channel channel)
{
    return NAMES[static_cast<int>(channel)];
}

const char *channel_name(int channel)
{
    return NAMES[channel];
}

const std::string &channel_name_string(int channel)
{
    return name_strings()[static_cast<std::size_t>(channel)];
}

int channel_of_name(const std::string &name)
{
    // Compares the text exactly, case included, and returns the index, which is also the Channel's
    // number.
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (name == NAMES[c])
            return c;
    return -1;
}

} // namespace tavri_run
