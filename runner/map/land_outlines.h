/*
 * land_outlines.h - the land of the Earth for the map: Natural Earth's
 * 1:110 million land polygons, read from the TopoJSON file of the npm
 * package world-atlas (land-110m.json).
 */
#ifndef TAVRI_RUN_LAND_OUTLINES_H
#define TAVRI_RUN_LAND_OUTLINES_H

#include <string>
#include <vector>

#include "map_geometry.h"

namespace tavri_run
{

/* One polygon: its outer ring and holes, each made continuous in
 * longitude (map_geometry.h), with the span of longitudes they cover. */
struct LandPolygon {
    std::vector<std::vector<GroundPoint>> rings;
    double lon_min = 0.0, lon_max = 0.0;
};

class LandOutlines
{
  public:
    /* Reads a TopoJSON topology and the polygons of its object "land"
     * (quantized or not).  False with the file and the reason in error. */
    bool load(const std::string &path, std::string &error);
    const std::vector<LandPolygon> &polygons() const { return polygons_; }

  private:
    std::vector<LandPolygon> polygons_;
};

/* Where land-110m.json is: vendor/ of tavri-run's data folder
 * (io/install_layout.h). */
std::string land_data_path();

} // namespace tavri_run

#endif
