/*
 * ground_track_svg.cpp - drawing the ground-track map as SVG.
 */
#include "ground_track_svg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "io/output_file.h"

namespace tavri_run
{

namespace
{

constexpr double ARROW_SPACING = 20.0; /* degrees of track between arrows */
// Margins in pixels. The top holds the title and note, with baselines at y 24 and 45; the bottom
// holds the longitude labels and the two legend rows, 40 and 62 pixels below the map.
constexpr double LEFT = 50.0, TOP = 64.0, RIGHT = 20.0, BOTTOM = 118.0;
constexpr double MAP_W = 360.0 * MAP_SCALE, MAP_H = 180.0 * MAP_SCALE;
// Size follows from the scale in pixels per degree: at a scale of 3 the map would be 1080 by 540
// and the picture 1150 by 722.
constexpr double WIDTH = LEFT + MAP_W + RIGHT, HEIGHT = TOP + MAP_H + BOTTOM;
// One point per half degree of azimuth.
constexpr int CIRCLE_POINTS = 720;

/* Colours. */
constexpr const char *OCEAN = "#cfe3ee";
constexpr const char *LAND = "#f4efe1";
constexpr const char *COAST = "#a89a78";
constexpr const char *NIGHT = "#0a1633";
constexpr const char *TERMINATOR = "#e6a100";
// The track, its arrows and the legend share these two colours, so a change here keeps them in
// step.
constexpr const char *SUNLIT = "#e8590c";
constexpr const char *SHADOW = "#5b3cc4";
constexpr const char *FOOTPRINT = "#00897b";
constexpr const char *REJECTED = "#d62828";
constexpr const char *FAULT = "#f59f00";
constexpr const char *START = "#2b8a3e";
constexpr const char *END = "#1864ab";
constexpr const char *INK = "#243238";

// The longitude is not wrapped: a value past 180 lands right of the map, where the clip path cuts
// it. The ring copies depend on this.
double x_of(double lon)
{
    return LEFT + (lon + 180.0) * MAP_SCALE;
}
// SVG's y axis points down, so latitude is taken from 90: the north pole falls on TOP and the
// south pole on the map's lower edge.
double y_of(double lat)
{
    return TOP + (90.0 - lat) * MAP_SCALE;
}

/* A continuous ring as path data at each longitude offset it needs. */
void put_ring_path(OutputFile &f, const std::vector<GroundPoint> &ring, bool close)
{
    // This also keeps ring[0] below from being read on an empty ring.
    if (ring.size() < 2)
        return;
    double lo = ring[0].lon, hi = ring[0].lon;
    for (const GroundPoint &p : ring)
        lo = std::min(lo, p.lon), hi = std::max(hi, p.lon);
    // A continuous ring may run past the 180th meridian. One spanning 170 to 190 is drawn at
    // offset 0 and again at -360, as -190 to -170, so the part cut off at the right edge shows at
    // the left.
    for (double offset : ring_copies(lo, hi)) {
        // Each copy opens with its own move, which keeps the copies separate subpaths of one path.
        char op = 'M';
        for (const GroundPoint &p : ring) {
            svg_put(f, "%c%.1f %.1f", op, x_of(p.lon + offset), y_of(p.lat));
            op = 'L';
        }
        if (close)
            svg_put(f, "Z");
    }
}

/* The cap of angular radius radius around centre: filled, and its edge
 * drawn with edge_style when that is not empty. */
void put_cap(OutputFile &f, const GroundPoint &centre, double radius, const char *fill_style,
             const char *edge_style)
{
    const std::vector<GroundPoint> circle = small_circle(centre, radius, CIRCLE_POINTS);
    // A cap reaches over a pole when its centre's latitude and radius add up to more than 90:
    // latitude -20 with radius 90 gives 110, so the south pole, -1. The sign must be passed on,
    // because continuous_ring would otherwise go by the mean latitude, which is about zero for a
    // circle of radius 90.
    const int pole = std::fabs(centre.lat) + radius > 90.0 ? (centre.lat >= 0.0 ? 1 : -1) : 0;
    std::vector<GroundPoint> ring = continuous_ring(circle, pole);
    if (fill_style[0] != '\0') {
        svg_put(f, "<path %s d=\"", fill_style);
        put_ring_path(f, ring, true);
        svg_put(f, "\"/>\n");
    }
    // This step changes ring, so the fill has to be written first. Round a pole, continuous_ring
    // has added three points: the first point one full turn on, then two at the pole. Of 723
    // points 721 are kept, which drops the two at the pole. Any other ring is closed by repeating
    // its first point, since no Z is written for the edge.
    if (edge_style[0] != '\0') {
        /* The edge without the closing run along the map's border. */
        if (ring.size() > circle.size())
            ring.resize(circle.size() + 1);
        else
            ring.push_back(ring.front());
        svg_put(f, "<path fill=\"none\" %s d=\"", edge_style);
        put_ring_path(f, ring, false);
        svg_put(f, "\"/>\n");
    }
}

void put_land(OutputFile &f, const LandOutlines &land)
{
    svg_put(f,
            "<path id=\"land\" fill=\"%s\" stroke=\"%s\" stroke-width=\"0.7\" "
            "stroke-linejoin=\"round\" fill-rule=\"evenodd\" d=\"",
            LAND, COAST);
    // All rings go into a single path, so the even-odd rule leaves a hole inside an outer ring
    // unpainted whichever way the rings run.
    for (const LandPolygon &polygon : land.polygons())
        for (const auto &ring : polygon.rings)
            put_ring_path(f, ring, true);
    svg_put(f, "\"/>\n");
}

void put_graticule(OutputFile &f)
{
    svg_put(f, "<g id=\"graticule\" stroke=\"#ffffff\" stroke-opacity=\"0.55\" "
               "stroke-width=\"0.7\" fill=\"none\">\n");
    // The meridians at -180 and 180 and the parallels at -90 and 90 are left out because the map's
    // frame is drawn there.
    for (int lon = -150; lon <= 150; lon += 30)
        svg_put(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", x_of(lon), y_of(90),
                x_of(lon), y_of(-90));
    // The equator's own attributes override those of the group and make it stand out.
    for (int lat = -60; lat <= 60; lat += 30)
        svg_put(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"%s/>\n", x_of(-180),
                y_of(lat), x_of(180), y_of(lat),
                lat == 0 ? " stroke-opacity=\"0.9\" stroke-width=\"1.1\"" : "");
    svg_put(f, "</g>\n");
}

// These labels lie outside the map rectangle, so they must be written after the clipped group is
// closed. The 4 pixels added to y bring the text's middle roughly level with its parallel.
void put_axis_labels(OutputFile &f)
{
    svg_put(f, "<g id=\"axes\" font-family=\"sans-serif\" font-size=\"12\" fill=\"%s\">\n", INK);
    for (int lon = -180; lon <= 180; lon += 30)
        svg_put(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%d&#176;</text>\n",
                x_of(lon), y_of(-90) + 16, lon);
    for (int lat = -90; lat <= 90; lat += 30)
        svg_put(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d&#176;</text>\n",
                x_of(-180) - 6, y_of(lat) + 4, lat);
    svg_put(f, "</g>\n");
}

void put_day_and_night(OutputFile &f, const GroundPoint &subsolar)
{
    // The point opposite the Sun, with the longitude kept within -180 to 180: a Sun at latitude
    // 20, longitude 50 gives -20, -130.
    const GroundPoint antisolar{-subsolar.lat,
                                subsolar.lon > 0.0 ? subsolar.lon - 180.0 : subsolar.lon + 180.0};
    // snprintf cuts a longer text off without an error, which would lose the closing quote. The
    // terminator's style, the longest put here, takes 72 characters.
    char style[96];
    svg_put(f, "<g id=\"night\">\n");
    /* Astronomical, nautical and civil twilight, then the night side: each
     * cap of the Sun below -18, -12, -6 and 0 degrees darkens a little more. */
    for (double depth : {18.0, 12.0, 6.0, 0.0}) {
        std::snprintf(style, sizeof style, "fill=\"%s\" fill-opacity=\"%.2f\"", NIGHT,
                      depth == 0.0 ? 0.16 : 0.09);
        // The Sun is a given depth below the horizon within 90 minus that depth of the antisolar
        // point, so the radii are 72, 78, 84 and 90 degrees. The caps are nested and their
        // opacities add up: the innermost lies under all four, about 0.37 together.
        put_cap(f, antisolar, 90.0 - depth, style, "");
    }
    svg_put(f, "</g>\n");
    std::snprintf(style, sizeof style,
                  "id=\"terminator\" stroke=\"%s\" stroke-width=\"1.4\" stroke-opacity=\"0.9\"",
                  TERMINATOR);
    // With radius 90 the edge is the great circle between day and night. It follows the fills so
    // that they do not tint it.
    put_cap(f, antisolar, 90.0, "", style);
}

void put_footprint(OutputFile &f, const GroundPoint &station, double altitude_km)
{
    char fill[96], edge[128];
    // The id belongs to the fill alone; put_cap writes fill and edge as two paths, and an id may
    // occur once in a document.
    std::snprintf(fill, sizeof fill, "id=\"footprint\" fill=\"%s\" fill-opacity=\"0.10\"",
                  FOOTPRINT);
    std::snprintf(edge, sizeof edge, "stroke=\"%s\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"",
                  FOOTPRINT);
    // The radius is the Earth-centred angle to the horizon, about 20 degrees at 400 km. A negative
    // altitude counts as zero.
    put_cap(f, station, footprint_radius(altitude_km), fill, edge);
}

void put_track(OutputFile &f, const std::vector<GroundTrack::Segment> &segments)
{
    svg_put(f, "<g id=\"track\" fill=\"none\" stroke-width=\"1.8\" stroke-linejoin=\"round\" "
               "stroke-linecap=\"round\">\n");
    // A polyline has one colour, hence one for each segment. Points are placed without offset
    // copies, so a segment must already be broken at the 180th meridian or its line would run
    // across the whole map.
    for (const GroundTrack::Segment &segment : segments) {
        svg_put(f, "<polyline stroke=\"%s\" points=\"", segment.sunlit ? SUNLIT : SHADOW);
        for (const GroundPoint &p : segment.points)
            svg_put(f, "%.1f,%.1f ", x_of(p.lon), y_of(p.lat));
        svg_put(f, "\"/>\n");
    }
    svg_put(f, "</g>\n");
}

void put_ticks(OutputFile &f, const std::vector<TimeTick> &ticks)
{
    svg_put(f, "<g id=\"ticks\" stroke=\"%s\" stroke-width=\"1.3\">\n", INK);
    // The line is drawn upright about the origin, turned, then moved into place. The direction is
    // clockwise from east on the screen, as SVG's rotate counts, so the tick ends up across the
    // track.
    for (const TimeTick &t : ticks)
        svg_put(f,
                "<line x1=\"0\" y1=\"-5\" x2=\"0\" y2=\"5\" transform=\"translate(%.1f,%.1f) "
                "rotate(%.1f)\"/>\n",
                x_of(t.at.lon), y_of(t.at.lat), t.direction);
    // Labels form a second group so that they lie over all the ticks. The white stroke is painted
    // before the fill and makes a halo round the letters.
    svg_put(f,
            "</g>\n<g id=\"tick-labels\" font-family=\"sans-serif\" font-size=\"10\" "
            "fill=\"%s\" stroke=\"#ffffff\" stroke-width=\"2.5\" stroke-opacity=\"0.8\" "
            "paint-order=\"stroke\">\n",
            INK);
    for (const TimeTick &t : ticks) {
        if (t.label.empty())
            continue;
        /* Beside the tick, on the side away from the direction of flight's left. */
        const double a = t.direction * std::numbers::pi / 180.0;
        // The normal is the direction turned 90 degrees clockwise on the screen, to the right of
        // flight. Flying east, 0 degrees, gives (0, 1) and a centred label below the tick; flying
        // south, 90 degrees, gives (-1, 0) and a label to the left, anchored at its end so that it
        // grows away from the track.
        const double nx = -std::sin(a), ny = std::cos(a);
        svg_put(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\">%s</text>\n",
                x_of(t.at.lon) + 9.0 * nx, y_of(t.at.lat) + 9.0 * ny + 3.5,
                nx > 0.3 ? "start" : (nx < -0.3 ? "end" : "middle"), xml_escaped(t.label).c_str());
    }
    svg_put(f, "</g>\n");
}

void put_arrows(OutputFile &f, const std::vector<GroundTrack::Segment> &segments)
{
    svg_put(f, "<g id=\"direction\" stroke=\"#ffffff\" stroke-width=\"0.8\">\n");
    // Distance in map degrees runs on from segment to segment, without the gaps between them. The
    // first arrow is due after 10 degrees, the next at 30, then 50.
    double travelled = 0.0, next_arrow = ARROW_SPACING / 2.0;
    for (const GroundTrack::Segment &segment : segments)
        for (std::size_t i = 1; i < segment.points.size(); ++i) {
            const GroundPoint &a = segment.points[i - 1], &b = segment.points[i];
            travelled += map_distance(a, b);
            if (travelled < next_arrow)
                continue;
            // The mark moves on by one spacing at a time, so a step longer than 20 degrees gets
            // one arrow and the following steps catch up.
            next_arrow += ARROW_SPACING;
            // The angle is taken from picture coordinates, with y downwards, to match SVG's
            // rotate. The arrow's tip lies on the positive x axis, so it points from a to b.
            const double angle = std::atan2(y_of(b.lat) - y_of(a.lat), x_of(b.lon) - x_of(a.lon)) *
                                 180.0 / std::numbers::pi;
            svg_put(f,
                    "<polygon fill=\"%s\" points=\"9,0 -6,5 -3,0 -6,-5\" "
                    "transform=\"translate(%.1f,%.1f) rotate(%.1f)\"/>\n",
                    segment.sunlit ? SUNLIT : SHADOW, x_of(b.lon), y_of(b.lat), angle);
        }
    svg_put(f, "</g>\n");
}

void put_marks(OutputFile &f, const GroundTrackPicture &p)
{
    svg_put(f, "<g id=\"rejected\" stroke=\"%s\" stroke-width=\"1.7\" stroke-linecap=\"round\">\n",
            REJECTED);
    // Starting 3 pixels up and left centres the 6-pixel cross on the sample.
    for (const GroundPoint &m : p.rejected)
        svg_put(f, "<path d=\"M%.1f %.1fl6 6m0 -6l-6 6\"/>\n", x_of(m.lon) - 3, y_of(m.lat) - 3);
    svg_put(f, "</g>\n<g id=\"fault-flag\" fill=\"%s\" stroke=\"%s\" stroke-width=\"0.8\">\n",
            FAULT, INK);
    // The path starts at the triangle's tip, 6 pixels above the point, and its base lies 3 below.
    for (const GroundPoint &m : p.faulted)
        svg_put(f, "<path d=\"M%.1f %.1fl5 9h-10z\"/>\n", x_of(m.lon), y_of(m.lat) - 6);
    svg_put(f, "</g>\n");
}

/* The Sun symbol: a disc with eight rays. */
void put_sun_symbol(OutputFile &f, double x, double y)
{
    svg_put(f,
            "<g transform=\"translate(%.1f,%.1f)\" stroke=\"#b35c00\" stroke-width=\"1.4\">"
            "<path d=\"M0 -12V-8M0 8V12M-12 0H-8M8 0H12M-8.5 -8.5L-5.7 -5.7M5.7 5.7L8.5 8.5"
            "M-8.5 8.5L-5.7 5.7M5.7 -5.7L8.5 -8.5\"/>"
            "<circle r=\"6\" fill=\"#ffd43b\"/></g>\n",
            x, y);
}

// The two ends differ in shape as well as colour, and their labels sit above and below, so both
// can be read when the points are close together.
void put_ends(OutputFile &f, const GroundPoint &start, const GroundPoint &end)
{
    svg_put(f, "<g id=\"ends\" font-family=\"sans-serif\" font-size=\"13\" font-weight=\"bold\" "
               "stroke=\"#ffffff\" stroke-width=\"1.5\" paint-order=\"stroke\">\n");
    svg_put(f, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"%s\"/>\n", x_of(start.lon),
            y_of(start.lat), START);
    svg_put(f, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" stroke-width=\"3\">start</text>\n",
            x_of(start.lon) + 9, y_of(start.lat) - 8, START);
    svg_put(f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"11\" height=\"11\" fill=\"%s\"/>\n",
            x_of(end.lon) - 5.5, y_of(end.lat) - 5.5, END);
    svg_put(f, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" stroke-width=\"3\">end</text>\n",
            x_of(end.lon) + 9, y_of(end.lat) + 16, END);
    svg_put(f, "</g>\n");
}

/* One legend entry: a symbol drawn at (x, y) and its text. */
void put_legend(OutputFile &f, const GroundTrackPicture &p)
{
    const double y0 = y_of(-90) + 40, y1 = y0 + 22;
    svg_put(f, "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"12\" fill=\"%s\">\n", INK);
    double x = LEFT;
    // label works on the shared x: it writes the text 26 pixels to the right, then moves x on to
    // the next entry. Each symbol must therefore be drawn before its label call. The widths are
    // fixed numbers, not measured, so a longer text needs a larger one.
    const auto label = [&](double y, const char *text, double width) {
        svg_put(f, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", x + 26, y + 4, text);
        x += width;
    };
    svg_put(f,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
            "stroke-width=\"2.5\"/>\n",
            x, y0, x + 20, y0, SUNLIT);
    label(y0, "track in sunlight", 150);
    svg_put(f,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
            "stroke-width=\"2.5\"/>\n",
            x, y0, x + 20, y0, SHADOW);
    label(y0, "track in Earth's shadow (cylindrical model)", 300);
    svg_put(f,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>"
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n",
            x + 10, y0 - 5, x + 10, y0 + 5, INK, x, y0, x + 20, y0, SUNLIT);
    label(y0, "every 10 minutes (UTC)", 190);
    svg_put(f, "<path d=\"M%.1f %.1fl8 8m0 -8l-8 8\" stroke=\"%s\" stroke-width=\"2.2\"/>\n", x + 6,
            y0 - 4, REJECTED);
    label(y0, "sample rejected", 140);
    svg_put(f, "<path d=\"M%.1f %.1fl5 9h-10z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"0.8\"/>\n",
            x + 10, y0 - 5, FAULT, INK);
    label(y0, "telemetry-fault flag set", 190);
    svg_put(f, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\"/>", x + 5, y0, START);
    svg_put(f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"9\" height=\"9\" fill=\"%s\"/>\n", x + 13,
            y0 - 4.5, END);
    label(y0, "start, end", 100);

    // The second row starts again at the left margin.
    x = LEFT;
    svg_put(f,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"20\" height=\"12\" fill=\"%s\" "
            "fill-opacity=\"0.42\" stroke=\"%s\"/>\n",
            x, y1 - 6, NIGHT, TERMINATOR);
    label(y1, "night side, twilight and terminator", 270);
    put_sun_symbol(f, x + 10, y1);
    label(y1, "sub-solar point", 140);
    svg_put(f,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"7\" fill=\"%s\" fill-opacity=\"0.1\" "
            "stroke=\"%s\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>\n",
            x + 10, y1, FOOTPRINT, FOOTPRINT);
    label(y1, "footprint: the station above the horizon", 300);
    // The notes take the rest of the row. The separator is added when there is a Sun note, and the
    // escaped temporary lives until the call ends.
    svg_put(f, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#5c6b70\" font-size=\"11\">%s</text>\n", x,
            y1 + 4,
            xml_escaped(p.sun_note + (p.sun_note.empty() ? "" : ". ") + p.land_note).c_str());
    svg_put(f, "</g>\n");
}

} // namespace

// SVG paints in document order, so the order of calls is the stacking order: land, graticule,
// night, footprint, track, ticks, arrows, marks, Sun and track ends.
bool write_ground_track_svg(const std::string &path, const GroundTrack &track,
                            const GroundTrackPicture &p, std::string &error)
{
    OutputFile f;
    if (!f.open(path, error))
        return false;
    svg_put(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg_put(f,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" "
            "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
            WIDTH, HEIGHT, WIDTH, HEIGHT);
    svg_put(f, "<title>%s</title>\n", xml_escaped(p.title).c_str());
    svg_put(f,
            "<defs><clipPath id=\"map-area\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
            "height=\"%.1f\"/></clipPath></defs>\n",
            LEFT, TOP, MAP_W, MAP_H);
    svg_put(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
    svg_put(f,
            "<text x=\"%.1f\" y=\"24\" font-family=\"sans-serif\" font-size=\"17\" "
            "font-weight=\"bold\" fill=\"%s\">%s</text>\n",
            LEFT, INK, xml_escaped(p.title).c_str());
    svg_put(f,
            "<text x=\"%.1f\" y=\"45\" font-family=\"sans-serif\" font-size=\"12\" "
            "fill=\"#4a5a60\">%s</text>\n",
            LEFT, xml_escaped(p.note).c_str());
    // Clips what runs past the map's edge, such as ring copies and caps. The group has to close
    // before the frame, axis labels and legend are written.
    svg_put(f, "<g clip-path=\"url(#map-area)\">\n");
    svg_put(f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", LEFT,
            TOP, MAP_W, MAP_H, OCEAN);
    if (p.land != nullptr)
        put_land(f, *p.land);
    put_graticule(f);
    if (p.have_sun)
        put_day_and_night(f, p.subsolar);
    if (p.have_station)
        put_footprint(f, p.station, p.altitude_km);
    const auto pieces = track.segments();
    // The ends need at least one point, so an empty track skips them along with the line and
    // arrows; the rest of the map is still drawn.
    if (!track.empty())
        put_track(f, pieces);
    put_ticks(f, p.ticks);
    if (!track.empty())
        put_arrows(f, pieces);
    put_marks(f, p);
    if (p.have_sun)
        put_sun_symbol(f, x_of(p.subsolar.lon), y_of(p.subsolar.lat));
    if (!track.empty())
        put_ends(f, track.start(), track.end());
    svg_put(f, "</g>\n");
    svg_put(f,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
            "stroke=\"%s\"/>\n",
            LEFT, TOP, MAP_W, MAP_H, INK);
    put_axis_labels(f);
    put_legend(f, p);
    svg_put(f, "</svg>\n");
    // The svg_put calls are not checked one by one; the outcome is taken here, at close().
    if (!f.close()) {
        error = f.failure_line(GROUND_TRACK_MAP);
        return false;
    }
    return true;
}

} // namespace tavri_run
