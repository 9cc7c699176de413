/*
 * land_outlines_test.cpp - Natural Earth's land as the map reads it and
 * draws it: known places inside the drawn land or at sea.
 */
#include <gtest/gtest.h>

#include "map/land_outlines.h"
#include "map_svg_reader.h"

using namespace tavri_run;

namespace
{

// Loads the land data once for the suite and keeps the outcome in static members, so that the test
// itself can report a failed load. Known places are then checked against the land path of a drawn
// map, which covers reading, projection and drawing together. A separate test without the fixture
// feeds bad files to an object of its own.
class RunnerLandOutlines : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        std::string error;
        loaded_ = land_.load(land_data_path(), error);
        error_ = error;
    }
    static LandOutlines land_;
    static bool loaded_;
    static std::string error_;
};
LandOutlines RunnerLandOutlines::land_;
bool RunnerLandOutlines::loaded_ = false;
std::string RunnerLandOutlines::error_;

TEST_F(RunnerLandOutlines, KnownPointsOnLandAndAtSea)
{
    // Without the data every place on land would fail too, so the test stops at the one useful
    // message.
    ASSERT_TRUE(loaded_) << error_ << " (scripts/setup-deps.sh installs the data)";
    // A loose lower bound: it notices a load that succeeds but drops most of the land.
    EXPECT_GT(land_.polygons().size(), 100u);
    struct Place {
        const char *name;
        double lat, lon;
        // The places either side of the 180th meridian and near the pole test outlines at the
        // edges of the map.
        bool land;
    } places[] = {
        {"inside Australia", -25.0, 134.0, true},
        {"the Sahara", 23.0, 10.0, true},
        {"Greenland", 72.0, -40.0, true},
        {"Siberia", 62.0, 100.0, true},
        {"Chukotka, west of 180", 67.0, 175.0, true},
        {"Chukotka, east of 180", 66.0, -175.0, true},
        {"Antarctica near the pole", -89.5, 45.0, true},
        {"East Antarctica", -75.0, 100.0, true},
        {"Amazonia", -5.0, -60.0, true},
        {"mid-Pacific", 0.0, -150.0, false},
        {"Pacific on the 180th meridian", 10.0, 180.0, false},
        {"mid-Atlantic", 30.0, -40.0, false},
        {"Indian Ocean", -30.0, 80.0, false},
        {"near the North Pole", 89.0, 0.0, false},
        {"Mediterranean", 35.0, 18.0, false},
        {"Hudson Bay", 60.0, -85.0, false},
    };
    // One drawing serves all the places.
    const std::string svg = map_svg::map_of(1575914400000LL, {{0.0, 10.0, 20.0, 400.0}}, "land");
    // Made from the same drawing as the rings, so points and outlines share one coordinate system.
    const map_svg::Projection map(svg);
    const std::vector<map_svg::Ring> land = map_svg::rings_of(map_svg::path_with_id(svg, "land"));
    for (const Place &p : places)
        EXPECT_EQ(map_svg::inside(land, map.at(p.lat, p.lon)), p.land) << p.name;
}

// A file that cannot be opened must be named in the error, and one with the wrong content must be
// refused for that.
TEST(RunnerLandFile, MissingOrBrokenFilesAreRefusedWithTheReason)
{
    LandOutlines land;
    std::string error;
    EXPECT_FALSE(land.load("/nonexistent/land-110m.json", error));
    EXPECT_NE(error.find("/nonexistent/land-110m.json"), std::string::npos);
    const std::string path = ::testing::TempDir() + "bad-land.json";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Valid JSON of the right type but with no land object, so the refusal comes from the
    // structure and not from the syntax.
    std::fputs("{\"type\":\"Topology\",\"arcs\":[],\"objects\":{}}", f);
    // Closing flushes the text to disk, so it must come before the load.
    std::fclose(f);
    EXPECT_FALSE(land.load(path, error));
    EXPECT_NE(error.find("not a TopoJSON land topology"), std::string::npos) << error;
    // After both refusals the object still holds no polygons.
    EXPECT_TRUE(land.polygons().empty());
}

} // namespace
