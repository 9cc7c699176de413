/*
 * map_geometry_test.cpp - the map's Sun, terminator, shadow, footprint and
 * rings against ERFA and plain geometry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <erfa.h>

#include "astro/erfa_earth_orientation.h"
#include "astro/utc_epoch.h"
#include "feeds/iss_simulation.h"
#include "ground_separation.h"
#include "map/map_geometry.h"
#include "map/solar_direction.h"

using namespace tavri_run;

namespace
{

constexpr double DEG = 3.14159265358979323846 / 180.0;

std::int64_t epoch(const char *text)
{
    std::int64_t ms = 0;
    std::string error;
    EXPECT_TRUE(parse_utc_epoch(text, ms, error)) << error;
    return ms;
}

/* The reference sub-solar point by the equinox-based route, independent
 * of the map's CIO-based one: the Sun's GCRS direction from eraEpv00, the
 * bias-precession-nutation matrix eraPnm06a to the true equator and
 * equinox of date, right ascension and declination there, and Greenwich
 * apparent sidereal time eraGst06a: latitude = declination, longitude =
 * right ascension - GAST. */
GroundPoint reference_subsolar(std::int64_t utc_ms)
{
    double u1, u2, a1, a2, t1, t2;
    utc_julian_date({utc_ms, 0.0}, u1, u2);
    eraUtctai(u1, u2, &a1, &a2);
    eraTaitt(a1, a2, &t1, &t2);
    double pvh[2][3], pvb[2][3], sun[3], rnpb[3][3], s[3];
    eraEpv00(t1, t2, pvh, pvb);
    for (int k = 0; k < 3; ++k)
        sun[k] = -pvh[0][k];
    eraPnm06a(t1, t2, rnpb);
    eraRxp(rnpb, sun, s);
    double ra, dec;
    eraC2s(s, &ra, &dec);
    const double lon = eraAnpm(ra - eraGst06a(u1, u2, t1, t2));
    return {dec / DEG, lon / DEG};
}

GroundPoint map_subsolar(std::int64_t utc_ms, const double sun_gcrs[3])
{
    EarthOrientation earth;
    double c2t[3][3], s[3];
    earth.celestial_to_terrestrial({utc_ms, 0.0}, c2t);
    eraRxp(c2t, const_cast<double *>(sun_gcrs), s);
    return subsolar_point(s);
}

const char *const INSTANTS[] = {"2019-12-09T18:00:00Z", "2020-03-20T03:50:00Z",
                                "2021-06-21T12:00:00Z", "2024-09-22T23:59:59Z",
                                "2030-01-01T06:30:00Z"};

// The map's sub-solar point, from ERFA's ephemeris and from the simulated
// telemetry's Sun line of sight (body axes, turned back to J2000 with the
// J2000-to-body quaternion), within 0.05 degrees of the reference.  The
// ephemeris route leaves out aberration (20 arcsec, 0.006 degree); the
// simulation's Sun is the Astronomical Almanac's low-precision formula,
// good to about 0.01 degree.
TEST(RunnerMapSun, SubsolarPointAgreesWithErfaWithinFiveHundredthsOfADegree)
{
    for (const char *text : INSTANTS) {
        const std::int64_t ms = epoch(text);
        const GroundPoint reference = reference_subsolar(ms);

        double ephemeris[3];
        sun_from_ephemeris({ms, 0.0}, ephemeris);
        EXPECT_LT(angular_distance(map_subsolar(ms, ephemeris), reference), 0.05) << text;

        SimulationSettings settings;
        settings.epoch_ms = ms;
        IssSimulation simulation(settings);
        double j2000[3], gcrs[3];
        ASSERT_TRUE(sun_from_telemetry(simulation.next_sample(), j2000));
        j2000_to_gcrs(j2000, gcrs);
        EXPECT_LT(angular_distance(map_subsolar(ms, gcrs), reference), 0.05) << text;
    }
}

// The terminator drawn is the circle 90 degrees from the anti-solar point:
// at every one of its points the reference Sun is on the horizon, to
// within 0.05 degrees.
TEST(RunnerMapSun, TerminatorPointsHaveTheSunOnTheHorizon)
{
    for (const char *text : INSTANTS) {
        const std::int64_t ms = epoch(text);
        double sun[3];
        sun_from_ephemeris({ms, 0.0}, sun);
        const GroundPoint s = map_subsolar(ms, sun);
        const GroundPoint anti{-s.lat, s.lon > 0 ? s.lon - 180.0 : s.lon + 180.0};
        const GroundPoint reference = reference_subsolar(ms);
        for (const GroundPoint &p : small_circle(anti, 90.0, 360))
            EXPECT_NEAR(angular_distance(p, reference), 90.0, 0.05) << text;
    }
}

// The cylindrical shadow: behind the Earth within the equatorial radius
// is shadow; on the Sun's side, beside the cylinder or on the terminator
// plane is light.
TEST(RunnerMapShadow, CylindricalShadowOnKnownPositions)
{
    const double sun[3] = {0.6, 0.8, 0.0}; /* unit */
    const double across[3] = {-0.8, 0.6, 0.0}, up[3] = {0, 0, 1};
    struct Case {
        double behind, off_across, off_up; /* km */
        bool shadow;
    } cases[] = {
        {6778, 0, 0, true},     /* straight behind, 400 km up */
        {-6778, 0, 0, false},   /* straight towards the Sun */
        {0, 6778, 0, false},    /* on the terminator plane */
        {5000, 6000, 0, true},  /* behind, inside the cylinder */
        {5000, 0, -6370, true}, /* behind, just inside, below */
        {5000, 6400, 0, false}, /* behind, just outside the cylinder */
        {40000, 0, 6390, false}, {1, 0, 6377, true},
    };
    for (const Case &c : cases) {
        double r[3];
        for (int k = 0; k < 3; ++k)
            r[k] = -c.behind * sun[k] + c.off_across * across[k] + c.off_up * up[k];
        EXPECT_EQ(in_earth_shadow(r, sun), c.shadow) << c.behind << " " << c.off_across;
    }
}

// The footprint for 400 km: the spherical formula acos(R / (R + h)), and
// every point of the drawn circle is where the line of sight from the
// station grazes the sphere (perpendicular to the local vertical).
TEST(RunnerMapFootprint, RadiusFor400KmIsTheHorizonCircle)
{
    const double R = MAP_EARTH_RADIUS_KM, h = 400.0;
    EXPECT_NEAR(footprint_radius(h), std::acos(R / (R + h)) / DEG, 1e-12);
    EXPECT_NEAR(footprint_radius(h), 19.79, 0.01); /* 2201 km of ground radius */
    const GroundPoint station{51.6, 170.0};
    double s[3];
    unit_vector(station, s);
    for (const GroundPoint &p : small_circle(station, footprint_radius(h), 72)) {
        double u[3];
        unit_vector(p, u);
        double grazing = 0.0;
        for (int k = 0; k < 3; ++k)
            grazing += ((R + h) * s[k] - R * u[k]) * u[k];
        EXPECT_NEAR(grazing, 0.0, 1e-6); /* km: rounding of a few thousand km */
    }
}

/* Even-odd crossing test of a continuous ring at the point, tried at its
 * longitude and 360 degrees either side. */
bool ring_holds(const std::vector<GroundPoint> &ring, const GroundPoint &p)
{
    for (const double offset : {0.0, -360.0, 360.0}) {
        bool in = false;
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
            if ((ring[i].lat > p.lat) != (ring[j].lat > p.lat) &&
                p.lon + offset < (ring[j].lon - ring[i].lon) * (p.lat - ring[i].lat) /
                                         (ring[j].lat - ring[i].lat) +
                                     ring[i].lon)
                in = !in;
        if (in)
            return true;
    }
    return false;
}

// A ring across the 180th meridian is made continuous and found from
// both sides; a ring round the south pole is closed through the pole.
TEST(RunnerMapRings, AntimeridianAndPolarRings)
{
    const std::vector<GroundPoint> square = {{0, 170}, {0, -170}, {10, -170}, {10, 170}};
    const auto ring = continuous_ring(square);
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_DOUBLE_EQ(ring[1].lon, 190.0);
    EXPECT_TRUE(ring_holds(ring, {5, 179}));
    EXPECT_TRUE(ring_holds(ring, {5, -179}));
    EXPECT_FALSE(ring_holds(ring, {5, 0}));
    EXPECT_FALSE(ring_holds(ring, {15, 179}));

    std::vector<GroundPoint> around;
    for (int lon = -180; lon < 180; lon += 10)
        around.push_back({-70, static_cast<double>(lon)});
    const std::vector<GroundPoint> cap = continuous_ring(around);
    EXPECT_TRUE(ring_holds(cap, {-80, 33}));
    EXPECT_TRUE(ring_holds(cap, {-89.9, -120}));
    EXPECT_FALSE(ring_holds(cap, {-60, 33}));
    EXPECT_EQ(ring_copies(-180, 180).size(), 1u);
    EXPECT_EQ(ring_copies(170, 190).size(), 2u);
}

} // namespace
