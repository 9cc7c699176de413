/*
 * keshisp_standin.h - a stand-in for the KeshISP telemetry plug-in.
 *
 * It publishes a TAVRI_KESHISP_COMM record under "TAVRI_KESHISP_COMM" in the
 * stand-in host and answers TAVRI_GetKeshISPVal from a current set of named
 * values.  A name can be made unreadable (a non-zero status); a name never
 * set is unreadable with status 1.  Host programs and tests script it value
 * by value or a whole sample at a time.
 */
#ifndef KESHISP_STANDIN_H
#define KESHISP_STANDIN_H

#include <cstdint>
#include <string>
#include <vector>

#include "tavri_keshisp_comm.h"

namespace keshisp_standin
{

/* Telemetry names of the ISS quantities, in the order a reader asks. */
inline constexpr const char *COARSE_TIME_TAG = "USGNC_PS_Pointing_Coarse_Time_Tag";
inline constexpr const char *FINE_TIME_TAG = "USGNC_PS_PD_Fine_Pointing_Fine_Time_Tag";
inline constexpr const char *POSITION[3] = {"CDT_PS_PDInertPosX", "CDT_PS_PDInertPosY",
                                            "CDT_PS_PDInertPosZ"};
inline constexpr const char *VELOCITY[3] = {"CDT_PS_PDInertVelX", "CDT_PS_PDInertVelY",
                                            "CDT_PS_PDInertVelZ"};
inline constexpr const char *SOLAR_LOS[3] = {"CDT_PS_PDSolarLOSX", "CDT_PS_PDSolarLOSY",
                                             "CDT_PS_PDSolarLOSZ"};
inline constexpr const char *J2000_QUAT[4] = {"CDT_CA_J2000toBody_0", "CDT_CA_J2000toBody_1",
                                              "CDT_CA_J2000toBody_2", "CDT_CA_J2000toBody_3"};
inline constexpr const char *LVLH_QUAT[4] = {"CDT_CA_QuatLVLH_0", "CDT_CA_QuatLVLH_1",
                                             "CDT_CA_QuatLVLH_2", "CDT_CA_QuatLVLH_3"};
/* All nineteen names. */
const std::vector<std::string> &all_names();

/* One complete telemetry sample. */
struct Sample {
    double coarse_time_tag = 0.0, fine_time_tag = 0.0;
    double pos[3] = {0, 0, 0}; /* J2000, m */
    double vel[3] = {0, 0, 0}; /* J2000, m/s */
    double lvlh_quat[4] = {1, 0, 0, 0};
    double j2000_quat[4] = {1, 0, 0, 0};
    double solar_los[3] = {1, 0, 0};
};

/* Forgets every value and read record; the record stays published if it was. */
void reset();
/* The channel record; the same pointer for the life of the process. */
TAVRI_KESHISP_COMM *channel();
/* Publishes the channel in the stand-in host under "TAVRI_KESHISP_COMM". */
void publish();

/* Names are C strings: one with a zero character inside is refused
 * (std::invalid_argument). */
void set_value(const std::string &name, double value);
void set_sample(const Sample &sample);
/* Makes name unreadable: reads return status (non-zero). */
void set_unreadable(const std::string &name, std::int32_t status = 1);

/* Reads made through the channel, as names in order, when recording is on
 * (off by default); the count is kept always. */
void record_reads(bool on);
const std::vector<std::string> &reads();
void clear_reads();
std::int64_t read_count();
/* Reads whose name was not the first one tried (the one that followed the
 * last name read the last time it was read): a reader asking in a fixed
 * order makes none after its first round, whatever order the values are
 * set in. */
std::int64_t read_misses();

} // namespace keshisp_standin

#endif /* KESHISP_STANDIN_H */
