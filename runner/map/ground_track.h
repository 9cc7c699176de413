/*
 * ground_track.h - the station's ground track as lines on the map: pieces
 * sunlit or in Earth's shadow, broken where the track crosses the 180th
 * meridian, with points closer than a pixel to the last one kept left out.
 */
#ifndef TAVRI_RUN_GROUND_TRACK_H
#define TAVRI_RUN_GROUND_TRACK_H

#include <vector>

#include "map_geometry.h"

namespace tavri_run
{

/* Pixels per degree of the map, and the distance in pixels below which
 * track points are left out. */
constexpr double MAP_SCALE = 4.0;
constexpr double TRACK_KEEP_PIXELS = 1.0;

class GroundTrack
{
  public:
    struct Segment {
        bool sunlit = true;
        std::vector<GroundPoint> points;
    };

    /* Adds the ground position of one frame, sunlit or in Earth's shadow.
     * Points closer than TRACK_KEEP_PIXELS on the map to the last one kept
     * are left out (the last one given always counts as the end); a change
     * between sunlight and shadow is always kept; non-finite positions
     * break the track. */
    void add(double lat, double lon, bool sunlit = true);
    /* Pieces of the track, each drawn as one line. */
    std::vector<Segment> segments() const;
    bool empty() const { return !have_last_; }
    GroundPoint start() const { return start_; }
    GroundPoint end() const { return last_; }

  private:
    void break_track();

    std::vector<Segment> segments_;
    GroundPoint start_{0, 0}, last_{0, 0};
    bool have_last_ = false;
    bool last_kept_ = false;
    bool broken_ = true;
};

} // namespace tavri_run

#endif
