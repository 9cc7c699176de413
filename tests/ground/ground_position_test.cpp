/*
 * Earth-fixed position, geodetic latitude, longitude and altitude in single
 * precision, and the Earth, heading and horizon nodes written from them.
 */
#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

constexpr double DEG = 3.141592653589793 / 180.0;

/* ---- Geodetic conversion: the worked cases, exact in single precision --- */

struct GeodeticCase {
    const char *name;
    double pos[3]; /* Earth-fixed, m */
    float lat, lon;
    std::optional<float> alt; /* none: as on the x axis at the same distance */
    int32_t passes;           /* -1: failure result */
};

/* A point off the x axis whose z is 0 has the same M = x^2 + y^2 and K = 0
 * as the point on the x axis at the same distance, so all but the longitude
 * come out bit for bit the same. */
float x_axis_altitude(double distance_m)
{
    const double pos[3] = {distance_m, 0.0, 0.0};
    float lat, lon, alt;
    geodetic_lat_long_alt(pos, &lat, &lon, &alt);
    return alt;
}

const GeodeticCase GEODETIC_CASES[] = {
    {"Lat51_6Lon30Alt400",
     {3653237.314, 2109197.547, 5288763.931},
     51.599998f,
     30.0f,
     400.00037f,
     3},
    {"Equator", {6778140.0, 0.0, 0.0}, 0.0f, 0.0f, 399.99921f, 3},
    {"NorthPole", {0.0, 0.0, 6756000.0}, 90.0f, 90.0f, 399.24112f, 3},
    {"SouthPole", {0.0, 0.0, -6756000.0}, -90.0f, 90.0f, 399.24112f, 3},
    {"NegativeYAxisGuard", {0.0, -6778000.0, 0.0}, 0.0f, -90.0f, std::nullopt, 3},
    {"PositiveYAxisGuard", {0.0005, 6778000.0, 0.0}, 0.0f, 90.0f, std::nullopt, 3},
    {"Centre", {0.0, 0.0, 0.0}, -1.0f, 90.0f, -1.0f, -1},
    {"HundredMetres", {100.0, 0.0, 0.0}, -1.0f, 0.0f, -1.0f, -1},
};

class GeodeticWorkedCase : public testing::TestWithParam<GeodeticCase>
{
};

TEST_P(GeodeticWorkedCase, ExactSinglePrecisionResultAndPasses)
{
    const GeodeticCase &c = GetParam();
    float lat = 0, lon = 0, alt = 0;
    const int32_t passes = geodetic_lat_long_alt(c.pos, &lat, &lon, &alt);
    const double distance = std::hypot(c.pos[0], c.pos[1]);
    const float expected_alt = c.alt ? *c.alt : x_axis_altitude(distance);
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(lat, c.lat);
    EXPECT_EQ(lon, c.lon);
    EXPECT_EQ(alt, expected_alt);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeodeticWorkedCase, testing::ValuesIn(GEODETIC_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GeodeticConversion, AxisGuardAltitudeIsThatOfTheEquatorialOrbit)
{
    /* The x-axis reference of the guard rows, itself pinned to the value the
     * single-precision steps give at 6778 km. */
    EXPECT_EQ(x_axis_altitude(6778000.0), 399.85965f);
}

/* ---- External reference: ERFA eraGc2gde on the same ellipsoid ---------- */

/* Tolerances.  The conversion rounds x^2 + y^2, (1 - e^2) z^2, B, 1 + B and
 * M / (A A) to single precision (relative 2^-24 each) and stops its Newton
 * iteration on |F| <= 0.001; the results themselves are single precision.
 * - latitude: 2 single-precision ulps at 64..90 degrees (2 x 7.63e-6 deg);
 *   observed at most 1 ulp;
 * - longitude: 1 ulp at 128..256 degrees (1.53e-5 deg); observed 3.1e-6;
 *   not compared within 0.01 degree of the poles, where it is undefined and
 *   the conversion reports +-90 by its 1 mm axis guard;
 * - altitude: 8 x 2^-24 of the distance from the centre (0.6 m at 6400 km,
 *   48 m at 100 000 km); observed at most 4.2 x 2^-24. */
constexpr double LAT_TOL_DEG = 2 * 7.62939453125e-06;
constexpr double LON_TOL_DEG = 1.52587890625e-05;
const double ALT_TOL_PER_KM = 8 * std::ldexp(1.0, -24);

TEST(GeodeticConversion, AgreesWithErfaFrom6400To100000Km)
{
    const double a_km = 6378.14, f = 0.0033523298;
    int compared = 0;
    for (double log_r = std::log10(6400.0); log_r <= 5.0 + 1e-9; log_r += 0.02) {
        const double r_km = std::pow(10.0, log_r);
        for (double lat = -90.0; lat <= 90.0; lat += 2.5) {
            for (double lon = -180.0; lon < 180.0; lon += 37.3) {
                double xyz_km[3] = {r_km * std::cos(lat * DEG) * std::cos(lon * DEG),
                                    r_km * std::cos(lat * DEG) * std::sin(lon * DEG),
                                    r_km * std::sin(lat * DEG)};
                const double pos_m[3] = {xyz_km[0] * 1000.0, xyz_km[1] * 1000.0,
                                         xyz_km[2] * 1000.0};
                double elong, phi, height;
                ASSERT_EQ(eraGc2gde(a_km, f, xyz_km, &elong, &phi, &height), 0);

                float glat, glon, galt;
                const int32_t passes = geodetic_lat_long_alt(pos_m, &glat, &glon, &galt);
                SCOPED_TRACE(testing::Message()
                             << "r " << r_km << " km, lat " << lat << ", lon " << lon);
                ASSERT_GT(passes, 0);
                EXPECT_NEAR(glat, phi / DEG, LAT_TOL_DEG);
                if (std::fabs(lat) < 89.99) {
                    EXPECT_NEAR(std::remainder(glon - elong / DEG, 360.0), 0.0, LON_TOL_DEG);
                }
                EXPECT_NEAR(galt, height, ALT_TOL_PER_KM * r_km);
                compared++;
            }
        }
    }
    EXPECT_GT(compared, 10000);
}

TEST(GeodeticConversion, PassesNeededInOrbitAndFarOut)
{
    /* Three passes from 6400 km to 6800 km (two where the start value
     * happens to lie next to the root, around 6600 km); 5 to 8 from 20 000
     * km to 100 000 km; never more than 18 out to 1e8 km. */
    for (double lat = -90.0; lat <= 90.0; lat += 5.0) {
        SCOPED_TRACE(testing::Message() << "lat " << lat);
        for (double r_km = 6400.0; r_km <= 6800.0; r_km += 20.0) {
            const double pos[3] = {r_km * 1000.0 * std::cos(lat * DEG), 0.0,
                                   r_km * 1000.0 * std::sin(lat * DEG)};
            float la, lo, al;
            const int32_t passes = geodetic_lat_long_alt(pos, &la, &lo, &al);
            EXPECT_GE(passes, 2) << r_km;
            EXPECT_LE(passes, 3) << r_km;
            if (r_km < 6550.0 || r_km > 6650.0) {
                EXPECT_EQ(passes, 3) << r_km;
            }
        }
        for (double r_km : {20000.0, 42164.0, 100000.0}) {
            const double pos[3] = {r_km * 1000.0 * std::cos(lat * DEG), 0.0,
                                   r_km * 1000.0 * std::sin(lat * DEG)};
            float la, lo, al;
            const int32_t passes = geodetic_lat_long_alt(pos, &la, &lo, &al);
            EXPECT_GE(passes, 5) << r_km;
            EXPECT_LE(passes, 8) << r_km;
        }
        for (double r_km = 1000.0; r_km <= 1e8; r_km *= 1.5) {
            const double pos[3] = {r_km * 1000.0 * std::cos(lat * DEG), 0.0,
                                   r_km * 1000.0 * std::sin(lat * DEG)};
            float la, lo, al;
            const int32_t passes = geodetic_lat_long_alt(pos, &la, &lo, &al);
            EXPECT_GE(passes, 1) << r_km;
            EXPECT_LE(passes, 18) << r_km;
        }
    }
}

/* ---- Extreme inputs: the iteration returns promptly ---------------------- */

struct ExtremeCase {
    const char *name;
    double pos[3];
};

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double DENORMAL = 4.9406564584124654e-324;

const ExtremeCase EXTREME_CASES[] = {
    {"E20", {1e20, 0.0, 0.0}},
    {"E20AllAxes", {1e20, -1e20, 1e20}},
    {"E30", {1e30, 1.0, 1.0}},
    {"E30Polar", {0.0, 0.0, 1e30}},
    {"E38", {1e38, 0.0, 0.0}},
    {"E38Mixed", {-1e38, 1e38, -1e38}},
    {"DoubleMax", {1.7976931348623157e308, 1.7976931348623157e308, 0.0}},
    {"Denormal", {DENORMAL, DENORMAL, DENORMAL}},
    {"DenormalX", {1e-310, 0.0, 0.0}},
    {"NaN", {NaN, 0.0, 0.0}},
    {"NaNZ", {6778000.0, 0.0, NaN}},
    {"PlusInf", {INF, 0.0, 0.0}},
    {"MinusInf", {-INF, 0.0, 0.0}},
    {"InfZ", {0.0, 0.0, INF}},
    {"InfMinusInf", {INF, -INF, 0.0}},
    /* Just outside the radius (about 530 km at the equator) where the
     * derivative test fails: a long but finite iteration. */
    {"NearCentreLongest",
     {527890.66553636326 * std::cos(-87.977416183101525 * DEG), 0.0,
      527890.66553636326 * std::sin(-87.977416183101525 * DEG)}},
};

/* The bound on the passes of the iteration. */
constexpr int32_t MAX_PASSES = 100;

class GeodeticExtremeInput : public testing::TestWithParam<ExtremeCase>
{
};

TEST_P(GeodeticExtremeInput, ReturnsWithinTheBound)
{
    float lat = 0, lon = 0, alt = 0;
    const int32_t passes = geodetic_lat_long_alt(GetParam().pos, &lat, &lon, &alt);
    EXPECT_TRUE(passes == -1 || (passes >= 1 && passes <= MAX_PASSES)) << passes;
    if (passes == -1) {
        EXPECT_EQ(lat, -1.0f);
        EXPECT_EQ(alt, -1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GeodeticExtremeInput, testing::ValuesIn(EXTREME_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GeodeticConversion, DenormalAndNonFiniteResults)
{
    float lat, lon, alt;
    /* Sub-millimetre: the derivative vanishes, failure result. */
    const double denormal[3] = {1e-310, 0.0, 0.0};
    EXPECT_EQ(geodetic_lat_long_alt(denormal, &lat, &lon, &alt), -1);
    EXPECT_EQ(lat, -1.0f);
    EXPECT_EQ(lon, 90.0f);
    EXPECT_EQ(alt, -1.0f);
    /* Not a number passes through to the latitude and altitude. */
    const double nan_pos[3] = {NaN, 0.0, 0.0};
    EXPECT_EQ(geodetic_lat_long_alt(nan_pos, &lat, &lon, &alt), 1);
    EXPECT_TRUE(std::isnan(lat));
    EXPECT_TRUE(std::isnan(alt));
    /* An infinite distance gives no number either, after two passes. */
    const double inf_pos[3] = {-INF, 0.0, 0.0};
    EXPECT_EQ(geodetic_lat_long_alt(inf_pos, &lat, &lon, &alt), 2);
    EXPECT_EQ(lon, 180.0f);
    EXPECT_TRUE(std::isnan(alt));
}

/* ---- Earth-fixed position ------------------------------------------------ */

class GroundNodes : public testing::Test
{
  protected:
    void SetUp() override
    {
        vendra_test::make_kivo_scene();
        earth_node = TVF_GetNodeID("EARTH");
        earth_dir_node = TVF_GetNodeID("EARTH_DIR");
        horizon_node = TVF_GetNodeID("HORIZON");
        debug_state = 0;
    }
};

void set_rnp(const double m[3][3])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            rnp.out.RNP[i][j] = m[i][j];
}

TEST_F(GroundNodes, EcefIsRnpTimesInertial)
{
    /* R3(90 deg), exact: (x, y, z) -> (y, -x, z). */
    const double r3_quarter[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    set_rnp(r3_quarter);
    const double inertial[3] = {6778000.5, -1234.25, 42.0};
    double ecef[3];
    Get_ECEF_Frame(ecef, inertial);
    EXPECT_EQ(ecef[0], -1234.25);
    EXPECT_EQ(ecef[1], -6778000.5);
    EXPECT_EQ(ecef[2], 42.0);

    /* A general rotation: row i times the vector, summed over j in order. */
    const double a = 0.7, c = std::cos(a), s = std::sin(a);
    const double r3[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    set_rnp(r3);
    Get_ECEF_Frame(ecef, inertial);
    for (int i = 0; i < 3; i++) {
        const double expected =
            r3[i][0] * inertial[0] + r3[i][1] * inertial[1] + r3[i][2] * inertial[2];
        EXPECT_EQ(ecef[i], expected) << i;
    }
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

TEST_F(GroundNodes, EcefDebugLines)
{
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    set_rnp(identity);
    debug_state = 1;
    const double inertial[3] = {1.5, -2.25, 3.0};
    double ecef[3];
    Get_ECEF_Frame(ecef, inertial);
    const auto texts = vendra_test::log_texts(tavri_host::Level::status);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Inertial 1.500000 -2.250000 3.000000\n");
    EXPECT_EQ(texts[1], "Ecef     1.500000 -2.250000 3.000000\n");
    EXPECT_EQ(tavri_host::log_entries()[0].file, "tavri_vendra");
}

/* ---- Node writes ------------------------------------------------------- */

const double ISS_POS[3] = {3653237.314, 2109197.547, 5288763.931};

TEST_F(GroundNodes, WritesEarthHeadingAndHorizonInOneBracket)
{
    TVS_NODE *earth = tavri_host::node("EARTH");
    TVS_NODE *dir = tavri_host::node("EARTH_DIR");
    TVS_NODE *horizon = tavri_host::node("HORIZON");
    earth->attrib = 2;
    earth->R = 7.0;
    earth->x = 1.0;
    dir->P = 5.0;
    dir->Y = 6.0;
    horizon->x = 3.0;
    horizon->P = 4.0;

    CalcLatLong_PCS(ISS_POS);

    EXPECT_EQ(earth->P, (double)51.599998f);
    EXPECT_EQ(earth->Y, 30.0);
    EXPECT_EQ(dir->R, 0.0); /* first of 100 heading samples */
    EXPECT_EQ(dir->P, 0.0);
    EXPECT_EQ(dir->Y, 0.0);
    EXPECT_EQ(horizon->z, (double)(400.00037f + 6371.0f));
    /* Nothing else written. */
    EXPECT_EQ(earth->attrib, 2);
    EXPECT_EQ(earth->R, 7.0);
    EXPECT_EQ(earth->x, 1.0);
    EXPECT_EQ(horizon->x, 3.0);
    EXPECT_EQ(horizon->P, 4.0);

    const auto &n = tavri_host::notices();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].node, earth_node);
    EXPECT_EQ(n[1].node, earth_dir_node);
    EXPECT_EQ(n[2].node, horizon_node);
    for (const auto &notice : n)
        EXPECT_EQ(notice.mask, 512);
    const auto &k = tavri_host::counters();
    EXPECT_EQ(k.begin_calls, 1);
    EXPECT_EQ(k.end_calls, 1);
    EXPECT_EQ(k.unbracketed_modified, 0);
    EXPECT_EQ(k.unbalanced_brackets, 0);
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

TEST_F(GroundNodes, NodesCarryTheGeodeticResults)
{
    /* Over a spread of positions the Earth node carries latitude and
     * longitude, the horizon node the altitude plus 6371 km summed in
     * single precision: bit for bit the results of the geodetic part. */
    for (double r_km = 6400.0; r_km <= 100000.0; r_km *= 1.7) {
        for (double lat = -90.0; lat <= 90.0; lat += 15.0) {
            const double lon = 0.37 * r_km;
            const double pos[3] = {r_km * 1000.0 * std::cos(lat * DEG) * std::cos(lon * DEG),
                                   r_km * 1000.0 * std::cos(lat * DEG) * std::sin(lon * DEG),
                                   r_km * 1000.0 * std::sin(lat * DEG)};
            float glat, glon, galt;
            geodetic_lat_long_alt(pos, &glat, &glon, &galt);
            CalcLatLong_PCS(pos);
            SCOPED_TRACE(testing::Message() << "r " << r_km << " km, lat " << lat);
            EXPECT_EQ(tavri_host::node("EARTH")->P, (double)glat);
            EXPECT_EQ(tavri_host::node("EARTH")->Y, (double)glon);
            EXPECT_EQ(tavri_host::node("HORIZON")->z, (double)(galt + 6371.0f));
        }
    }
}

TEST_F(GroundNodes, FailureResultIsDisplayed)
{
    const double centre[3] = {0.0, 0.0, 0.0};
    CalcLatLong_PCS(centre);
    EXPECT_EQ(tavri_host::node("EARTH")->P, -1.0);
    EXPECT_EQ(tavri_host::node("EARTH")->Y, 90.0);
    EXPECT_EQ(tavri_host::node("HORIZON")->z, (double)(-1.0f + 6371.0f));
    EXPECT_EQ(tavri_host::notices().size(), 3u);
}

TEST_F(GroundNodes, HeadingNodeShowsTheSmoothedTrackDirection)
{
    /* 100 frames along a track: frames 1 to 99 show 0, frame 100 the mean
     * of the 100 directions between successive ground positions (the first
     * from latitude 0, longitude 0). */
    double last_lat = 0.0, last_lon = 0.0, sum = 0.0;
    for (int frame = 1; frame <= 100; frame++) {
        const double u = 0.01 * frame;
        const double pos[3] = {6778000.0 * std::cos(u), 6778000.0 * std::sin(u) * 0.8,
                               6778000.0 * std::sin(u) * 0.6};
        float lat, lon, alt;
        geodetic_lat_long_alt(pos, &lat, &lon, &alt);
        sum += std::atan2((double)lat - last_lat, (double)lon - last_lon) * 57.2957795;
        last_lat = lat;
        last_lon = lon;
        CalcLatLong_PCS(pos);
        if (frame < 100) {
            ASSERT_EQ(tavri_host::node("EARTH_DIR")->R, 0.0) << frame;
        }
    }
    EXPECT_EQ(tavri_host::node("EARTH_DIR")->R, sum / 100);
}

TEST_F(GroundNodes, DebugLinesAroundTheLatitudeLine)
{
    debug_state = 1;
    CalcLatLong_PCS(ISS_POS);
    const auto texts = vendra_test::log_texts(tavri_host::Level::status);
    ASSERT_EQ(texts.size(), 3u);
    const std::string stars = "****************************************************\n";
    EXPECT_EQ(texts[0], stars);
    EXPECT_EQ(texts[1], "CalcLatLong_PCS :: Lat is 51.599998 , Lon is 30.000000 Altitude is "
                        "400.000366\n");
    EXPECT_EQ(texts[2], stars);
}

struct NodeIndexCase {
    const char *name;
    int32_t earth, dir, horizon; /* -2: the real index */
};

const NodeIndexCase INVALID_INDEX_CASES[] = {
    {"EarthMissing", -1, -2, -2},
    {"HeadingPastEnd", -2, 8, -2},
    {"HorizonHuge", -2, -2, 1000000},
    {"AllMissing", -1, -1, -1},
};

class GroundNodeIndex : public GroundNodes, public testing::WithParamInterface<NodeIndexCase>
{
};

TEST_P(GroundNodeIndex, IndexOfNoNodeLeavesTheSceneUntouched)
{
    const NodeIndexCase &c = GetParam();
    const int32_t real[3] = {earth_node, earth_dir_node, horizon_node};
    const int32_t given[3] = {c.earth, c.dir, c.horizon};
    earth_node = c.earth == -2 ? real[0] : c.earth;
    earth_dir_node = c.dir == -2 ? real[1] : c.dir;
    horizon_node = c.horizon == -2 ? real[2] : c.horizon;

    const double MARK = 5.0; /* in every field the plug-in could write */
    for (int32_t i = 0; i < 8; i++) {
        TVS_NODE *n = tavri_host::node(i);
        n->P = n->Y = n->R = n->z = MARK;
    }

    CalcLatLong_PCS(ISS_POS);

    const TVS_NODE *earth = tavri_host::node("EARTH");
    const TVS_NODE *dir = tavri_host::node("EARTH_DIR");
    const TVS_NODE *horizon = tavri_host::node("HORIZON");
    EXPECT_EQ(earth->P, given[0] == -2 ? (double)51.599998f : MARK);
    EXPECT_EQ(earth->Y, given[0] == -2 ? 30.0 : MARK);
    EXPECT_EQ(dir->P, given[1] == -2 ? 0.0 : MARK);
    EXPECT_EQ(dir->Y, given[1] == -2 ? 0.0 : MARK);
    EXPECT_EQ(dir->R, given[1] == -2 ? 0.0 : MARK);
    EXPECT_EQ(horizon->z, given[2] == -2 ? (double)(400.00037f + 6371.0f) : MARK);
    /* Notices only for real nodes, in order. */
    std::vector<int32_t> expected;
    for (int i = 0; i < 3; i++)
        if (given[i] == -2)
            expected.push_back(real[i]);
    std::vector<int32_t> got;
    for (const auto &n : tavri_host::notices())
        got.push_back(n.node);
    EXPECT_EQ(got, expected);
    /* The other five nodes are untouched. */
    for (int32_t i = 3; i < 8; i++) {
        const TVS_NODE *other = tavri_host::node(i);
        EXPECT_EQ(other->P, MARK);
        EXPECT_EQ(other->Y, MARK);
        EXPECT_EQ(other->R, MARK);
        EXPECT_EQ(other->z, MARK);
    }
    EXPECT_EQ(tavri_host::counters().unbracketed_modified, 0);
    EXPECT_EQ(tavri_host::counters().unbalanced_brackets, 0);
    EXPECT_EQ(tavri_host::bracket_depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroundNodeIndex, testing::ValuesIn(INVALID_INDEX_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
