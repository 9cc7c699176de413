/*
 * attitude_source.h - where a made telemetry's station attitude comes
 * from when it is not the simulation's own (LVLH with a fixed offset): an
 * attitude ephemeris, say.
 */
#ifndef TAVRI_RUN_ATTITUDE_SOURCE_H
#define TAVRI_RUN_ATTITUDE_SOURCE_H

namespace tavri_run
{

class AttitudeSource
{
  public:
    virtual ~AttitudeSource() = default;
    /* Given: t, host time (s).  Returned: q, the J2000-to-body quaternion
     * (scalar first, body = C(q) * J2000, station_attitude.h); false where
     * the attitude is not known. */
    virtual bool j2000_to_body_at(double t, double q[4]) const = 0;
};

} // namespace tavri_run

#endif
