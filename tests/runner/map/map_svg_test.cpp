/*
 * map_svg_test.cpp - the ground-track map as tavri-run writes it: well
 * formed, bounded in size, and whole whatever the names shown in it; the
 * map and the accuracy plot show any name as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "accuracy/accuracy_plot.h"
#include "map_svg_reader.h"
#include "runner_test_util.h"

using namespace tavri_run;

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
    /* The plug-in places the station from its second sample on (the time
     * tag must change first), so the ticks are at the 10-minute
     * boundaries after 18:00:00 through 18:00:00 the next day: 144; a run
     * over three hours labels the full hours only, 19:00 to 18:00. */
    const std::size_t ticks = svg.find("<g id=\"ticks\"");
    const std::size_t labels = svg.find("<g id=\"tick-labels\"");
    ASSERT_NE(ticks, std::string::npos);
    ASSERT_NE(labels, std::string::npos);
    EXPECT_EQ(count(svg.substr(ticks, svg.find("</g>", ticks) - ticks), "<line "), 144u);
    std::vector<std::string> shown;
    const std::string label_group = svg.substr(labels, svg.find("</g>", labels) - labels);
    for (std::size_t at = label_group.find("<text "); at != std::string::npos;
         at = label_group.find("<text ", at + 1)) {
        const std::size_t begin = label_group.find('>', at) + 1;
        shown.push_back(label_group.substr(begin, label_group.find('<', begin) - begin));
    }
    std::vector<std::string> hours;
    for (int h = 19; h <= 19 + 23; ++h) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d:00", h % 24);
        hours.push_back(text);
    }
    EXPECT_EQ(shown, hours);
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

/* What an XML parser reads as the text of the first SVG element that
 * contains `part` (xmllint's XPath string value: entities decoded). */
std::string shown_text(const std::string &path, const std::string &element, const std::string &part)
{
    const std::string command = "xmllint --xpath \"string(//*[local-name()='" + element +
                                "'][contains(., '" + part + "')])\" '" + path + "'";
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back(); /* xmllint ends its answer with a line feed */
    return text;
}

/* How many elements of the given name the file has. */
int elements_named(const std::string &path, const std::string &name)
{
    const std::string command =
        "xmllint --xpath \"count(//*[local-name()='" + name + "'])\" '" + path + "'";
    int n = -1;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%d", &n) != 1)
            n = -1;
        pclose(pipe);
    }
    return n;
}

/* A name with every character XML gives a meaning, and (in file names) a
 * byte that is not UTF-8, shown as U+FFFD. */
const std::string SATELLITE = "S&P <ISS> \"Z\" 'A'";
const std::string FILE_NAME = "x&y<z>\"q'\xff.txt";
const std::string FILE_SHOWN = "x&y<z>\"q'\xEF\xBF\xBD.txt";

// The satellite's name and the element set's file name reach the map's
// note: xmllint accepts the file, reads the note back as the very text, and
// finds no element made of the name.
TEST(RunnerMapSvg, NamesWithMarkupCharactersAreShownAsText)
{
    const std::string dir = test_directory();
    const std::string set = read_file(std::string(TAVRI_DATA_DIR) + "/iss-2008.txt");
    runner_test::write_file(dir + "/" + FILE_NAME,
                            SATELLITE + "\n" + set.substr(set.find("\n1 ") + 1));
    const auto r = run_tavri(dir, "--tle 'x&y<z>\"q'\\''\xff.txt' --epoch 2008-09-20T12:30:00Z "
                                  "--duration 60 --plot map.svg --quiet --plugin-stderr /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(well_formed(dir + "/map.svg"));
    EXPECT_EQ(shown_text(dir + "/map.svg", "text", "SGP4 orbit"),
              "SGP4 orbit of " + SATELLITE + ", catalog number 25544, from " + FILE_SHOWN +
                  ", 1 Hz telemetry, faults none, seed 1");
    EXPECT_EQ(elements_named(dir + "/map.svg", "ISS"), 0);
    EXPECT_EQ(elements_named(dir + "/map.svg", "z"), 0);
}

// The accuracy plot shows its title and note as text whatever they hold.
TEST(RunnerMapSvg, AccuracyPlotShowsItsTitleAndNoteAsText)
{
    AccuracyPlot plot;
    for (int k = 0; k < 100; ++k) {
        const double errors[SERIES_COUNT] = {0.1 * k, 0.05 * k, -0.02 * k, 0.01 * k, 0.001 * k};
        plot.add(k, errors, k == 50, k > 80);
    }
    const std::string path = ::testing::TempDir() + "hostile-accuracy.svg";
    const std::string title = "accuracy of " + SATELLITE;
    const std::string note = "from x&y<z>\"q'\xff.csv";
    std::string error;
    ASSERT_TRUE(plot.write_svg(path, title, note, error)) << error;
    EXPECT_TRUE(well_formed(path));
    EXPECT_EQ(shown_text(path, "text", "accuracy of"), title);
    EXPECT_EQ(shown_text(path, "text", "from x&y"), "from x&y<z>\"q'\xEF\xBF\xBD.csv");
    EXPECT_EQ(elements_named(path, "ISS"), 0);
}

// Each series is drawn in its legend's colour, in its panel: the altitude
// error in the lower one, the four others above it, the ground distance the
// boldest line.
TEST(RunnerMapSvg, AccuracyPlotDrawsEachSeriesInItsPanelAndColour)
{
    AccuracyPlot plot;
    for (int k = 0; k < 100; ++k) {
        const double errors[SERIES_COUNT] = {0.1 * k, 0.05 * k, -0.02 * k, 0.01 * k, 0.001 * k};
        plot.add(k, errors, false, false);
    }
    const std::string path = ::testing::TempDir() + "series-accuracy.svg";
    std::string error;
    ASSERT_TRUE(plot.write_svg(path, "accuracy", "note", error)) << error;
    const std::string svg = read_file(path);

    /* The series' lines: stroke, width and the range of their y. */
    struct Line {
        std::string colour, width;
        double y_low = 1e300, y_high = -1e300;
    };
    std::vector<Line> lines;
    const std::string start = "<polyline fill=\"none\"";
    for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        Line l{map_svg::attribute(svg, at, "stroke"), map_svg::attribute(svg, at, "stroke-width")};
        std::istringstream points(map_svg::attribute(svg, at, "points"));
        double x, y;
        char comma;
        while (points >> x >> comma >> y)
            l.y_low = std::min(l.y_low, y), l.y_high = std::max(l.y_high, y);
        lines.push_back(l);
    }
    const char *const legend[SERIES_COUNT] = {"ground distance", "along-track", "cross-track",
                                              "drift since the last sample", "altitude"};
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(SERIES_COUNT));
    /* A legend entry: its line, then its label. */
    const auto legend_colour = [&](const std::string &label) {
        const std::size_t text = svg.find(">" + label + "</text>");
        const std::size_t line = svg.rfind("<line ", text);
        return text == std::string::npos || line == std::string::npos
                   ? std::string()
                   : map_svg::attribute(svg, line, "stroke");
    };
    for (int s = 0; s < SERIES_COUNT; ++s) {
        EXPECT_EQ(lines[s].colour, legend_colour(legend[s])) << legend[s];
        EXPECT_EQ(lines[s].width, s == 0 ? "1.3" : "1") << legend[s];
        if (s != 4) { /* SVG's y grows downwards: the lower panel's y are the larger */
            EXPECT_LT(lines[s].y_high, lines[4].y_low) << legend[s] << " is not above the altitude";
        }
    }
}

} // namespace
