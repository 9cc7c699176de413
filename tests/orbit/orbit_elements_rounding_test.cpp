// Elements of real station states whose angle cosines round just beyond +-1:
// a near-circular orbit sampled near its apsides, node or x axis.  The
// cosine of an angle between two vectors is at most 1 in size; a quotient
// of rounded products can come out a few units of the last place beyond it,
// and must then give the angle 0 (or pi), not a not-a-number element.
#include <gtest/gtest.h>

#include <cmath>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

constexpr double MU = 3.986012e14;

bool all_finite(const ORBITAL_ELEMENTS &oe)
{
    const double *f = &oe.semi_major_axis;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(f[i]))
            return false;
    return true;
}

} // namespace

TEST(OrbitElementsRounding, CircularIssOrbitGivesFiniteElementsAtEveryPhase)
{
    vendra_test::make_kivo_scene();
    // The station on a circular 51.6 degree orbit at 200 000 phases: its
    // eccentricity vector is pure rounding, pointing anywhere.
    int checked = 0;
    for (int k = 0; k < 200000; ++k) {
        const auto s = vendra_test::iss_sample(k * 3.14159e-5, 1.0);
        ORBITAL_ELEMENTS oe = {};
        orb_car_to_elem(s.pos, s.vel, MU, &oe);
        ASSERT_TRUE(all_finite(oe)) << "phase " << k * 3.14159e-5;
        ASSERT_GE(oe.true_anom, 0.0);
        ASSERT_LE(oe.true_anom, ORBIT_TWO_PI);
        // Back to the state: the angles come from inverse cosines near +-1,
        // where a rounding of 1.1e-16 in the cosine moves the angle by up to
        // sqrt(2 * 1.1e-16) = 1.5e-8 rad, 0.1 m at the station's distance.
        double pos[3], vel[3];
        orb_elem_to_car(MU, &oe, 0.0, pos, vel);
        ASSERT_NEAR(pos[0], s.pos[0], 0.5);
        ASSERT_NEAR(pos[1], s.pos[1], 0.5);
        ASSERT_NEAR(pos[2], s.pos[2], 0.5);
        ++checked;
    }
    EXPECT_EQ(checked, 200000);
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

TEST(OrbitElementsRounding, NearlyCircularOrbitsAtPeriapsisAndApoapsis)
{
    vendra_test::make_kivo_scene();
    // Small eccentricities, the station exactly at an apsis: the cosine of
    // the true anomaly is +-1 up to rounding.
    int checked = 0;
    for (double e : {1e-12, 1e-10, 1e-8, 1e-6, 1e-4}) {
        for (int k = 0; k < 2000; ++k) {
            const double r = 6.7e6 + 37.0 * k;
            const double raan = 0.001 * k, inc = 0.9;
            for (int apsis = 0; apsis < 2; ++apsis) {
                const double rr = apsis ? r * (1 + e) / (1 - e) : r; // apoapsis of the same orbit
                const double v = std::sqrt(MU * (apsis ? (1 - e) : (1 + e)) / rr);
                // Position along the node line, velocity across it in the orbit plane.
                const double pos[3] = {rr * std::cos(raan), rr * std::sin(raan), 0.0};
                const double vel[3] = {-v * std::sin(raan) * std::cos(inc),
                                       v * std::cos(raan) * std::cos(inc), v * std::sin(inc)};
                ORBITAL_ELEMENTS oe = {};
                orb_car_to_elem(pos, vel, MU, &oe);
                ASSERT_TRUE(all_finite(oe)) << "e " << e << " k " << k << " apsis " << apsis;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 20000);
}
