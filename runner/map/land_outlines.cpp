/*
 * land_outlines.cpp - decoding the TopoJSON land polygons.
 *
 * TopoJSON (M. Bostock's format for topology-encoded geography): a topology holds
 * shared arcs; a quantized topology stores each arc as integer steps from
 * the previous position, turned into degrees by the transform's scale and
 * translate; a polygon names its rings by arc indices, ~i (that is -i-1)
 * standing for arc i reversed, and consecutive arcs share their end point.
 */
#include "land_outlines.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "io/install_layout.h"

namespace tavri_run
{

namespace
{

using json = nlohmann::json;
using Arc = std::vector<GroundPoint>;

std::vector<Arc> decode_arcs(const json &topology)
{
    bool quantized = topology.contains("transform");
    double sx = 1, sy = 1, tx = 0, ty = 0;
    if (quantized) {
        const json &t = topology.at("transform");
        sx = t.at("scale").at(0), sy = t.at("scale").at(1);
        tx = t.at("translate").at(0), ty = t.at("translate").at(1);
    }
    std::vector<Arc> arcs;
    for (const json &arc : topology.at("arcs")) {
        Arc points;
        double x = 0, y = 0;
        for (const json &position : arc) {
            const double a = position.at(0), b = position.at(1);
            if (quantized)
                x += a, y += b, points.push_back({y * sy + ty, x * sx + tx});
            else
                points.push_back({b, a});
        }
        arcs.push_back(std::move(points));
    }
    return arcs;
}

/* The closed ring of a list of arc indices, without its repeated last point. */
std::vector<GroundPoint> ring_of(const json &indices, const std::vector<Arc> &arcs)
{
    std::vector<GroundPoint> ring;
    for (const json &item : indices) {
        const long index = item.get<long>();
        const long arc = index < 0 ? ~index : index;
        if (arc < 0 || static_cast<std::size_t>(arc) >= arcs.size())
            throw std::out_of_range("arc index " + std::to_string(index) + " out of range");
        Arc points = arcs[static_cast<std::size_t>(arc)];
        if (index < 0)
            std::reverse(points.begin(), points.end());
        ring.insert(ring.end(), points.begin() + (ring.empty() ? 0 : 1), points.end());
    }
    if (ring.size() > 1 && ring.front().lat == ring.back().lat &&
        ring.front().lon == ring.back().lon)
        ring.pop_back();
    return ring;
}

LandPolygon polygon_of(const json &rings, const std::vector<Arc> &arcs)
{
    LandPolygon polygon;
    polygon.lon_min = 1e9, polygon.lon_max = -1e9;
    for (const json &indices : rings) {
        std::vector<GroundPoint> ring = continuous_ring(ring_of(indices, arcs));
        for (const GroundPoint &p : ring)
            polygon.lon_min = std::min(polygon.lon_min, p.lon),
            polygon.lon_max = std::max(polygon.lon_max, p.lon);
        polygon.rings.push_back(std::move(ring));
    }
    return polygon;
}

} // namespace

bool LandOutlines::load(const std::string &path, std::string &error)
{
    polygons_.clear();
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    try {
        const json topology = json::parse(in);
        const std::vector<Arc> arcs = decode_arcs(topology);
        for (const json &geometry : topology.at("objects").at("land").at("geometries")) {
            const std::string type = geometry.at("type");
            if (type == "Polygon")
                polygons_.push_back(polygon_of(geometry.at("arcs"), arcs));
            else if (type == "MultiPolygon")
                for (const json &rings : geometry.at("arcs"))
                    polygons_.push_back(polygon_of(rings, arcs));
        }
    } catch (const std::exception &e) {
        polygons_.clear();
        error = path + ": not a TopoJSON land topology (" + e.what() + ")";
        return false;
    }
    return true;
}

std::string land_data_path()
{
    return data_file("vendor/land-110m.json");
}

} // namespace tavri_run
