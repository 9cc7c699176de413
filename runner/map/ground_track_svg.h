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

#include "ground_track.h"
#include "io/svg_text.h"
#include "land_outlines.h"
#include "map_geometry.h"

namespace tavri_run
{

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

/* What the picture holds, as failures name it. */
constexpr const char *GROUND_TRACK_MAP = "the ground-track map";

/* Writes the picture; false with the reason in error: "PATH: cannot create
 * the file: REASON", or output_failure's line. */
bool write_ground_track_svg(const std::string &path, const GroundTrack &track,
                            const GroundTrackPicture &picture, std::string &error);

} // namespace tavri_run

#endif
