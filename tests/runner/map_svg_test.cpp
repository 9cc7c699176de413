/*
 * map_svg_test.cpp - the ground-track map as tavri-run writes it: well
 * formed, bounded in size, and whole whatever the names shown in it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "runner_test_util.h"

namespace
{

using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;

bool well_formed(const std::string &path)
{
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

std::size_t count(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A day of flight with every fault: the track is thinned by distance on
// the map, not by frame count, so a day stays under 2 MB at any frame
// rate (one frame a second here keeps the test short); every layer is
// there.
TEST(RunnerMapSvg, ADayLongRunIsWellFormedAndUnderTwoMegabytes)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --duration 86400 --rate 1 "
                                  "--faults all --seed 3 --plot day.svg --quiet "
                                  "--plugin-stderr /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = read_file(dir + "/day.svg");
    EXPECT_LT(svg.size(), 2u * 1024 * 1024);
    EXPECT_GT(svg.size(), 100u * 1024);
    EXPECT_TRUE(well_formed(dir + "/day.svg"));
    for (const char *layer :
         {"id=\"land\"", "id=\"night\"", "id=\"terminator\"", "id=\"footprint\"", "id=\"track\"",
          "id=\"ticks\"", "id=\"rejected\"", "id=\"fault-flag\"", "id=\"direction\"",
          "id=\"legend\"", "id=\"ends\""})
        EXPECT_NE(svg.find(layer), std::string::npos) << layer;
    /* 144 ticks of 10 minutes (the first at the start), labels at the full hours. */
    EXPECT_NEAR(static_cast<double>(count(svg, "rotate(")), 144.0, 400.0);
    EXPECT_GE(count(svg, ":00</text>"), 24u);
    EXPECT_NE(svg.find("in Earth's shadow"), std::string::npos);
}

// Names of any length and any bytes are shown whole and well formed: a
// telemetry path longer than a line buffer, one of 200 ampersands, one
// that is not UTF-8.
TEST(RunnerMapSvg, LongAndNonUtf8NamesStayWellFormed)
{
    const std::string dir = test_directory();
    ASSERT_EQ(run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --duration 20 --save-telemetry p.csv "
                             "--quiet")
                  .status,
              0);
    std::string deep = dir;
    for (int k = 0; k < 9; ++k)
        deep += "/" + std::string(45, static_cast<char>('a' + k));
    std::filesystem::create_directories(deep);
    const std::string ampersands(200, '&');
    const std::string odd = "p\xff\xfe\xc0\xaf.csv";
    for (const std::string &target : {deep + "/p.csv", dir + "/" + ampersands, dir + "/" + odd})
        std::filesystem::copy_file(dir + "/p.csv", target);

    struct Case {
        std::string telemetry, shown;
    } cases[] = {{deep + "/p.csv", deep + "/p.csv"},
                 {ampersands, std::string(200 * 5, ' ')},
                 {odd, "p\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.csv"}};
    cases[1].shown.clear();
    for (int k = 0; k < 200; ++k)
        cases[1].shown += "&amp;";
    for (const Case &c : cases) {
        const auto r = run_tavri(dir, "--epoch 2019-12-09T18:00:00Z --telemetry '" + c.telemetry +
                                          "' --plot pic.svg --quiet --plugin-stderr /dev/null");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = read_file(dir + "/pic.svg");
        EXPECT_EQ(svg.find('\0'), std::string::npos);
        EXPECT_TRUE(well_formed(dir + "/pic.svg")) << c.telemetry.size();
        EXPECT_NE(svg.find(c.shown), std::string::npos) << c.telemetry.size();
        EXPECT_NE(svg.find("</svg>"), std::string::npos);
    }
}

} // namespace
