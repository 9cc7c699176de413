/*
 * ground_track_svg.h - the station's ground track as an SVG picture:
 * longitude -180..180 and latitude -90..90 in a plate carree projection,
 * Natural Earth land, a 30-degree graticule, day and night with the
 * terminator and twilight at the last frame, the sub-solar point, the
 * station's footprint, the track drawn sunlit or in Earth's shadow and
 * broken where it crosses the 180th meridian, ticks every 10 minutes,
 * marks of rejected samples and of the telemetry-fault flag, arrows in
 * the direction of flight, the start and end points and a legend.
 */
#ifndef TAVRI_RUN_GROUND_TRACK_SVG_H
#define TAVRI_RUN_GROUND_TRACK_SVG_H

#include <string>
#include <vector>

#include "io/svg_text.h"
#include "land_outlines.h"
#include "map_geometry.h"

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

/* A tick across the track: where, the track's direction on the map
 * (degrees, clockwise from east, screen axes) and its label (may be empty). */
struct TimeTick {
    GroundPoint at;
    double direction;
    std::string label;
};

/* Everything on the map besides the track. */
struct GroundTrackPicture {
    std::string title, note;            /* plain text */
    const LandOutlines *land = nullptr; /* null: no land drawn */
    std::string land_note;              /* why there is no land, or the source */
    bool have_sun = false;              /* day and night drawn */
    GroundPoint subsolar{0, 0};         /* at the last frame */
    std::string sun_note;               /* the instant and where the Sun came from */
    bool have_station = false;          /* footprint drawn */
    GroundPoint station{0, 0};          /* at the last frame */
    double altitude_km = 0.0;
    std::vector<TimeTick> ticks;
    std::vector<GroundPoint> rejected; /* where samples were rejected */
    std::vector<GroundPoint> faulted;  /* where the telemetry-fault flag was set */
};

/* Writes the picture; false with the reason in error. */
bool write_ground_track_svg(const std::string &path, const GroundTrack &track,
                            const GroundTrackPicture &picture, std::string &error);

#endif
