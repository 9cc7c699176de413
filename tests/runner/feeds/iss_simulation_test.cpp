/*
 * iss_simulation_test.cpp - the simulated ISS against independent checks:
 * constants of the motion, the J2 secular rates and nodal period of
 * Vallado's Fundamentals of Astrodynamics, geodetic altitude by ERFA, the
 * Sun by ERFA's Earth ephemeris, attitude built the other way round, and
 * the faults.
 */
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <vector>

#include "astro/leap_seconds.h"
#include "astro/solar_ephemeris.h"
#include "astro/station_attitude.h"
#include "astro/utc_epoch.h"
#include "feeds/iss_simulation.h"
#include "orbit_energy.h"

using namespace tavri_run;

namespace
{

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
constexpr std::int64_t EPOCH_MS = 1575914400000LL; /* 2019-12-09T18:00:00Z */

double norm(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

std::vector<TelemetryRow> simulate(Faults faults, double seconds, std::uint64_t seed = 1,
                                   double sample_rate = 1.0)
{
    SimulationSettings s;
    s.epoch_ms = EPOCH_MS;
    s.sample_rate = sample_rate;
    s.faults = faults;
    s.seed = seed;
    s.duration = seconds;
    IssSimulation sim(s);
    std::vector<TelemetryRow> rows;
    while (sim.next_sample_time() <= seconds)
        rows.push_back(sim.next_sample());
    return rows;
}

OrbitState state_of(const TelemetryRow &row)
{
    OrbitState s;
    for (int k = 0; k < 3; ++k)
        s.r[k] = row.value[Channel::pos_x + k], s.v[k] = row.value[Channel::vel_x + k];
    return s;
}

/* Host times (s) at which the station crosses the equator northwards, by
 * linear interpolation of z between samples. */
std::vector<double> ascending_nodes(const std::vector<TelemetryRow> &rows,
                                    std::vector<double> *right_ascensions)
{
    std::vector<double> times;
    for (std::size_t j = 1; j < rows.size(); ++j) {
        const double z0 = rows[j - 1].value[Channel::pos_z], z1 = rows[j].value[Channel::pos_z];
        if (z0 < 0.0 && z1 >= 0.0) {
            const double f = -z0 / (z1 - z0);
            times.push_back(rows[j - 1].time + f * (rows[j].time - rows[j - 1].time));
            const double x =
                rows[j - 1].value[Channel::pos_x] +
                f * (rows[j].value[Channel::pos_x] - rows[j - 1].value[Channel::pos_x]);
            const double y =
                rows[j - 1].value[Channel::pos_y] +
                f * (rows[j].value[Channel::pos_y] - rows[j - 1].value[Channel::pos_y]);
            right_ascensions->push_back(std::atan2(y, x));
        }
    }
    return times;
}

TEST(RunnerIssOrbit, IntegrationKeepsEnergyAndPolarAngularMomentum)
{
    /* The point-mass plus J2 field is static and symmetric about z: energy
     * and the z component of the angular momentum are constants.  A day at
     * 1 s RK4 steps keeps both to 1e-10 relative (the truncation error of
     * RK4 at h*n = 1e-3 rad per step is about 1e-15 per step). */
    OrbitState s = state_from_elements(iss_start_elements(), EARTH_GM);
    const double e0 = j2_energy(s);
    const double hz0 = s.r[0] * s.v[1] - s.r[1] * s.v[0];
    for (int k = 0; k < 86400; ++k)
        rk4_step(s, 1.0);
    EXPECT_NEAR(j2_energy(s) / e0, 1.0, 1e-10);
    EXPECT_NEAR((s.r[0] * s.v[1] - s.r[1] * s.v[0]) / hz0, 1.0, 1e-10);
}

TEST(RunnerIssOrbit, StartStateHasTheStartElements)
{
    /* The two-body state at the epoch, checked with the vis-viva equation
     * and the angular momentum vector (Vallado, ch. 2). */
    const KeplerElements el = iss_start_elements();
    const OrbitState s = state_from_elements(el, EARTH_GM);
    EXPECT_NEAR(osculating_semi_major_axis(s, EARTH_GM), el.a, 1e-6);
    const double h[3] = {s.r[1] * s.v[2] - s.r[2] * s.v[1], s.r[2] * s.v[0] - s.r[0] * s.v[2],
                         s.r[0] * s.v[1] - s.r[1] * s.v[0]};
    EXPECT_NEAR(std::acos(h[2] / norm(h)), el.i, 1e-12);
    EXPECT_NEAR(std::atan2(h[0], -h[1]), el.raan, 1e-12);
    EXPECT_NEAR(norm(s.r), el.a * (1.0 - el.e), 1e-6) << "mean anomaly 0 is perigee";
}

TEST(RunnerIssOrbit, PeriodNodalRegressionAndInclinationAsJ2Theory)
{
    const std::vector<TelemetryRow> rows = simulate({}, 4.0 * 86400.0 / 15.5);
    std::vector<double> raan;
    const std::vector<double> nodes = ascending_nodes(rows, &raan);
    ASSERT_GE(nodes.size(), 3u);

    /* Mean semi-major axis: the short-period J2 terms of the osculating
     * one average out over an orbit (Brouwer's mean elements), so the time
     * average over the first nodal period stands for it. */
    double a_sum = 0.0;
    int a_count = 0;
    for (const TelemetryRow &row : rows)
        if (row.time >= nodes[0] && row.time < nodes[1])
            a_sum += osculating_semi_major_axis(state_of(row), EARTH_GM), ++a_count;
    const double a = a_sum / a_count;

    /* Secular J2 rates (Vallado, eqs. 9-41): with n = sqrt(mu/a^3),
     * p = a(1 - e^2), k = 1.5 J2 (Re/p)^2,
     *   dRAAN/dt = -k n cos i,
     *   dw/dt + dM/dt = n + k n (2 - 2.5 sin^2 i) + k n sqrt(1-e^2)(1 - 1.5 sin^2 i).
     * The nodal period is 2 pi over the rate of the argument of latitude. */
    const KeplerElements el = iss_start_elements();
    const double n = std::sqrt(EARTH_GM / (a * a * a));
    const double p = a * (1.0 - el.e * el.e);
    const double k = 1.5 * EARTH_J2 * std::pow(EARTH_EQUATOR_RADIUS / p, 2);
    const double s2 = std::sin(el.i) * std::sin(el.i);
    const double raan_rate = -k * n * std::cos(el.i);
    const double latitude_rate =
        n + k * n * (2.0 - 2.5 * s2) + k * n * std::sqrt(1.0 - el.e * el.e) * (1.0 - 1.5 * s2);
    const double nodal_period = 2.0 * PI / latitude_rate;

    for (std::size_t j = 1; j < nodes.size(); ++j) {
        const double period = nodes[j] - nodes[j - 1];
        /* First-order theory: the neglected terms are of order J2^2 and
         * e J2 (0.5 ppm of the period) and the averaging over samples one
         * second apart; 1 s holds them.  Without J2 the period would be the
         * two-body 2 pi / n, 4.3 s longer. */
        EXPECT_NEAR(period, nodal_period, 1.0);
        EXPECT_GT(2.0 * PI / n - period, 3.0) << "J2 shortens the nodal period";
        /* Nodal regression per orbit: -0.32 degree; short-period terms at
         * the same argument of latitude repeat, so 1 % holds. */
        const double step = raan[j] - raan[j - 1];
        EXPECT_NEAR(step, raan_rate * period, 0.01 * std::fabs(raan_rate * period));
    }

    /* Inclination of the osculating orbit: 51.64 degrees; J2 makes it
     * oscillate by some hundredths of a degree. */
    for (const TelemetryRow &row : rows) {
        const OrbitState s = state_of(row);
        const double hz = s.r[0] * s.v[1] - s.r[1] * s.v[0];
        const double h[3] = {s.r[1] * s.v[2] - s.r[2] * s.v[1], s.r[2] * s.v[0] - s.r[0] * s.v[2],
                             hz};
        ASSERT_NEAR(std::acos(hz / norm(h)) / DEG, 51.64, 0.05) << "t = " << row.time;
    }
}

TEST(RunnerIssOrbit, GeodeticAltitudeAbout410KilometresByErfa)
{
    /* Geodetic height above the WGS 84 ellipsoid by eraGc2gde.  Heights do
     * not change under a turn about the polar axis, so the J2000 position
     * serves for the Earth-fixed one; the J2000 pole lies within 0.15
     * degree of the true pole in 2019, which moves heights by less than
     * 0.1 km. */
    const std::vector<TelemetryRow> rows = simulate({}, 2.0 * iss_nominal_period());
    double lowest = 1e9, highest = -1e9, sum = 0.0;
    for (const TelemetryRow &row : rows) {
        double xyz[3] = {row.value[Channel::pos_x], row.value[Channel::pos_y],
                         row.value[Channel::pos_z]},
               lon, lat, height;
        ASSERT_EQ(eraGc2gde(6378137.0, 1.0 / 298.257223563, xyz, &lon, &lat, &height), 0);
        lowest = std::fmin(lowest, height), highest = std::fmax(highest, height);
        sum += height;
    }
    EXPECT_GT(lowest, 395e3);
    EXPECT_LT(highest, 430e3);
    EXPECT_NEAR(sum / static_cast<double>(rows.size()), 410e3, 6e3);
}

TEST(RunnerSolarEphemeris, SunDirectionAsErfaEarthEphemeris)
{
    /* eraEpv00 gives the heliocentric Earth in the BCRS (aligned with J2000
     * to 0.02 arcsec); the Sun seen from the Earth is the opposite
     * direction.  The Almanac's formula is good to 0.01 degree and includes
     * the annual aberration (20.5 arcsec, 0.0057 degree) that the geometric
     * ERFA direction lacks: 0.02 degree covers both. */
    for (double year = 1990.0; year <= 2040.0; year += 0.37) {
        const double jd = 2451545.0 + (year - 2000.0) * 365.25;
        double pvh[2][3], pvb[2][3];
        ASSERT_EQ(eraEpv00(jd, 0.0, pvh, pvb), 0);
        const double r = norm(pvh[0]);
        const double erfa_sun[3] = {-pvh[0][0] / r, -pvh[0][1] / r, -pvh[0][2] / r};
        double sun[3];
        sun_direction_j2000(jd, sun);
        EXPECT_NEAR(norm(sun), 1.0, 1e-15);
        const double dot = sun[0] * erfa_sun[0] + sun[1] * erfa_sun[1] + sun[2] * erfa_sun[2];
        EXPECT_LT(std::acos(std::fmin(dot, 1.0)) / DEG, 0.02) << "year " << year;
    }
}

TEST(RunnerStationAttitude, QuaternionsOfRandomTurnsComeBack)
{
    /* Every branch of Shepperd's method: turns about each axis by up to
     * 180 degrees, and mixed turns. */
    for (int a = 0; a < 360; a += 7)
        for (int b = -90; b <= 90; b += 15)
            for (int c = -180; c <= 180; c += 45) {
                double m[3][3], q[4], back[3][3];
                euler321_matrix(a * DEG, b * DEG, c * DEG, m);
                quaternion_from_matrix(m, q);
                EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-14);
                EXPECT_GE(q[0], 0.0);
                matrix_from_quaternion(q, back);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        ASSERT_NEAR(back[i][j], m[i][j], 1e-14) << a << " " << b << " " << c;
            }
}

TEST(RunnerStationAttitude, TelemetryOfAStationFlyingLvlh)
{
    const std::vector<TelemetryRow> rows = simulate({}, 600.0);
    for (const TelemetryRow &row : rows) {
        const OrbitState s = state_of(row);
        double q_lvlh[4], q_j2000[4];
        for (int k = 0; k < 4; ++k)
            q_lvlh[k] = row.value[Channel::lvlh_0 + k],
            q_j2000[k] = row.value[Channel::j2000_0 + k];
        double body_from_lvlh[3][3], body_from_j2000[3][3];
        matrix_from_quaternion(q_lvlh, body_from_lvlh);
        matrix_from_quaternion(q_j2000, body_from_j2000);

        /* The LVLH axes built here from r and v: z to the centre, y
         * against the orbit normal, x completing the triad. */
        const double rn = norm(s.r);
        const double h[3] = {s.r[1] * s.v[2] - s.r[2] * s.v[1], s.r[2] * s.v[0] - s.r[0] * s.v[2],
                             s.r[0] * s.v[1] - s.r[1] * s.v[0]};
        const double hn = norm(h);
        const double z[3] = {-s.r[0] / rn, -s.r[1] / rn, -s.r[2] / rn};
        const double y[3] = {-h[0] / hn, -h[1] / hn, -h[2] / hn};
        const double x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2],
                             y[0] * z[1] - y[1] * z[0]};
        const double *axes[3] = {x, y, z};
        /* Body components of each LVLH axis, two ways: through the J2000
         * quaternion, and as the column of the LVLH quaternion's matrix. */
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < 3; ++i) {
                const double via_j2000 = body_from_j2000[i][0] * axes[a][0] +
                                         body_from_j2000[i][1] * axes[a][1] +
                                         body_from_j2000[i][2] * axes[a][2];
                ASSERT_NEAR(via_j2000, body_from_lvlh[i][a], 1e-12);
            }
        /* Flying LVLH: the body axes within a few degrees of the LVLH ones. */
        for (int a = 0; a < 3; ++a)
            EXPECT_GT(body_from_lvlh[a][a], std::cos(5.0 * DEG));
        /* The Sun line of sight is a unit vector in the body frame. */
        const double sun[3] = {row.value[Channel::sun_x], row.value[Channel::sun_y],
                               row.value[Channel::sun_z]};
        EXPECT_NEAR(norm(sun), 1.0, 1e-12);
    }
}

TEST(RunnerIssSimulation, TimeTagsAreGpsSecondsChangingEverySample)
{
    for (double rate : {1.0, 4.0, 0.5}) {
        const std::vector<TelemetryRow> rows = simulate({}, 30.0, 1, rate);
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const TelemetryRow &row = rows[j];
            EXPECT_EQ(row.readable, ALL_CHANNELS);
            EXPECT_EQ(row.time, static_cast<double>(j) / rate);
            /* GPS seconds of 2019-12-09T18:00:00Z: 1259949600 + 18 leap seconds */
            EXPECT_EQ(row.value[Channel::coarse_tag] + row.value[Channel::fine_tag],
                      1259949618.0 + row.time);
            EXPECT_NE(row.value[Channel::coarse_tag], 0.0);
            EXPECT_GE(row.value[Channel::fine_tag], 0.0);
            EXPECT_LT(row.value[Channel::fine_tag], 1.0);
        }
    }
}

/* UTC instants around the leap seconds since 1980, and TAI - UTC of each
 * read from ERFA's table; GPS - UTC = TAI - UTC - 19 s. */
struct LeapCase {
    int year, month, day, hour, minute, second;
};
const LeapCase LEAP_CASES[] = {
    {1985, 3, 15, 12, 0, 0},    {1990, 6, 15, 0, 0, 0}, {2008, 6, 15, 6, 30, 0},
    {2012, 6, 30, 23, 59, 59},  {2012, 7, 1, 0, 0, 0},  {2016, 12, 31, 12, 0, 0},
    {2016, 12, 31, 23, 59, 59}, {2017, 1, 1, 0, 0, 0},  {2019, 12, 9, 18, 0, 0},
};

std::int64_t unix_ms_of(const LeapCase &c)
{
    double d1, d2;
    EXPECT_EQ(eraCal2jd(c.year, c.month, c.day, &d1, &d2), 0);
    const auto days = static_cast<std::int64_t>(std::llround(d1 + d2 - 2440587.5));
    return (days * 86400 + c.hour * 3600 + c.minute * 60 + c.second) * 1000;
}

double erfa_gps_minus_utc(const LeapCase &c)
{
    double tai_minus_utc;
    EXPECT_EQ(eraDat(c.year, c.month, c.day, (c.hour * 3600 + c.minute * 60 + c.second) / 86400.0,
                     &tai_minus_utc),
              0);
    return tai_minus_utc - 19.0;
}

TEST(RunnerIssSimulation, GpsMinusUtcIsTheLeapSecondTable)
{
    for (const LeapCase &c : LEAP_CASES)
        EXPECT_EQ(gps_minus_utc(unix_ms_of(c)), erfa_gps_minus_utc(c))
            << c.year << "-" << c.month << "-" << c.day;
}

// The tags of a run from each instant: GPS seconds since 1980-01-06 are the
// Unix seconds since then plus GPS - UTC of the sample's own date, so a
// run across a leap second steps its tag by 2 s over that second.
TEST(RunnerIssSimulation, TimeTagsCarryTheLeapSecondsOfTheirDate)
{
    for (const LeapCase &c : LEAP_CASES) {
        SimulationSettings s;
        s.epoch_ms = unix_ms_of(c);
        IssSimulation sim(s);
        const double since_gps = static_cast<double>(s.epoch_ms - GPS_EPOCH_UNIX_MS) / 1000.0;
        const TelemetryRow &row = sim.next_sample();
        EXPECT_EQ(row.value[Channel::coarse_tag] + row.value[Channel::fine_tag],
                  since_gps + erfa_gps_minus_utc(c))
            << c.year << "-" << c.month << "-" << c.day;
    }
    /* From 2012-06-30T23:59:58Z: 15 s, then 16 s from 2012-07-01. */
    SimulationSettings s;
    s.epoch_ms = unix_ms_of({2012, 6, 30, 23, 59, 58});
    IssSimulation sim(s);
    const double since_gps = static_cast<double>(s.epoch_ms - GPS_EPOCH_UNIX_MS) / 1000.0;
    const double expected[] = {since_gps + 15.0, since_gps + 16.0, since_gps + 18.0,
                               since_gps + 19.0};
    for (const double tag : expected)
        EXPECT_EQ(sim.next_sample().value[Channel::coarse_tag], tag);
}

TEST(RunnerIssSimulation, SunLineOfSightFollowsTheEphemerisInTheBodyFrame)
{
    const std::vector<TelemetryRow> rows = simulate({}, 100.0);
    for (const TelemetryRow &row : rows) {
        double q[4] = {row.value[Channel::j2000_0], row.value[Channel::j2000_1],
                       row.value[Channel::j2000_2], row.value[Channel::j2000_3]};
        double c[3][3], sun[3];
        matrix_from_quaternion(q, c);
        sun_direction_j2000(julian_date_utc(EPOCH_MS, row.time), sun);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(row.value[Channel::sun_x + i],
                        c[i][0] * sun[0] + c[i][1] * sun[1] + c[i][2] * sun[2], 1e-12);
    }
}

/* ---- Faults ------------------------------------------------------------ */

TEST(RunnerIssFaults, ListsReadAsFlags)
{
    struct Case {
        const char *text;
        bool ok;
        Faults faults;
    };
    const Case cases[] = {{"drop", true, Fault::drop},
                          {"stale,late", true, Fault::stale | Fault::late},
                          {"outage,drop,outage", true, Fault::outage | Fault::drop},
                          {"all", true, Fault::drop | Fault::stale | Fault::late | Fault::outage},
                          {"none", true, {}},
                          {"late,", false, {}},
                          {"Drop", false, {}},
                          {"", false, {}},
                          {"jitter", false, {}}};
    for (const Case &c : cases) {
        Faults faults = Fault::stale | Fault::outage; /* replaced, not added to */
        std::string error;
        EXPECT_EQ(parse_fault_list(c.text, faults, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(faults, c.faults) << c.text << ": " << fault_list_text(faults);
        } else {
            EXPECT_NE(error.find("unknown fault"), std::string::npos);
        }
    }
    EXPECT_EQ(fault_list_text(Fault::late | Fault::drop), "drop,late");
}

bool same_row(const TelemetryRow &a, const TelemetryRow &b)
{
    if (a.readable != b.readable)
        return false;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if ((a.readable & (1u << c)) && a.value[c] != b.value[c])
            return false;
    return true;
}

TEST(RunnerIssFaults, SameSeedSamePatternOtherSeedOtherPattern)
{
    const auto a = simulate(Fault::drop | Fault::stale | Fault::late | Fault::outage, 3000.0, 7);
    const auto b = simulate(Fault::drop | Fault::stale | Fault::late | Fault::outage, 3000.0, 7);
    const auto c = simulate(Fault::drop | Fault::stale | Fault::late | Fault::outage, 3000.0, 8);
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (std::size_t j = 0; j < a.size(); ++j) {
        ASSERT_TRUE(same_row(a[j], b[j])) << j;
        differing += !same_row(a[j], c[j]);
    }
    EXPECT_GT(differing, 100);
}

/* Each fault alone, against the fault-free samples of the same seed. */
TEST(RunnerIssFaults, EachFaultDoesWhatItSays)
{
    const double seconds = 5000.0;
    const auto clean = simulate({}, seconds, 3);
    const auto n = static_cast<double>(clean.size());

    const auto dropped = simulate(Fault::drop, seconds, 3);
    int drops = 0;
    for (std::size_t j = 0; j < clean.size(); ++j) {
        const unsigned missing = ALL_CHANNELS & ~dropped[j].readable;
        EXPECT_LE(std::popcount(missing), 1);
        drops += missing != 0;
    }
    EXPECT_NEAR(drops / n, DROP_PROBABILITY, 0.015);

    const auto stale = simulate(Fault::stale, seconds, 3);
    int repeats = 0;
    for (std::size_t j = 1; j < clean.size(); ++j) {
        if (same_row(stale[j], stale[j - 1]))
            ++repeats;
        else
            EXPECT_TRUE(same_row(stale[j], clean[j])) << j;
    }
    EXPECT_NEAR(repeats / n, STALE_PROBABILITY, 0.02);

    const auto late = simulate(Fault::late, seconds, 3);
    int lates = 0;
    for (std::size_t j = 0; j < clean.size(); ++j) {
        EXPECT_EQ(late[j].value[Channel::coarse_tag], clean[j].value[Channel::coarse_tag])
            << "a new time tag";
        const double d[3] = {late[j].value[Channel::pos_x] - clean[j].value[Channel::pos_x],
                             late[j].value[Channel::pos_y] - clean[j].value[Channel::pos_y],
                             late[j].value[Channel::pos_z] - clean[j].value[Channel::pos_z]};
        if (norm(d) == 0.0)
            continue;
        ++lates;
        /* one second at 7.66 km/s */
        EXPECT_NEAR(norm(d), 7660.0, 30.0) << j;
    }
    EXPECT_NEAR(lates / n, LATE_PROBABILITY, 0.015);

    SimulationSettings settings;
    settings.epoch_ms = EPOCH_MS;
    settings.faults = Fault::outage;
    settings.seed = 3;
    settings.duration = seconds;
    IssSimulation sim(settings);
    EXPECT_DOUBLE_EQ(sim.outage_end() - sim.outage_start(), OUTAGE_LONGEST);
    EXPECT_GE(sim.outage_start(), 0.2 * seconds);
    EXPECT_LE(sim.outage_start(), 0.5 * seconds);
    const auto outage = simulate(Fault::outage, seconds, 3);
    for (std::size_t j = 0; j < clean.size(); ++j) {
        const bool inside =
            outage[j].time >= sim.outage_start() && outage[j].time < sim.outage_end();
        EXPECT_EQ(outage[j].readable, inside ? 0u : ALL_CHANNELS) << j;
        if (!inside) {
            EXPECT_TRUE(same_row(outage[j], clean[j]));
        }
    }
}

} // namespace
