/*
 * vendra_test_support.h - a stand-in host set up as the kivo application
 * with the eight scene nodes of tavri_vendra, for tests.
 */
#ifndef VENDRA_TEST_SUPPORT_H
#define VENDRA_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "keshisp_standin.h"
#include "tavri_host.h"

namespace vendra_test
{

/* Path of the built plug-in module. */
inline const char *module_path()
{
    return TAVRI_VENDRA_MODULE;
}

/* Node names of the plug-in, in the order of its lookups. */
extern const char *const NODE_NAMES[8];

/* Resets the host and the telemetry, publishes "TVS_KIVO", creates the eight
 * nodes (every field 0) and silences the log sink (entries are still
 * recorded).  Returns nothing; node(name) reads them back. */
void make_kivo_scene();

/* The recorded log texts, in order; and those of one level only. */
std::vector<std::string> log_texts();
std::vector<std::string> log_texts(tavri_host::Level level);
/* Number of log entries whose text equals text. */
int count_log(const std::string &text);

/* An ISS-like sample: position and velocity of a 51.6 degree, about 410 km
 * circular orbit at phase angle u (radians), tags as given. */
keshisp_standin::Sample iss_sample(double u, double coarse_tag, double fine_tag = 0.0);

} // namespace vendra_test

#endif
