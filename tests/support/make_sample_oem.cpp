/*
 * make_sample_oem.cpp - writes the sample orbit ephemeris of data/: one
 * day of the simulated station's J2 orbit (RK4 at 1 s steps from the
 * simulation's start elements) from 2027-01-02T00:00:00 UTC, a state every
 * 240 s in EME2000 and UTC as the ISS's published files give it, with a
 * reboost of 1 m/s at 12:02:10 UTC listed in a TRAJECTORY EVENT SUMMARY
 * and flown by the orbit.
 *
 *   make_sample_oem KVN_PATH XML_PATH
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "oem_reference.h"
#include "oem_text_writer.h"

using namespace tavri_run;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_oem KVN_PATH XML_PATH\n");
        return 2;
    }
    const int span = 86400, spacing = 240, reboost = 12 * 3600 + 130;
    const std::vector<OrbitState> orbit = oem_reference::orbit(span, reboost, 1.0);
    /* Apogee and perigee heights over the equatorial radius of the
     * osculating two-body orbit just after the reboost. */
    const OrbitState &after = orbit[static_cast<std::size_t>(reboost)];
    const double a = osculating_semi_major_axis(after, EARTH_GM);
    const double r =
        std::sqrt(after.r[0] * after.r[0] + after.r[1] * after.r[1] + after.r[2] * after.r[2]);
    const double rv = after.r[0] * after.v[0] + after.r[1] * after.v[1] + after.r[2] * after.v[2];
    const double v2 = after.v[0] * after.v[0] + after.v[1] * after.v[1] + after.v[2] * after.v[2];
    double e_vector[3];
    for (int k = 0; k < 3; ++k)
        e_vector[k] = ((v2 - EARTH_GM / r) * after.r[k] - rv * after.v[k]) / EARTH_GM;
    const double e = std::sqrt(e_vector[0] * e_vector[0] + e_vector[1] * e_vector[1] +
                               e_vector[2] * e_vector[2]);
    char event[96];
    std::snprintf(event, sizeof event, "GMT 002 SIM Reboost   002:12:02:10.000  1.0  %.1f  %.1f",
                  (a * (1.0 + e) - EARTH_EQUATOR_RADIUS) / 1000.0,
                  (a * (1.0 - e) - EARTH_EQUATOR_RADIUS) / 1000.0);
    OemTextMessage m;
    m.originator = "TAVRI_VENDRA SAMPLE";
    m.header_comments = {
        "Sample ephemeris made by tavri_vendra's make_sample_oem: the simulated station's",
        "J2 orbit, not the real ISS.",
        "TRAJECTORY EVENT SUMMARY:",
        "|       EVENT        |       TIG        | ORB |   DV    |   HA    |   HP    |",
        "|                    |       GMT        |     |   M/S   |   KM    |   KM    |",
        event,
        "END OF TRAJECTORY EVENT SUMMARY"};
    OemTextSegment s;
    s.metadata = {{"OBJECT_NAME", "SIMULATED ISS"},
                  {"OBJECT_ID", "1998-067-A"},
                  {"CENTER_NAME", "EARTH"},
                  {"REF_FRAME", "EME2000"},
                  {"TIME_SYSTEM", "UTC"},
                  {"START_TIME", oem_reference::epoch_text(2027, 1, 2, 0, "UTC")},
                  {"USEABLE_START_TIME", oem_reference::epoch_text(2027, 1, 2, 0, "UTC")},
                  {"USEABLE_STOP_TIME", oem_reference::epoch_text(2027, 1, 2, span, "UTC")},
                  {"STOP_TIME", oem_reference::epoch_text(2027, 1, 2, span, "UTC")}};
    for (int t = 0; t <= span; t += spacing) {
        OemTextState x;
        x.epoch = oem_reference::epoch_text(2027, 1, 2, t, "UTC");
        for (int k = 0; k < 3; ++k) {
            x.r[k] = orbit[static_cast<std::size_t>(t)].r[k] / 1000.0;
            x.v[k] = orbit[static_cast<std::size_t>(t)].v[k] / 1000.0;
        }
        s.states.push_back(x);
    }
    m.segments.push_back(s);
    std::ofstream kvn(argv[1], std::ios::binary), xml(argv[2], std::ios::binary);
    kvn << oem_kvn_text(m);
    xml << oem_xml_text(m);
    kvn.close();
    xml.close();
    if (!kvn || !xml) {
        std::fprintf(stderr, "make_sample_oem: cannot write the files\n");
        return 1;
    }
    return 0;
}
