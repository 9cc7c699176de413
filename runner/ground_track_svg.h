/*
 * ground_track_svg.h - the station's ground track as an SVG picture:
 * longitude -180..180 and latitude -90..90 in a plate carree projection,
 * a 30-degree graticule, the track broken where it crosses the 180th
 * meridian, arrows in the direction of flight, and the start and end
 * points.
 */
#ifndef TAVRI_RUN_GROUND_TRACK_SVG_H
#define TAVRI_RUN_GROUND_TRACK_SVG_H

#include <string>
#include <vector>

struct GroundPoint {
    double lat, lon; /* degrees */
};

class GroundTrack
{
  public:
    /* Adds the ground position of one frame.  Points closer than 0.1
     * degree to the last one kept are left out (the last one given always
     * counts as the end); non-finite positions break the track. */
    void add(double lat, double lon);
    /* Pieces of the track, each drawn as one line. */
    std::vector<std::vector<GroundPoint>> segments() const;
    bool empty() const { return !have_last_; }
    GroundPoint start() const { return start_; }
    GroundPoint end() const { return last_; }

    /* Writes the picture; title and note are plain text (escaped here). */
    bool write_svg(const std::string &path, const std::string &title, const std::string &note,
                   std::string &error) const;

  private:
    void break_track();

    std::vector<std::vector<GroundPoint>> segments_;
    GroundPoint start_{0, 0}, last_{0, 0};
    bool have_last_ = false;
    bool last_kept_ = false;
    bool broken_ = true;
};

/* Text with &, <, > and quotes escaped for XML. */
std::string xml_escaped(const std::string &text);

#endif
