/*
 * teme_to_j2000.h - SGP4's TEME frame (true equator, mean equinox of date)
 * to the mean equator and equinox of J2000, the frame of the station's
 * telemetry.
 *
 * Frame chain, for a TEME vector r at terrestrial time TT:
 *   TEME -> true of date:  r_tod = R3(-Eq) r,  Eq the equation of the
 *                          equinoxes (IAU 1980 nutation in longitude times
 *                          the cosine of the mean obliquity, with the 1994
 *                          terms in the Moon's node), since TEME's x axis is
 *                          the mean equinox on the true equator;
 *   true -> mean of date:  r_mod = N^T r_tod,  N the IAU 1980 nutation;
 *   mean of date -> J2000: r_j2000 = P^T r_mod,  P the IAU 1976 precession;
 * so r_j2000 = P^T N^T R3(-Eq) r.  Velocities are turned by the same matrix
 * (the frames' own rotation, below 1e-11 rad/s, is left out, as SGP4's
 * accuracy allows).  The rotations are ERFA's.
 */
#ifndef TAVRI_RUN_TEME_TO_J2000_H
#define TAVRI_RUN_TEME_TO_J2000_H

namespace tavri_run
{

/* Given: tt1 + tt2, TT as a two-part Julian date.  Returned: m, with
 * r_j2000 = m r_teme. */
void teme_to_j2000_matrix(double tt1, double tt2, double m[3][3]);

/* Given: utc1 + utc2, UTC as a two-part Julian date (ERFA's leap seconds
 * give TT).  Returned: m as above. */
void teme_to_j2000_matrix_utc(double utc1, double utc2, double m[3][3]);

/* The rotation at UTC instants, from the exact rotation at whole minutes
 * of Unix time, interpolated linearly in TT between the two minutes around
 * the instant (a minute that ends in a leap second lasts 61 s of TT).
 * Within a minute precession and nutation turn the frame by under 1e-9
 * rad, so the interpolation is off by under 1e-14 relative; the result
 * depends on the instant alone (the last two minutes are kept only to save
 * their computation). */
class TemeToJ2000Rotation
{
  public:
    /* Given: unix_seconds, UTC as seconds of Unix time.  Returned: m. */
    void matrix_at(double unix_seconds, double m[3][3]);

  private:
    struct Node {
        double minute = -1e300; /* of Unix time */
        double tt1 = 0.0, tt2 = 0.0;
        double m[3][3] = {};
    };
    const Node &node(double minute);
    Node nodes_[2];
};

/* out = m v (out may not be v). */
void rotate_vector(const double m[3][3], const double v[3], double out[3]);

} // namespace tavri_run

#endif
