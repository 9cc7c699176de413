/*
 * telemetry_row.h - one telemetry sample as the runner hands it to the
 * stand-in KeshISP plug-in: the seventeen ISS quantities the plug-in reads,
 * each with a flag telling whether it can be read.
 */
#ifndef TAVRI_RUN_TELEMETRY_ROW_H
#define TAVRI_RUN_TELEMETRY_ROW_H

#include <cstdint>
#include <string>

#include "indexed_array.h"

namespace tavri_run
{

/* Telemetry channels, in the order in which the plug-in reads them during a
 * fresh frame: time tag, position and velocity, LVLH quaternion, J2000
 * quaternion, Sun line of sight. */
enum class Channel : int {
    coarse_tag,
    fine_tag,
    pos_x,
    pos_y,
    pos_z,
    vel_x,
    vel_y,
    vel_z,
    lvlh_0,
    lvlh_1,
    lvlh_2,
    lvlh_3,
    j2000_0,
    j2000_1,
    j2000_2,
    j2000_3,
    sun_x,
    sun_y,
    sun_z,
};

/* The number of channels. */
constexpr int CHANNEL_COUNT = 19;
static_assert(static_cast<int>(Channel::sun_z) + 1 == CHANNEL_COUNT);

/* The channel k after c: Channel::pos_x + 2 is Channel::pos_z. */
constexpr Channel operator+(Channel c, int k)
{
    return static_cast<Channel>(static_cast<int>(c) + k);
}

/* The bit of a channel in a mask of channels (TelemetryRow::readable). */
constexpr std::uint32_t channel_bit(Channel c)
{
    return 1u << static_cast<int>(c);
}

/* Telemetry name of a channel (or of channel number 0 .. CHANNEL_COUNT - 1). */
const char *channel_name(Channel channel);
const char *channel_name(int channel);
/* The same as std::string, made once. */
const std::string &channel_name_string(int channel);
/* Channel of a telemetry name, or -1. */
int channel_of_name(const std::string &name);

/* Mask of every channel. */
constexpr std::uint32_t ALL_CHANNELS = (1u << CHANNEL_COUNT) - 1;
/* Mask of the six position and velocity channels. */
constexpr std::uint32_t POSVEL_CHANNELS =
    channel_bit(Channel::pos_x) | channel_bit(Channel::pos_y) | channel_bit(Channel::pos_z) |
    channel_bit(Channel::vel_x) | channel_bit(Channel::vel_y) | channel_bit(Channel::vel_z);
/* Mask of the four channels of the J2000 quaternion. */
constexpr std::uint32_t J2000_CHANNELS =
    channel_bit(Channel::j2000_0) | channel_bit(Channel::j2000_1) | channel_bit(Channel::j2000_2) |
    channel_bit(Channel::j2000_3);

/* The values of a row: value[Channel::pos_x], or value[c] for channel
 * number c. */
using ChannelValues = IndexedArray<double, Channel, CHANNEL_COUNT>;

/* A sample, current from host time `time` on. */
struct TelemetryRow {
    double time = 0.0;          /* host seconds */
    ChannelValues value = {};   /* m, m/s, plain numbers, tag units */
    std::uint32_t readable = 0; /* channel_bit(c) set: channel c can be read */
};

} // namespace tavri_run

#endif
