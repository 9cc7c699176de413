/*
 * aem_attitude.h - a CCSDS Attitude Ephemeris Message (CCSDS 504.0-B,
 * versions 1 and 2) as the runner holds it: the J2000-to-body quaternion
 * of each data line at TT seconds since J2000.0, and between the lines the
 * spherical linear interpolation along the shorter arc (a quaternion and
 * its negative are one attitude), or Lagrange on the components, then
 * normalised, where the segment asks for it.
 *
 * Read by read_aem_text from its Keyword = Value Notation (KVN,
 * aem_reader.cpp) or its XML (CCSDS 505.0-B, the NDM/XML schema's aem
 * element, aem_xml.cpp, by pugixml), told apart by the first character
 * that is not blank ('<': XML); both through AemBuilder (aem_builder.h),
 * so a message and its twin in the other notation give the same
 * AemAttitude.  Accepted: ATTITUDE_TYPE
 * QUATERNION, QUATERNION/DERIVATIVE and QUATERNION/ANGVEL (v1's
 * QUATERNION/RATE too), the quaternion used; REF_FRAME_A = EME2000;
 * ATTITUDE_DIR A2B or B2A; the scalar last in version 2, first or last
 * as QUATERNION_TYPE says in version 1; time systems as the orbit
 * ephemeris's.  Refused, with line and column: other attitude types,
 * frames A, directions, time systems; quaternions that are not of unit
 * length (to 1e-3); epochs out of order or outside the segment.
 */
#ifndef TAVRI_RUN_AEM_ATTITUDE_H
#define TAVRI_RUN_AEM_ATTITUDE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "astro/ephemeris_time.h"
#include "attitude_source.h"

namespace tavri_run
{

struct AemNode {
    double tt = 0.0; /* TT s since J2000.0 */
    double q[4]{};   /* J2000 to body, scalar first, unit */
};

struct AemSegment {
    std::string object_name, object_id, frame_b;
    double useable_start = 0.0, useable_stop = 0.0; /* TT s */
    bool lagrange = false;                          /* else spherical linear */
    int degree = 1;
    int line = 0;
    std::vector<AemNode> nodes;
    std::vector<double> times; /* the nodes' times alone */
};

struct AemAttitude {
    std::string version;
    std::vector<AemSegment> segments;
    std::vector<std::string> warnings;

    /* Given: tt.  Returned: q, J2000 to body, scalar first; false outside
     * every segment's useable span. */
    bool attitude_at(double tt, double q[4]) const;
    bool covers(double from, double to) const;
    std::string useable_text() const;
};

/* Given: a whole message, KVN or XML.  Returned: out; false with error
 * "line L, column C: what". */
bool read_aem_text(std::string_view text, AemAttitude &out, std::string &error);
/* The KVN reading alone and the XML reading alone. */
bool read_aem_kvn(std::string_view text, AemAttitude &out, std::string &error);
bool read_aem_xml(std::string_view text, AemAttitude &out, std::string &error);
/* The largest attitude ephemeris file read. */
constexpr std::size_t AEM_FILE_MOST = 512u << 20;
/* The same from a regular file of at most AEM_FILE_MOST bytes; error
 * "PATH: ...". */
bool read_aem_file(const std::string &path, AemAttitude &out, std::string &error);

/* Spherical linear interpolation from a (f = 0) to b (f = 1) along the
 * shorter arc; out is of unit length. */
void slerp_shorter(const double a[4], const double b[4], double f, double out[4]);

/* An attitude ephemeris at host times of a run from epoch_ms (UTC). */
class AemAttitudeSource : public AttitudeSource
{
  public:
    AemAttitudeSource(std::shared_ptr<const AemAttitude> attitude, std::int64_t epoch_ms)
        : attitude_(std::move(attitude)), epoch_ms_(epoch_ms)
    {
    }
    bool j2000_to_body_at(double t, double q[4]) const override;

  private:
    std::shared_ptr<const AemAttitude> attitude_;
    std::int64_t epoch_ms_;
};

} // namespace tavri_run

#endif
