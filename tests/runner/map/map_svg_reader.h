/*
 * map_svg_reader.h - the ground-track map for tests: frames given to the
 * map's model, and the SVG it writes read back as what a viewer sees
 * (rings of path data, the track's polylines and their colours, the
 * legend).  The map is a plate carree of the sphere in geodetic
 * coordinates; its projection is read from the SVG's map area (the clip
 * rectangle), so that the tests know no drawing constant.
 */
#ifndef TAVRI_TEST_MAP_SVG_READER_H
#define TAVRI_TEST_MAP_SVG_READER_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map/ground_track_model.h"
#include "model/node_values.h"

namespace map_svg
{

/* ---- Frames for the map ------------------------------------------------ */

struct Fix {
    double time;          /* host seconds */
    double lat, lon, alt; /* degrees, km */
};

/* Writes the map of the fixes (each a frame that placed the station) and
 * returns the SVG text. */
inline std::string map_of(std::int64_t epoch_ms, const std::vector<Fix> &fixes,
                          const std::string &name)
{
    tavri_run::GroundTrackModel model;
    tavri_run::RunInfo info;
    info.epoch_ms = epoch_ms;
    info.rate = 1.0;
    info.frames = static_cast<std::int64_t>(fixes.size());
    info.title = "map layers";
    model.start(info);
    std::int64_t k = 0;
    for (const Fix &f : fixes) {
        tavri_run::FrameRecord r;
        r.frame = k++;
        r.time = f.time;
        r.utc_ms = epoch_ms + static_cast<std::int64_t>(std::floor(f.time * 1000.0));
        r.kind = tavri_run::FrameKind::fresh;
        r.values[tavri_run::NodeValue::earth_p] = f.lat;
        r.values[tavri_run::NodeValue::earth_y] = f.lon;
        r.values[tavri_run::NodeValue::horizon_z] = tavri_run::HORIZON_RADIUS_KM + f.alt;
        model.add(r);
    }
    const std::string path = ::testing::TempDir() + name + ".svg";
    std::string error;
    EXPECT_TRUE(model.write(path, error)) << error;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/* ---- Reading the SVG back ---------------------------------------------- */

struct Pixel {
    double x, y;
};
using Ring = std::vector<Pixel>;

/* The value of the attribute name="..." in the element that starts at
 * from, or "" (no std::regex: its matching recurses per character, too
 * deep for path data of a megabyte). */
inline std::string attribute(const std::string &svg, std::size_t from, const std::string &name)
{
    const std::size_t end = svg.find('>', from);
    const std::size_t at = svg.find(" " + name + "=\"", from);
    if (at == std::string::npos || at > end)
        return "";
    const std::size_t begin = at + name.size() + 3;
    return svg.substr(begin, svg.find('"', begin) - begin);
}

/* The map area and its projection. */
struct Projection {
    double x0 = 0, y0 = 0, w = 1, h = 1;
    explicit Projection(const std::string &svg)
    {
        const std::string area = "<clipPath id=\"map-area\"><rect ";
        const std::size_t at = svg.find(area);
        EXPECT_NE(at, std::string::npos);
        if (at == std::string::npos)
            return;
        const std::size_t rect = at + area.size() - 6;
        x0 = std::stod(attribute(svg, rect, "x"));
        y0 = std::stod(attribute(svg, rect, "y"));
        w = std::stod(attribute(svg, rect, "width"));
        h = std::stod(attribute(svg, rect, "height"));
    }
    double lon(double x) const { return (x - x0) / w * 360.0 - 180.0; }
    double lat(double y) const { return 90.0 - (y - y0) / h * 180.0; }
    Pixel at(double lat_deg, double lon_deg) const
    {
        return {x0 + (lon_deg + 180.0) / 360.0 * w, y0 + (90.0 - lat_deg) / 180.0 * h};
    }
};

/* Path data of M, L and Z commands into rings (a ring per M). */
inline std::vector<Ring> rings_of(const std::string &d)
{
    std::vector<Ring> rings;
    std::size_t at = 0;
    while (at < d.size()) {
        const char c = d[at++];
        if (c == 'M')
            rings.emplace_back();
        if (c == 'M' || c == 'L') {
            char *end = nullptr;
            const double x = std::strtod(d.c_str() + at, &end);
            const double y = std::strtod(end, &end);
            at = static_cast<std::size_t>(end - d.c_str());
            if (!rings.empty())
                rings.back().push_back({x, y});
        }
    }
    return rings;
}

/* The d attributes of the <path> elements inside <g id="...">. */
inline std::vector<std::string> paths_in_group(const std::string &svg, const std::string &id)
{
    std::vector<std::string> ds;
    const std::size_t begin = svg.find("<g id=\"" + id + "\"");
    EXPECT_NE(begin, std::string::npos) << id;
    if (begin == std::string::npos)
        return ds;
    const std::size_t end = svg.find("</g>", begin);
    for (std::size_t at = svg.find("<path ", begin); at < end; at = svg.find("<path ", at + 1))
        ds.push_back(attribute(svg, at, "d"));
    return ds;
}

/* Even-odd rule over all rings. */
inline bool inside(const std::vector<Ring> &rings, const Pixel &p)
{
    bool in = false;
    for (const Ring &r : rings)
        for (std::size_t i = 0, j = r.size() - 1; i < r.size() && r.size() >= 3; j = i++)
            if ((r[i].y > p.y) != (r[j].y > p.y) &&
                p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
                in = !in;
    return in;
}

/* The colour of a legend line whose label is text. */
inline std::string legend_colour(const std::string &svg, const std::string &text)
{
    const std::string line_end = "\" stroke-width=\"2.5\"/>\n<text ";
    const std::string label = ">" + text + "</text>";
    for (std::size_t at = svg.find(line_end); at != std::string::npos;
         at = svg.find(line_end, at + 1)) {
        const std::size_t text_end = svg.find('>', at + line_end.size());
        if (text_end == std::string::npos || svg.compare(text_end, label.size(), label) != 0)
            continue;
        const std::size_t colour = svg.rfind("stroke=\"#", at);
        if (colour != std::string::npos && at - colour == 15)
            return svg.substr(colour + 8, 7);
    }
    ADD_FAILURE() << text;
    return "";
}

/* The track's polylines in drawing order: colour and vertices. */
struct Polyline {
    std::string colour;
    std::vector<Pixel> points;
};
inline std::vector<Polyline> track_of(const std::string &svg)
{
    std::vector<Polyline> lines;
    const std::size_t begin = svg.find("<g id=\"track\"");
    const std::size_t end = svg.find("</g>", begin);
    const std::string group = svg.substr(begin, end - begin);
    for (std::size_t at = group.find("<polyline "); at != std::string::npos;
         at = group.find("<polyline ", at + 1)) {
        Polyline p{attribute(group, at, "stroke"), {}};
        std::istringstream points(attribute(group, at, "points"));
        double x, y;
        char comma;
        while (points >> x >> comma >> y)
            p.points.push_back({x, y});
        lines.push_back(p);
    }
    return lines;
}

/* The d attribute of the element with the given id. */
inline std::string path_with_id(const std::string &svg, const std::string &id)
{
    const std::size_t at = svg.find(" id=\"" + id + "\"");
    EXPECT_NE(at, std::string::npos) << id;
    if (at == std::string::npos)
        return "";
    return attribute(svg, svg.rfind('<', at), "d");
}

} // namespace map_svg

#endif
