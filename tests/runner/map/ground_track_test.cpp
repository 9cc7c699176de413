/*
 * ground_track_test.cpp - collecting the ground track: decimation, breaks
 * at the 180th meridian and at non-finite positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "map/ground_track_svg.h"

using namespace tavri_run;

namespace
{

// A track that crosses the 180th meridian either way is broken there: the
// first piece ends on the meridian and the second starts on it, at the
// latitude where the straight line between the points meets it.
TEST(RunnerGroundTrack, BreaksAtTheAntimeridianAtTheCrossingLatitude)
{
    struct Case {
        const char *name;
        std::vector<GroundPoint> points;
        double crossing_lat, end_lon, start_lon; /* the meridian where each piece meets it */
    };
    const Case cases[] = {
        /* From (11, 179) to (12, 181) the line meets 180 at 11.5. */
        {"eastward", {{10, 170}, {11, 179}, {12, -179}, {13, -170}}, 11.5, 180.0, -180.0},
        {"westward", {{0, -179.5}, {1, 179.5}}, 0.5, -180.0, 180.0},
    };
    for (const Case &c : cases) {
        GroundTrack track;
        for (const GroundPoint &p : c.points)
            track.add(p.lat, p.lon);
        const auto pieces = track.segments();
        ASSERT_EQ(pieces.size(), 2u) << c.name;
        EXPECT_DOUBLE_EQ(pieces[0].points.back().lon, c.end_lon) << c.name;
        EXPECT_DOUBLE_EQ(pieces[0].points.back().lat, c.crossing_lat) << c.name;
        EXPECT_DOUBLE_EQ(pieces[1].points.front().lon, c.start_lon) << c.name;
        EXPECT_DOUBLE_EQ(pieces[1].points.front().lat, c.crossing_lat) << c.name;
        EXPECT_DOUBLE_EQ(pieces[1].points.back().lon, c.points.back().lon) << c.name;
        EXPECT_DOUBLE_EQ(track.start().lat, c.points.front().lat) << c.name;
        EXPECT_DOUBLE_EQ(track.end().lat, c.points.back().lat) << c.name;
    }
}

TEST(RunnerGroundTrack, LeavesOutPointsCloserThanAPixelButKeepsTheEnd)
{
    GroundTrack track;
    for (int k = 0; k <= 1000; ++k)
        track.add(0.0, k * 0.001); /* one degree in steps of 0.001 */
    const auto pieces = track.segments();
    ASSERT_EQ(pieces.size(), 1u);
    /* A pixel is a quarter degree: 0, 0.25, 0.5, 0.75 (or just above),
     * 1.0 is the end. */
    EXPECT_LE(pieces[0].points.size(), 6u);
    EXPECT_GE(pieces[0].points.size(), 5u);
    EXPECT_DOUBLE_EQ(pieces[0].points.back().lon, 1.0);
}

TEST(RunnerGroundTrack, NonFinitePositionsBreakTheTrack)
{
    GroundTrack track;
    track.add(0.0, 0.0);
    track.add(0.0, 1.0);
    track.add(std::nan(""), 2.0);
    track.add(0.0, 3.0);
    track.add(0.0, 4.0);
    const auto pieces = track.segments();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(pieces[0].points.back().lon, 1.0);
    EXPECT_DOUBLE_EQ(pieces[1].points.front().lon, 3.0);
}

TEST(RunnerGroundTrack, EscapesTextForXml)
{
    EXPECT_EQ(xml_escaped("a<b & \"c\">'d'"), "a&lt;b &amp; &quot;c&quot;&gt;&apos;d&apos;");
    /* Well-formed UTF-8 is kept; each byte of what is not, and control
     * characters XML 1.0 refuses, become U+FFFD. */
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xB0", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xB0"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xC0\xAF", fffd + fffd},                       /* overlong "/" */
        {"\xED\xA0\x80", fffd + fffd + fffd},            /* a surrogate */
        {"\xE2\x82", fffd + fffd},                       /* cut short */
        {"\x80", fffd},                                  /* a lone continuation byte */
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, /* above U+10FFFF */
        {std::string("x\x01y\tz", 5), "x" + fffd + "y\tz"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xml_escaped(c.in), c.out) << c.in;
}

TEST(RunnerGroundTrack, ShadowChangesArePiecesOfTheirOwn)
{
    GroundTrack track;
    for (int k = 0; k <= 40; ++k)
        track.add(0.0, k * 0.5, k < 10 || k > 30);
    const auto pieces = track.segments();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(pieces[0].sunlit);
    EXPECT_FALSE(pieces[1].sunlit);
    EXPECT_TRUE(pieces[2].sunlit);
    /* Each piece starts where the one before ended. */
    EXPECT_DOUBLE_EQ(pieces[1].points.front().lon, pieces[0].points.back().lon);
    EXPECT_DOUBLE_EQ(pieces[1].points.front().lon, 5.0);
    EXPECT_DOUBLE_EQ(pieces[2].points.front().lon, 15.5);
}

} // namespace
