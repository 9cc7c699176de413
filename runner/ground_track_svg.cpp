/*
 * ground_track_svg.cpp - collecting the ground track and drawing it.
 */
#include "ground_track_svg.h"

#include <cmath>
#include <cstdio>

#include "output_file.h"

namespace
{

// Gathers latitude and longitude points into pieces of track and draws them as an SVG world map on
// a plain degree grid. Points enter through add, which thins them, splits the track at the 180th
// meridian and begins a new piece after a non-finite position. The newest point is remembered even
// when thinned out, so that a piece can still end where the track really ended. write_svg takes
// the pieces from segments and hands them to helpers that share one open file and one projection.
constexpr double KEEP_DISTANCE = 0.1;  /* degrees between points kept */
constexpr double ARROW_SPACING = 20.0; /* degrees of track between arrows */
constexpr double SCALE = 4.0;          /* pixels per degree */
constexpr double LEFT = 50.0, TOP = 60.0, RIGHT = 20.0, BOTTOM = 50.0;
// 50 + 360 * 4 + 20 = 1510 pixels wide, 60 + 180 * 4 + 50 = 830 high.
constexpr double WIDTH = LEFT + 360.0 * SCALE + RIGHT, HEIGHT = TOP + 180.0 * SCALE + BOTTOM;

double x_of(double lon)
{
    return LEFT + (lon + 180.0) * SCALE;
}
// SVG's y grows downwards, so latitude is subtracted from 90: the north pole lies at y = 60, the
// south pole at 780.
double y_of(double lat)
{
    return TOP + (90.0 - lat) * SCALE;
}

// Plain map degrees, neither shortened towards the poles nor wrapped: from longitude 179 to -179
// counts as 358.
double distance(const GroundPoint &a, const GroundPoint &b)
{
    return std::hypot(a.lat - b.lat, a.lon - b.lon);
}

/* printf into the file. */
template <typename... Args> void put(OutputFile &file, const char *format, Args... args)
{
    char text[512];
    const int n = std::snprintf(text, sizeof text, format, args...);
    file.write(std::string_view(text, n < 0 ? 0 : static_cast<std::size_t>(n)));
}

void put_graticule(OutputFile &f)
{
    put(f, "<g id=\"graticule\" stroke=\"#9bb\" stroke-width=\"0.6\" fill=\"none\">\n");
    for (int lon = -180; lon <= 180; lon += 30)
        put(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", x_of(lon), y_of(90),
            x_of(lon), y_of(-90));
    // The equator's own stroke attributes override the group's, making it darker and thicker.
    for (int lat = -90; lat <= 90; lat += 30)
        put(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"%s/>\n", x_of(-180), y_of(lat),
            x_of(180), y_of(lat), lat == 0 ? " stroke=\"#577\" stroke-width=\"1\"" : "");
    put(f, "</g>\n<g id=\"labels\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#355\">\n");
    for (int lon = -180; lon <= 180; lon += 30)
        put(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%d&#176;</text>\n", x_of(lon),
            y_of(-90) + 18, lon);
    for (int lat = -90; lat <= 90; lat += 30)
        put(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d&#176;</text>\n", x_of(-180) - 6,
            y_of(lat) + 4, lat);
    put(f, "</g>\n");
}

// One polyline per piece, so nothing is drawn across a gap or from one map edge to the other.
void put_track(OutputFile &f, const std::vector<std::vector<GroundPoint>> &segments)
{
    put(f, "<g id=\"track\" stroke=\"#c2185b\" stroke-width=\"1.6\" fill=\"none\" "
           "stroke-linejoin=\"round\">\n");
    for (const auto &segment : segments) {
        put(f, "<polyline points=\"");
        for (const GroundPoint &p : segment)
            put(f, "%.2f,%.2f ", x_of(p.lon), y_of(p.lat));
        put(f, "\"/>\n");
    }
    put(f, "</g>\n");
}

void put_arrows(OutputFile &f, const std::vector<std::vector<GroundPoint>> &segments)
{
    put(f, "<g id=\"direction\" fill=\"#c2185b\">\n");
    // Arrows fall due at 10, 30, 50 degrees of track and so on. The sum carries over from piece to
    // piece, but the jump between pieces is not counted.
    double travelled = 0.0, next_arrow = ARROW_SPACING / 2.0;
    for (const auto &segment : segments)
        for (std::size_t i = 1; i < segment.size(); ++i) {
            travelled += distance(segment[i - 1], segment[i]);
            if (travelled < next_arrow)
                continue;
            // Advances by one spacing only, so a step longer than several spacings gets a single
            // arrow and the next points catch up.
            next_arrow += ARROW_SPACING;
            // Pixel differences are used because y points down in them, which suits the clockwise
            // sense of SVG's rotate. Unrotated, the arrow points right.
            const double dx = x_of(segment[i].lon) - x_of(segment[i - 1].lon);
            const double dy = y_of(segment[i].lat) - y_of(segment[i - 1].lat);
            const double angle = std::atan2(dy, dx) * 180.0 / 3.14159265358979323846;
            put(f,
                "<polygon points=\"9,0 -6,5 -6,-5\" transform=\"translate(%.2f,%.2f) "
                "rotate(%.1f)\"/>\n",
                x_of(segment[i].lon), y_of(segment[i].lat), angle);
        }
    put(f, "</g>\n");
}

// The start label sits above its mark and the end label below, so the two stay apart even when the
// ends coincide.
void put_ends(OutputFile &f, const GroundPoint &start, const GroundPoint &end)
{
    put(f, "<g id=\"ends\" font-family=\"sans-serif\" font-size=\"13\">\n");
    put(f, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"6\" fill=\"#2e7d32\"/>\n", x_of(start.lon),
        y_of(start.lat));
    put(f, "<text x=\"%.2f\" y=\"%.2f\" fill=\"#2e7d32\">start</text>\n", x_of(start.lon) + 9,
        y_of(start.lat) - 8);
    put(f, "<rect x=\"%.2f\" y=\"%.2f\" width=\"11\" height=\"11\" fill=\"#1565c0\"/>\n",
        x_of(end.lon) - 5.5, y_of(end.lat) - 5.5);
    put(f, "<text x=\"%.2f\" y=\"%.2f\" fill=\"#1565c0\">end</text>\n", x_of(end.lon) + 9,
        y_of(end.lat) + 16);
    put(f, "</g>\n");
}

} // namespace

// Works character by character on the input, so the ampersands of its own replacements are not
// escaped again. Other bytes pass unchanged.
std::string xml_escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Ends the current piece at the last point, adding it if thinning had left it out. Marking it kept
// stops a second break from adding it again.
void GroundTrack::break_track()
{
    if (have_last_ && !last_kept_ && !broken_)
        segments_.back().push_back(last_);
    last_kept_ = true;
    broken_ = true;
}

void GroundTrack::add(double lat, double lon)
{
    if (!std::isfinite(lat) || !std::isfinite(lon)) {
        break_track();
        return;
    }
    const GroundPoint p{lat, lon};
    if (!have_last_)
        start_ = p;
    // This branch must take the first point: the ones below read last_ and the last piece, which
    // do not exist yet.
    if (broken_) {
        segments_.push_back({p});
        broken_ = false;
        last_kept_ = true;
    } else if (std::fabs(lon - last_.lon) > 180.0) {
        /* Crossing the 180th meridian: end the piece at the edge where the
         * straight line between the two points meets it, go on from the
         * other edge. */
        if (!last_kept_)
            segments_.back().push_back(last_);
        // From (10, 179) to (12, -179), as latitude and longitude: edge is 180, unwrapped 181, f =
        // 1 / 2 and crossing 11. The old piece ends at (11, 180), the new one begins at (11,
        // -180).
        const double edge = last_.lon > 0.0 ? 180.0 : -180.0;
        const double unwrapped = lon + (last_.lon > 0.0 ? 360.0 : -360.0);
        const double f = (edge - last_.lon) / (unwrapped - last_.lon);
        const double crossing = last_.lat + f * (lat - last_.lat);
        segments_.back().push_back({crossing, edge});
        segments_.push_back({{crossing, -edge}, p});
        last_kept_ = true;
    } else if (distance(p, segments_.back().back()) >= KEEP_DISTANCE) {
        segments_.back().push_back(p);
        last_kept_ = true;
    } else {
        // Thinning measures from the last point kept, not the last one seen, so slow movement adds
        // up: in steps of 0.04 degrees, every third point is kept.
        last_kept_ = false;
    }
    last_ = p;
    have_last_ = true;
}

// Adds the pending last point to a copy, so the collected track is unchanged and add can go on
// afterwards.
std::vector<std::vector<GroundPoint>> GroundTrack::segments() const
{
    std::vector<std::vector<GroundPoint>> all = segments_;
    if (have_last_ && !last_kept_ && !broken_)
        all.back().push_back(last_);
    return all;
}

bool GroundTrack::write_svg(const std::string &path, const std::string &title,
                            const std::string &note, std::string &error) const
{
    OutputFile f;
    if (!f.open(path, error))
        return false;
    put(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    put(f,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" "
        "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
        WIDTH, HEIGHT, WIDTH, HEIGHT);
    put(f, "<title>%s</title>\n", xml_escaped(title).c_str());
    // The percent signs are doubled because put passes this text through snprintf as a format.
    put(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
    put(f,
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#eef6f8\" "
        "stroke=\"#577\"/>\n",
        x_of(-180), y_of(90), 360.0 * SCALE, 180.0 * SCALE);
    put(f,
        "<text x=\"%.1f\" y=\"24\" font-family=\"sans-serif\" font-size=\"16\" "
        "fill=\"#222\">%s</text>\n",
        LEFT, xml_escaped(title).c_str());
    put(f,
        "<text x=\"%.1f\" y=\"44\" font-family=\"sans-serif\" font-size=\"12\" "
        "fill=\"#444\">%s</text>\n",
        LEFT, xml_escaped(note).c_str());
    put_graticule(f);
    // Later elements are painted over earlier ones, so the end marks lie on top of arrows and
    // track. last_ is the last finite point, even if a break followed it.
    if (!empty()) {
        const auto pieces = segments();
        put_track(f, pieces);
        put_arrows(f, pieces);
        put_ends(f, start_, last_);
    }
    put(f, "</svg>\n");
    // The helpers report no write errors, so the result of close is what decides between success
    // and failure here.
    if (!f.close()) {
        error = path + ": writing the picture failed";
        return false;
    }
    return true;
}
