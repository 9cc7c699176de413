/*
 * map_layers_test.cpp - the ground-track map's drawn geometry against ERFA:
 * frames are given to the map's model, the SVG it writes is read back, and
 * what is drawn (the track's sunlit and shadowed pieces, the night cap, the
 * twilight caps, the terminator) is checked against the Sun of ERFA's Earth
 * ephemeris (eraEpv00) turned into Earth-fixed axes by eraC2t06a.
 *
 * Vertices are printed to 0.1 px, a fortieth of a degree at four pixels a
 * degree.
 */
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map_svg_reader.h"

namespace
{

using namespace map_svg;

constexpr double DEG = ERFA_DD2R;
constexpr double R_EQUATOR_KM = 6378.137; /* WGS 84: the shadow cylinder's radius */

/* ---- The reference: ERFA's Sun in Earth-fixed axes --------------------- */

/* UTC and TT of a Unix instant as two-part Julian dates. */
void dates(std::int64_t unix_ms, double &utc1, double &utc2, double &tt1, double &tt2)
{
    utc1 = 2440587.5 + static_cast<double>(unix_ms / 86400000);
    utc2 = static_cast<double>(unix_ms % 86400000) / 86400000.0;
    double tai1, tai2;
    EXPECT_EQ(eraUtctai(utc1, utc2, &tai1, &tai2), 0);
    EXPECT_EQ(eraTaitt(tai1, tai2, &tt1, &tt2), 0);
}

/* Unit vector to the Sun, GCRS: the geometric direction of eraEpv00. */
void sun_gcrs(std::int64_t unix_ms, double s[3])
{
    double utc1, utc2, tt1, tt2, pvh[2][3], pvb[2][3], minus[3], r;
    dates(unix_ms, utc1, utc2, tt1, tt2);
    eraEpv00(tt1, tt2, pvh, pvb);
    eraSxp(-1.0, pvh[0], minus);
    eraPn(minus, &r, s);
}

/* GCRS to Earth-fixed at the instant (UT1 taken as UTC, no polar motion). */
void celestial_to_terrestrial(std::int64_t unix_ms, double m[3][3])
{
    double utc1, utc2, tt1, tt2;
    dates(unix_ms, utc1, utc2, tt1, tt2);
    eraC2t06a(tt1, tt2, utc1, utc2, 0.0, 0.0, m);
}

void sun_itrs(std::int64_t unix_ms, double s[3])
{
    double g[3], m[3][3];
    sun_gcrs(unix_ms, g);
    celestial_to_terrestrial(unix_ms, m);
    eraRxp(m, g, s);
}

/* The Sun's elevation (degrees) at a map point, on the map's sphere. */
double sun_elevation(const double s_itrs[3], double lat, double lon)
{
    double s[3] = {s_itrs[0], s_itrs[1], s_itrs[2]};
    double u[3] = {std::cos(lat * DEG) * std::cos(lon * DEG),
                   std::cos(lat * DEG) * std::sin(lon * DEG), std::sin(lat * DEG)};
    return std::asin(std::fmax(-1.0, std::fmin(1.0, eraPdp(u, s)))) / DEG;
}

/* The point under the Sun (geodetic latitude = declination on the sphere). */
void subsolar(const double s[3], double &lat, double &lon)
{
    lat = std::atan2(s[2], std::hypot(s[0], s[1])) / DEG;
    lon = std::atan2(s[1], s[0]) / DEG;
}

/* 2019-12-09T18:00:00Z and 2021-06-21T06:00:00Z: the Sun far south and far
 * north of the equator. */
constexpr std::int64_t DECEMBER_MS = 1575914400000LL;
constexpr std::int64_t JUNE_MS = 1624255200000LL;

} // namespace

// A station 400 km over the sub-solar point is sunlit, one 400 km over the
// anti-solar point is in Earth's shadow: the track is drawn in the legend's
// colour of each.
TEST(RunnerMapLayers, TrackOverTheSubsolarPointSunlitOverTheAntisolarPointInShadow)
{
    double s[3], lat, lon;
    sun_itrs(DECEMBER_MS, s);
    subsolar(s, lat, lon);
    struct Case {
        const char *name;
        double lat, lon;
        const char *legend;
    };
    const Case cases[] = {
        {"subsolar", lat, lon, "track in sunlight"},
        {"antisolar", -lat, lon > 0 ? lon - 180.0 : lon + 180.0,
         "track in Earth's shadow (cylindrical model)"},
    };
    for (const Case &c : cases) {
        /* A short piece of track through the point, a second apart. */
        std::vector<Fix> fixes;
        for (int k = 0; k < 5; ++k)
            fixes.push_back(
                {static_cast<double>(k), c.lat + 0.05 * (k - 2), c.lon + 0.03 * (k - 2), 400.0});
        const std::string svg = map_of(DECEMBER_MS, fixes, c.name);
        const std::vector<Polyline> track = track_of(svg);
        ASSERT_EQ(track.size(), 1u) << c.name;
        EXPECT_EQ(track[0].colour, legend_colour(svg, c.legend)) << c.name;
        EXPECT_NE(legend_colour(svg, "track in sunlight"),
                  legend_colour(svg, "track in Earth's shadow (cylindrical model)"));
    }
}

// Day and night at the last frame.  The night group holds the caps of the
// Sun below -18, -12, -6 and 0 degrees, in that order: points inside each
// have ERFA's Sun below that elevation, points outside above it (points
// within 0.1 degree of the edge left out: the printed vertices are good to
// 0.02 degree).  The 0-degree cap runs along the map's north edge in
// December and along its south edge in June, where the pole is in the
// polar night.
TEST(RunnerMapLayers, NightAndTwilightCapsHaveTheSunBelowTheirElevation)
{
    struct Case {
        const char *name;
        std::int64_t epoch_ms;
        double dark_pole; /* latitude of the edge the night cap runs along */
    };
    for (const Case c : {Case{"december", DECEMBER_MS, 90.0}, Case{"june", JUNE_MS, -90.0}}) {
        const std::string svg = map_of(c.epoch_ms, {{0.0, 10.0, 20.0, 400.0}}, c.name);
        const Projection map(svg);
        double s[3];
        sun_itrs(c.epoch_ms, s);
        const std::vector<std::string> caps = paths_in_group(svg, "night");
        ASSERT_EQ(caps.size(), 4u) << c.name;
        const double depths[] = {18.0, 12.0, 6.0, 0.0};
        for (int k = 0; k < 4; ++k) {
            const std::vector<Ring> rings = rings_of(caps[k]);
            int in = 0, out = 0;
            for (double lat = -89.5; lat <= 89.5; lat += 1.0)
                for (double lon = -179.5; lon <= 179.5; lon += 1.0) {
                    const double elevation = sun_elevation(s, lat, lon);
                    if (std::fabs(elevation + depths[k]) < 0.1)
                        continue;
                    const bool dark = elevation < -depths[k];
                    EXPECT_EQ(inside(rings, map.at(lat, lon)), dark)
                        << c.name << " cap " << depths[k] << " at " << lat << ", " << lon
                        << ": Sun elevation " << elevation;
                    (dark ? in : out) += 1;
                }
            EXPECT_GT(in, 1000) << c.name << " " << depths[k];
            EXPECT_GT(out, 1000) << c.name << " " << depths[k];
        }
        /* The night cap's outline runs along the whole dark edge. */
        const double edge_y = map.at(c.dark_pole, 0.0).y;
        double west = 1e9, east = -1e9;
        for (const Ring &r : rings_of(caps[3]))
            for (const Pixel &p : r)
                if (std::fabs(p.y - edge_y) < 0.05)
                    west = std::fmin(west, p.x), east = std::fmax(east, p.x);
        EXPECT_LE(map.lon(west), -180.0 + 1e-9) << c.name;
        EXPECT_GE(map.lon(east), 180.0 - 1e-9) << c.name;
        EXPECT_TRUE(inside(rings_of(caps[3]), map.at(c.dark_pole * 0.995, 0.0))) << c.name;
        EXPECT_FALSE(inside(rings_of(caps[3]), map.at(-c.dark_pole * 0.995, 0.0))) << c.name;
    }
}

// Every vertex of the terminator has ERFA's Sun on the horizon: within
// 0.03 degree, the printed 0.1 px (0.025 degree in latitude or longitude,
// at most 0.018 degree of elevation each) and the map's Sun, which leaves
// out aberration (0.006 degree).
TEST(RunnerMapLayers, TerminatorVerticesHaveTheSunOnTheHorizon)
{
    for (const std::int64_t epoch_ms : {DECEMBER_MS, JUNE_MS}) {
        const std::string svg = map_of(epoch_ms, {{0.0, 10.0, 20.0, 400.0}}, "terminator");
        const Projection map(svg);
        double s[3];
        sun_itrs(epoch_ms, s);
        const std::string terminator = path_with_id(svg, "terminator");
        int vertices = 0;
        double worst = 0.0;
        for (const Ring &r : rings_of(terminator))
            for (const Pixel &p : r) {
                const double lon = map.lon(p.x);
                if (lon < -180.0 || lon > 180.0)
                    continue; /* a copy beyond the map's edge, clipped */
                worst = std::fmax(worst, std::fabs(sun_elevation(s, map.lat(p.y), lon)));
                ++vertices;
            }
        EXPECT_GT(vertices, 700);
        EXPECT_LT(worst, 0.03) << epoch_ms;
    }
}

// The shadow entry and exit along an orbit, against a cylinder computed
// here in celestial axes: the station's position of a circular orbit of
// 400 km inclined 51.6 degrees, the Sun of eraEpv00, the shadow behind a
// cylinder of the equatorial radius.  The drawn switch between the
// sunlit and the shadowed colour lies within one drawn vertex of the
// reference's first frame in shadow and first frame in sunlight again.
TEST(RunnerMapLayers, ShadowEntryAndExitWithinOneDrawnVertexOfACylinderModel)
{
    const double a = R_EQUATOR_KM + 400.0, mu = 398600.4418;
    const double n = std::sqrt(mu / (a * a * a)); /* rad/s */
    const double inc = 51.6 * DEG, node = 40.0 * DEG;
    std::vector<Fix> fixes;
    std::vector<bool> reference_sunlit;
    for (int t = 0; t <= 5600; ++t) {
        const double u = n * t;
        const double r_orbit[3] = {a * std::cos(u), a * std::sin(u), 0.0};
        double r[3] = {r_orbit[0] * std::cos(node) - r_orbit[1] * std::cos(inc) * std::sin(node),
                       r_orbit[0] * std::sin(node) + r_orbit[1] * std::cos(inc) * std::cos(node),
                       r_orbit[1] * std::sin(inc)};
        const std::int64_t ms = DECEMBER_MS + t * 1000LL;
        double s[3], m[3][3], e[3];
        sun_gcrs(ms, s);
        const double along = eraPdp(r, s);
        double across[3];
        eraSxp(along, s, across);
        eraPmp(r, across, across);
        reference_sunlit.push_back(!(along < 0.0 && eraPm(across) < R_EQUATOR_KM));
        celestial_to_terrestrial(ms, m);
        eraRxp(m, r, e);
        for (double &c : e)
            c *= 1000.0;
        double lon, lat, height;
        ASSERT_EQ(eraGc2gd(ERFA_WGS84, e, &lon, &lat, &height), 0);
        fixes.push_back({static_cast<double>(t), lat / DEG, lon / DEG, height / 1000.0});
    }
    const std::string svg = map_of(DECEMBER_MS, fixes, "shadow");
    const Projection map(svg);
    const std::string shadow = legend_colour(svg, "track in Earth's shadow (cylindrical model)");

    /* The drawn vertices in order, each with its colour; a new polyline of
     * the other colour starts at the switch. */
    struct Vertex {
        Pixel p;
        bool sunlit;
        bool switched; /* the first vertex drawn in a colour after the other */
    };
    std::vector<Vertex> drawn;
    for (const Polyline &line : track_of(svg)) {
        const bool sunlit = line.colour != shadow;
        for (std::size_t i = 0; i < line.points.size(); ++i)
            drawn.push_back({line.points[i], sunlit,
                             i == 0 && !drawn.empty() && drawn.back().sunlit != sunlit});
    }
    /* The reference's switches, and the drawn vertex nearest each. */
    const auto nearest = [&](const Fix &f) {
        const Pixel p = map.at(f.lat, f.lon);
        std::size_t best = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            if (std::hypot(drawn[i].p.x - p.x, drawn[i].p.y - p.y) <
                std::hypot(drawn[best].p.x - p.x, drawn[best].p.y - p.y))
                best = i;
        return best;
    };
    std::vector<std::size_t> expected, got;
    std::vector<bool> expected_sunlit, got_sunlit;
    for (std::size_t t = 1; t < fixes.size(); ++t)
        if (reference_sunlit[t] != reference_sunlit[t - 1]) {
            expected.push_back(nearest(fixes[t]));
            expected_sunlit.push_back(reference_sunlit[t]);
        }
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i].switched) {
            got.push_back(i);
            got_sunlit.push_back(drawn[i].sunlit);
        }
    ASSERT_EQ(expected.size(), 2u) << "one entry and one exit in an orbit";
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got_sunlit, expected_sunlit);
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_LE(std::max(got[k], expected[k]) - std::min(got[k], expected[k]), 1u)
            << (expected_sunlit[k] ? "exit" : "entry") << ": drawn at vertex " << got[k]
            << ", reference " << expected[k] << " of " << drawn.size();
}
