/*
 * telemetry_row.h - one telemetry sample as the runner hands it to the
 * stand-in KeshISP plug-in: the seventeen ISS quantities the plug-in reads,
 * each with a flag telling whether it can be read.
 */
#ifndef TAVRI_RUN_TELEMETRY_ROW_H
#define TAVRI_RUN_TELEMETRY_ROW_H

#include <cstdint>
#include <string>

namespace tavri_run
{

/* Telemetry channels, in the order in which the plug-in reads them during a
 * fresh frame: time tag, position and velocity, LVLH quaternion, J2000
 * quaternion, Sun line of sight. */
enum Channel : int {
    COARSE_TAG,
    FINE_TAG,
    POS_X,
    POS_Y,
    POS_Z,
    VEL_X,
    VEL_Y,
    VEL_Z,
    LVLH_0,
    LVLH_1,
    LVLH_2,
    LVLH_3,
    J2000_0,
    J2000_1,
    J2000_2,
    J2000_3,
    SUN_X,
    SUN_Y,
    SUN_Z,
    CHANNEL_COUNT
};

/* Telemetry name of a channel. */
const char *channel_name(int channel);
/* The same as std::string, made once. */
const std::string &channel_name_string(int channel);
/* Channel of a telemetry name, or -1. */
int channel_of_name(const std::string &name);

/* Mask of every channel. */
constexpr std::uint32_t ALL_CHANNELS = (1u << CHANNEL_COUNT) - 1;
/* Mask of the six position and velocity channels. */
constexpr std::uint32_t POSVEL_CHANNELS = 0x3fu << POS_X;

/* A sample, current from host time `time` on. */
struct TelemetryRow {
    double time = 0.0;                /* host seconds */
    double value[CHANNEL_COUNT] = {}; /* m, m/s, plain numbers, tag units */
    std::uint32_t readable = 0;       /* bit c set: channel c can be read */
};

} // namespace tavri_run

#endif
