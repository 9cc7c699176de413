// End to end: an ISS-like orbit sampled at 1 Hz by the stand-in telemetry,
// the frame function at 60 Hz (or once per sample), and the EARTH and
// HORIZON nodes compared with an independent ground position computed by
// ERFA's Earth orientation and geodetic conversion at the same instants.
#include "frame_cycle_fixture.h"

#include <cmath>

#include "erfa_ground_position.h"
#include "test_utc_clock.h"

namespace
{

constexpr std::int64_t EPOCH_UNIX = 1710936000; // 2024-03-20T12:00:00Z

struct TrackCase {
    const char *what;
    int frames_per_second;
};
void PrintTo(const TrackCase &c, std::ostream *os)
{
    *os << c.what;
}

class GroundTrackTest : public FrameCycleTest, public ::testing::WithParamInterface<TrackCase>
{
};

} // namespace

// The reference: IAU 1976 precession, IAU 1980 nutation, GAST from the
// IAU 1982 GMST and the 1994 equation of the equinoxes, UT1 = UTC, geodetic
// coordinates on the plug-in's ellipsoid (a = 6378.14 km, f = 0.0033523298).
// Tolerances, from the plug-in's deliberate simplifications:
// - longitude: sidereal angles are formed with the degree factor 0.01745329
//   instead of pi/180, a relative error of 1.44e-7 on the unreduced GMST of
//   about 8720 degrees in 2024: 1.26e-3 degrees; the one-term nutation leaves
//   up to about 1.3 arcsec in the equation of the equinoxes (3.6e-4 degrees);
//   single-precision longitude adds 1.5e-5 degrees.  Bound: 0.002 degrees.
// - latitude: the one-term nutation tilts the pole by up to about 0.6 arcsec
//   (1.7e-4 degrees); single precision adds a few 1e-6.  Bound: 0.001 degrees.
// - altitude: HORIZON holds altitude + 6371 km in single precision (a step of
//   4.9e-4 km near 6780 km); the latitude error moves the ellipsoid by 1e-4 km.
//   Bound: 0.002 km.
TEST_P(GroundTrackTest, EarthAndHorizonFollowTheErfaGroundPosition)
{
    const TrackCase &c = GetParam();
    test_utc_clock::follow_host_clock(EPOCH_UNIX);
    load_and_connect();
    const int frames = 300 * c.frames_per_second; // five minutes
    const double init_time = 2.0;                 // the tag changes first at 2 s
    int checked = 0;
    double worst_lon = 0, worst_lat = 0, worst_alt = 0;
    for (int k = c.frames_per_second; k <= frames; ++k) {
        const double t = static_cast<double>(k) / c.frames_per_second;
        const double second = std::floor(t);
        if (t == second)
            sample_at(second, 100.0 + second);
        frame(t);
        if (t < init_time)
            continue;
        const auto truth = vendra_test::iss_sample(rate() * t, 0.0);
        const auto ref = erfa_reference::ground_position(EPOCH_UNIX + t, truth.pos);
        const double dlon = erfa_reference::longitude_difference(node("EARTH")->Y, ref.lon_deg);
        worst_lon = std::max(worst_lon, std::fabs(dlon));
        worst_lat = std::max(worst_lat, std::fabs(node("EARTH")->P - ref.lat_deg));
        worst_alt = std::max(worst_alt, std::fabs(node("HORIZON")->z - 6371.0 - ref.alt_km));
        ++checked;
    }
    EXPECT_GT(checked, frames / 2);
    EXPECT_LT(worst_lon, 0.002) << c.what;
    EXPECT_LT(worst_lat, 0.001) << c.what;
    EXPECT_LT(worst_alt, 0.002) << c.what;
    EXPECT_GE(test_utc_clock::readings(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, GroundTrackTest,
                         ::testing::Values(TrackCase{"60 Hz frames, 1 Hz samples", 60},
                                           // Every frame fresh: the Earth must turn under
                                           // fresh samples too.
                                           TrackCase{"one frame per sample", 1}),
                         [](const auto &info) {
                             return info.param.frames_per_second == 60 ? "SixtyHz" : "OnePerSample";
                         });
