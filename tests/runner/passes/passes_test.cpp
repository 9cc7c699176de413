/*
 * passes_test.cpp - the passes of the station over an observer
 * (--observer): the horizon frame against ERFA's eraHd2ae, the pass
 * finder against elevation curves whose rise, set and highest point are
 * known in closed form, and nine hours of the simulation's passes against the
 * passes of the true orbit (accuracy.csv's true ground positions), found
 * here with ERFA by a route of the test's own.
 */
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include "astro/utc_epoch.h"
#include "passes/look_angles.h"
#include "passes/pass_finder.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using namespace runner_test;

constexpr double DEG = ERFA_DPI / 180.0;

/* ---- The horizon frame ------------------------------------------------ */

struct Direction {
    const char *name;
    double latitude_deg, longitude_deg; /* the site */
    double u[3];                        /* Earth-fixed direction */
};

const Direction DIRECTIONS[] = {
    {"greenwich_east_low", 51.4779, -0.0015, {0.2, 1.0, 0.1}},
    {"equator_overhead", 0.0, 0.0, {1.0, 0.0, 0.0}},
    {"south_west", -33.9, 151.2, {-0.3, -0.2, -0.9}},
    {"arctic_north", 78.2, 15.6, {0.1, 0.05, 1.0}},
    {"west_longitude_below", 40.0, -105.0, {0.4, -0.3, 0.2}},
};

/* eraHd2ae takes the hour angle and declination of the direction: in the
 * Earth-fixed frame its "right ascension" is its longitude, so the local
 * hour angle is the site's longitude less the direction's. */
TEST(PassLookAngles, AgreeWithErfaHourAngleToAzimuthElevation)
{
    for (const Direction &d : DIRECTIONS) {
        SCOPED_TRACE(d.name);
        const double ha = d.longitude_deg * DEG - std::atan2(d.u[1], d.u[0]);
        const double dec = std::atan2(d.u[2], std::hypot(d.u[0], d.u[1]));
        double az = 0, el = 0;
        eraHd2ae(ha, dec, d.latitude_deg * DEG, &az, &el);
        const LookAngles a = look_along({d.latitude_deg, d.longitude_deg, 0.0}, d.u);
        /* Both are closed forms in double precision. */
        EXPECT_NEAR(a.elevation_deg, el / DEG, 1e-9);
        const double daz = std::remainder(a.azimuth_deg - az / DEG, 360.0);
        EXPECT_NEAR(daz, 0.0, 1e-9);
        EXPECT_GE(a.azimuth_deg, 0.0);
        EXPECT_LT(a.azimuth_deg, 360.0);
    }
}

TEST(PassLookAngles, APointsRangeAndDirectionFromTheSite)
{
    const ObserverSite site{51.4779, -0.0015, 45.0};
    double here[3], there[3];
    geodetic_to_itrs(site.latitude_deg, site.longitude_deg, site.height_m, here);
    /* 400 km straight up the ellipsoid's normal: elevation 90, range 400 km. */
    geodetic_to_itrs(site.latitude_deg, site.longitude_deg, site.height_m + 400e3, there);
    const LookAngles up = look_at_point(site, here, there);
    EXPECT_NEAR(up.elevation_deg, 90.0, 1e-7);
    EXPECT_NEAR(up.range_m, 400e3, 1e-6);
    /* A point of the same height 1 degree of latitude north: azimuth 0,
     * just below the horizon (the Earth curves away). */
    geodetic_to_itrs(site.latitude_deg + 1.0, site.longitude_deg, site.height_m, there);
    const LookAngles north = look_at_point(site, here, there);
    EXPECT_NEAR(std::remainder(north.azimuth_deg, 360.0), 0.0, 1e-6);
    EXPECT_LT(north.elevation_deg, 0.0);
    EXPECT_GT(north.elevation_deg, -1.0);
}

/* ---- The pass finder ---------------------------------------------------- */

/* Elevation top - k (t - peak)^2 degrees, azimuth turning 1 degree a
 * second: rise and set at peak -+ sqrt(top / k), highest at peak. */
struct Arc {
    const char *name;
    double top, k, peak; /* degrees, degrees per s^2, s */
    double first, last;  /* sampled once a second from first to last */
    bool risen_before, sets_after;
};

const Arc ARCS[] = {
    {"whole_pass", 30.0, 0.01, 1000.3, 900.0, 1100.0, false, false},
    {"low_pass", 2.0, 0.002, 500.71, 400.0, 620.0, false, false},
    {"up_at_start", 40.0, 0.01, 1000.0, 990.0, 1100.0, true, false},
    {"up_at_end", 40.0, 0.01, 1000.0, 900.0, 1010.0, false, true},
};

PassSample arc_sample(const Arc &a, double t, bool sunlit, double sun_elevation)
{
    PassSample s;
    s.time = t;
    s.station.elevation_deg = a.top - a.k * (t - a.peak) * (t - a.peak);
    s.station.azimuth_deg = std::fmod(350.0 + (t - a.first), 360.0);
    s.station_sunlit = sunlit;
    s.sun_elevation_deg = sun_elevation;
    return s;
}

TEST(PassFinder, RiseCulminationAndSetOfKnownArcs)
{
    for (const Arc &a : ARCS) {
        SCOPED_TRACE(a.name);
        PassFinder finder;
        for (double t = a.first; t <= a.last; t += 1.0)
            finder.add(arc_sample(a, t, true, 10.0));
        finder.finish();
        ASSERT_EQ(finder.passes().size(), 1u);
        const Pass &p = finder.passes()[0];
        const double half = std::sqrt(a.top / a.k);
        EXPECT_EQ(p.risen_before, a.risen_before);
        EXPECT_EQ(p.sets_after, a.sets_after);
        /* The straight line between samples a second apart about the
         * horizon misses the parabola's root by k dt^2 / 8 over its slope:
         * under 0.01 s for these arcs. */
        if (!a.risen_before)
            EXPECT_NEAR(p.rise_time, a.peak - half, 0.01);
        else
            EXPECT_EQ(p.rise_time, a.first);
        if (!a.sets_after)
            EXPECT_NEAR(p.set_time, a.peak + half, 0.01);
        else
            EXPECT_EQ(p.set_time, a.last);
        /* A parabola through three points of a parabola is the parabola. */
        EXPECT_NEAR(p.culmination_time, a.peak, 1e-6);
        EXPECT_NEAR(p.max_elevation_deg, a.top, 1e-9);
        EXPECT_NEAR(p.culmination_azimuth_deg, std::fmod(350.0 + (a.peak - a.first), 360.0), 1e-6);
        /* The Sun up at the observer: never visible. */
        EXPECT_FALSE(p.visible);
    }
}

TEST(PassFinder, VisibleOnlyWhenSunlitUnderADarkSky)
{
    const Arc &a = ARCS[0];
    struct Case {
        const char *name;
        bool sunlit;
        double sun_elevation; /* during the pass's middle minute */
        bool visible;
    } cases[] = {
        {"sunlit_dark_sky", true, -10.0, true},
        {"sunlit_in_twilight", true, -5.0, false},
        {"in_shadow_dark_sky", false, -10.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PassFinder finder;
        for (double t = a.first; t <= a.last; t += 1.0) {
            const bool middle = std::fabs(t - a.peak) < 30.0;
            finder.add(
                arc_sample(a, t, middle ? c.sunlit : false, middle ? c.sun_elevation : 10.0));
        }
        finder.finish();
        ASSERT_EQ(finder.passes().size(), 1u);
        EXPECT_EQ(finder.passes()[0].visible, c.visible);
    }
    /* Sunlit under a dark sky only while below the horizon: not visible. */
    PassFinder finder;
    for (double t = a.first; t <= a.last; t += 1.0)
        finder.add(arc_sample(a, t, t < 930.0, -10.0));
    finder.finish();
    ASSERT_EQ(finder.passes().size(), 1u);
    EXPECT_FALSE(finder.passes()[0].visible);
}

TEST(PassFinder, TwoPassesAndNone)
{
    PassFinder two;
    for (double t = 0.0; t <= 2000.0; t += 1.0) {
        PassSample s;
        s.time = t;
        /* Above the horizon from 100 to 300 s and from 1100 to 1500 s. */
        s.station.elevation_deg =
            t < 700.0 ? 10.0 - std::fabs(t - 200.0) / 10.0 : 20.0 - std::fabs(t - 1300.0) / 10.0;
        two.add(s);
    }
    two.finish();
    ASSERT_EQ(two.passes().size(), 2u);
    EXPECT_NEAR(two.passes()[0].rise_time, 100.0, 1e-9);
    EXPECT_NEAR(two.passes()[0].set_time, 300.0, 1e-9);
    EXPECT_NEAR(two.passes()[1].rise_time, 1100.0, 1e-9);
    EXPECT_NEAR(two.passes()[1].set_time, 1500.0, 1e-9);

    PassFinder none;
    for (double t = 0.0; t <= 100.0; t += 1.0) {
        PassSample s;
        s.time = t;
        s.station.elevation_deg = -5.0;
        none.add(s);
    }
    none.finish();
    EXPECT_TRUE(none.passes().empty());
}

/* ---- The simulation's passes against the true orbit's ---------------------- */

struct TruePass {
    double rise = 0, set = 0, top = -90, top_time = 0;
    bool risen_before = false, sets_after = false, visible = false;
};

/* The Sun's Earth-fixed unit vector at a UTC instant by ERFA alone
 * (eraEpv00's Earth, IAU 2006/2000A through eraC2t06a, UT1 = UTC, no
 * polar motion), the test's own route. */
void erfa_sun_itrs(double unix_seconds, double sun[3])
{
    const double utc1 = 2440587.5, utc2 = unix_seconds / 86400.0;
    double tai1, tai2, tt1, tt2;
    eraUtctai(utc1, utc2, &tai1, &tai2);
    eraTaitt(tai1, tai2, &tt1, &tt2);
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tt2, pvh, pvb);
    double g[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
    double rc2t[3][3];
    eraC2t06a(tt1, tt2, utc1, utc2, 0.0, 0.0, rc2t);
    double e[3];
    eraRxp(rc2t, g, e);
    eraPn(e, &tai1, sun);
}

/* The unit vector of a site's geodetic vertical, Earth-fixed. */
void vertical_of(const ObserverSite &site, double up[3])
{
    const double lat = site.latitude_deg * DEG, lon = site.longitude_deg * DEG;
    up[0] = std::cos(lat) * std::cos(lon), up[1] = std::cos(lat) * std::sin(lon);
    up[2] = std::sin(lat);
}

/* Elevation (degrees) of the Earth-fixed direction d above the plane
 * normal to the vertical up. */
double elevation_along(double up[3], double d[3])
{
    return std::asin(eraPdp(up, d) / eraPm(d)) / DEG;
}

std::vector<TruePass> true_passes(const std::string &accuracy_csv, const ObserverSite &site,
                                  std::int64_t epoch_ms)
{
    double here[3], up[3];
    eraGd2gc(ERFA_WGS84, site.longitude_deg * DEG, site.latitude_deg * DEG, site.height_m, here);
    vertical_of(site, up);
    std::vector<TruePass> passes;
    std::istringstream lines(accuracy_csv);
    std::string line;
    std::getline(lines, line); /* header */
    bool up_now = false, first = true;
    double t0 = 0, e0 = 0;
    TruePass p;
    double last_t = 0;
    while (std::getline(lines, line)) {
        const std::vector<double> c = csv_numbers(line);
        if (c.size() < 6 || !std::isfinite(c[3]))
            continue;
        const double t = static_cast<double>(epoch_ms) / 1000.0 + c[1];
        double station[3], d[3];
        eraGd2gc(ERFA_WGS84, c[4] * DEG, c[3] * DEG, c[5] * 1000.0, station);
        eraPmp(station, here, d);
        const double e = elevation_along(up, d);
        double sun[3];
        erfa_sun_itrs(t, sun);
        const double along = eraPdp(station, sun);
        double off[3] = {station[0] - along * sun[0], station[1] - along * sun[1],
                         station[2] - along * sun[2]};
        const bool sunlit = along >= 0.0 || eraPm(off) > 6378137.0;
        const double sun_elevation = elevation_along(up, sun);
        if (first && e > 0) {
            p = TruePass{};
            p.rise = t, p.risen_before = true, up_now = true;
        } else if (!first && !up_now && e > 0) {
            p = TruePass{};
            p.rise = t0 + (t - t0) * (-e0) / (e - e0), up_now = true;
        } else if (!first && up_now && e <= 0) {
            p.set = t0 + (t - t0) * (-e0) / (e - e0), up_now = false;
            passes.push_back(p);
        }
        if (up_now && e > p.top)
            p.top = e, p.top_time = t;
        if (up_now && sunlit && sun_elevation < -6.0)
            p.visible = true;
        first = false;
        t0 = t, e0 = e, last_t = t;
    }
    if (up_now) {
        p.set = last_t, p.sets_after = true;
        passes.push_back(p);
    }
    return passes;
}

struct CsvPass {
    double rise, top_time, top, set;
    bool visible, rise_seen, set_seen;
};

double utc_seconds(const std::string &text)
{
    std::int64_t ms = 0;
    std::string error;
    EXPECT_TRUE(parse_utc_epoch(text, ms, error)) << text << ": " << error;
    return static_cast<double>(ms) / 1000.0;
}

std::vector<CsvPass> passes_of(const std::string &csv)
{
    std::vector<CsvPass> list;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "rise_utc,rise_azimuth_deg,culmination_utc,max_elevation_deg,"
                    "culmination_azimuth_deg,set_utc,set_azimuth_deg,visible,rise_seen,set_seen");
    while (std::getline(lines, line)) {
        std::vector<std::string> cell;
        std::istringstream cells(line);
        std::string c;
        while (std::getline(cells, c, ','))
            cell.push_back(c);
        if (cell.size() != 10) {
            ADD_FAILURE() << "passes.csv line: " << line;
            continue;
        }
        list.push_back({utc_seconds(cell[0]), utc_seconds(cell[2]), std::stod(cell[3]),
                        utc_seconds(cell[5]), cell[7] == "yes", cell[8] == "yes",
                        cell[9] == "yes"});
    }
    return list;
}

/* Nine hours at one frame a second over Greenwich (five passes, two of
 * them visible before dawn) and over Sydney (six, two visible in the
 * evening). */
TEST(RunnerPasses, PassesAgreeWithThoseOfTheTrueOrbit)
{
    const struct {
        const char *name;
        ObserverSite site;
    } places[] = {{"greenwich", {51.4779, -0.0015, 45.0}}, {"sydney", {-33.857, 151.215, 5.0}}};
    const std::string epoch = "2019-12-10T04:00:00Z";
    std::int64_t epoch_ms = 0;
    std::string error;
    ASSERT_TRUE(parse_utc_epoch(epoch, epoch_ms, error));
    for (const auto &place : places) {
        SCOPED_TRACE(place.name);
        const std::string dir = test_directory() + "/" + place.name;
        std::filesystem::create_directories(dir);
        char where[96];
        std::snprintf(where, sizeof where, "%.4f,%.4f,%.1f", place.site.latitude_deg,
                      place.site.longitude_deg, place.site.height_m);
        const RunResult r = run_tavri(dir, "--epoch " + epoch + " --duration 32400 --rate 1 " +
                                               "--observer " + where + " --out-dir out");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<CsvPass> shown = passes_of(read_file(dir + "/out/passes.csv"));
        const std::vector<TruePass> truth =
            true_passes(read_file(dir + "/out/accuracy.csv"), place.site, epoch_ms);
        ASSERT_GE(truth.size(), 3u);
        ASSERT_EQ(shown.size(), truth.size());
        for (std::size_t i = 0; i < truth.size(); ++i) {
            SCOPED_TRACE(i);
            /* The display is within 0.13 km of the truth: at the horizon,
             * 2000 km away, that is 0.004 deg, 0.1 s of the elevation's
             * rise; the truth here is sampled once a second and its highest
             * sample may lie half a second from the top. */
            EXPECT_NEAR(shown[i].rise, truth[i].rise, 0.3);
            EXPECT_NEAR(shown[i].set, truth[i].set, 0.3);
            EXPECT_NEAR(shown[i].top_time, truth[i].top_time, 1.0);
            EXPECT_NEAR(shown[i].top, truth[i].top, 0.05 + 0.01 * truth[i].top);
            EXPECT_GE(shown[i].top, truth[i].top - 0.02);
            EXPECT_EQ(shown[i].visible, truth[i].visible);
            EXPECT_EQ(shown[i].rise_seen, !truth[i].risen_before);
            EXPECT_EQ(shown[i].set_seen, !truth[i].sets_after);
        }
        EXPECT_NE(r.out.find("passes     " + std::to_string(truth.size()) + " over"),
                  std::string::npos)
            << r.out;
    }
}

TEST(RunnerPasses, ObserverTextIsReadStrictly)
{
    const struct {
        const char *text, *complaint;
    } cases[] = {
        {"51.5", "is not LAT,LON or LAT,LON,HEIGHT"},
        {"51.5,0,10,4", "is not LAT,LON or LAT,LON,HEIGHT"},
        {"91,0", "latitude: '91'"},
        {"0x10,0", "latitude: '0x10'"},
        {"51.5,+-1", "longitude: '+-1'"},
        {"51.5,0,1e9", "height: '1e9'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string dir = test_directory();
        const RunResult r =
            run_tavri(dir, std::string("--duration 1 --observer '") + c.text + "' --out-dir out");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.complaint), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/out/passes.csv"));
    }
    const std::string dir = test_directory();
    const RunResult r = run_tavri(dir, "--duration 1 --passes p.csv");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--passes applies to --observer only"), std::string::npos) << r.err;
}

} // namespace
