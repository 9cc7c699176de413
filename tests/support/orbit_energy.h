/*
 * orbit_energy.h - a constant of the motion in the runner's orbit field,
 * the oracle of the tests of its integration.
 */
#ifndef VENDRA_TEST_ORBIT_ENERGY_H
#define VENDRA_TEST_ORBIT_ENERGY_H

#include <cmath>

#include "astro/iss_orbit.h"

/* Total energy per unit mass (m^2/s^2) of s in the point mass plus J2
 * field: kinetic energy plus the potential U = -GM/r (1 - J2 (Re/r)^2
 * P2(sin lat)), P2(x) = (3x^2 - 1)/2, the zonal geopotential whose
 * gradient the integrated field is. */
inline double j2_energy(const tavri_run::OrbitState &s)
{
    const double r = std::sqrt(s.r[0] * s.r[0] + s.r[1] * s.r[1] + s.r[2] * s.r[2]);
    const double v2 = s.v[0] * s.v[0] + s.v[1] * s.v[1] + s.v[2] * s.v[2];
    const double sin_lat = s.r[2] / r;
    const double ratio = tavri_run::EARTH_EQUATOR_RADIUS / r;
    const double potential =
        -tavri_run::EARTH_GM / r *
        (1.0 - tavri_run::EARTH_J2 * ratio * ratio * (1.5 * sin_lat * sin_lat - 0.5));
    return 0.5 * v2 + potential;
}

#endif
