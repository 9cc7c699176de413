/*
 * accuracy_plot.cpp - the errors over time as a picture.
 */
#include "accuracy_plot.h"

#include <algorithm>
#include <cmath>

#include "io/output_file.h"
#include "io/svg_text.h"

namespace tavri_run
{

namespace
{

// Gathers the errors of each frame into at most 4096 columns and draws them as an SVG with two
// panels over one time axis, the ground series above and the altitude below. add puts a frame into
// the last column or opens a new one; when all columns are taken, merge_pairs joins neighbours and
// doubles the frames a column may hold, so memory stays bounded however long the run. For each
// series merged keeps the two extremes in the order they came, and write_svg draws the line
// through both. Frames have to be added in order of time, since a column's span is that of its
// first and last frame.
constexpr std::size_t MOST_COLUMNS = 4096;
constexpr double LEFT = 70, TOP = 64, PLOT_W = 1100, GAP = 44, TOP_H = 300, LOW_H = 150, RIGHT = 20,
                 BOTTOM = 86;
// Follow from the layout above: 70 + 1100 + 20 = 1190 wide and 64 + 300 + 44 + 150 + 86 = 644
// high.
constexpr double WIDTH = LEFT + PLOT_W + RIGHT, HEIGHT = TOP + TOP_H + GAP + LOW_H + BOTTOM;
// Listed in the order of AccuracySeries, as are the names below; a new series needs an entry in
// both.
constexpr IndexedArray<const char *, AccuracySeries, SERIES_COUNT> COLOURS = {
    "#212529", "#1971c2", "#2f9e44", "#ae3ec9", "#e8590c"};
constexpr IndexedArray<const char *, AccuracySeries, SERIES_COUNT> NAMES = {
    "ground distance", "along-track", "cross-track", "drift since the last sample", "altitude"};

// The range a has to be the earlier of the two, because the order of the result rests on it.
AccuracyPlot::Range merged(const AccuracyPlot::Range &a, const AccuracyPlot::Range &b)
{
    /* The extremes of both, in the order they came. */
    const float low = std::min(a.low(), b.low()), high = std::max(a.high(), b.high());
    // An extreme found in a came before one that only b has; a tie counts as a's. With a = {2, 5}
    // and b = {1, 3} the low 1 is b's and the high 5 is a's, so the result is {5, 1}. Only when
    // both extremes lie in the same range does that range's own order decide.
    const bool low_first_in_a = a.low() == low, high_in_a = a.high() == high;
    bool low_first;
    if (low_first_in_a && high_in_a)
        low_first = a.first <= a.second;
    else if (low_first_in_a)
        low_first = true;
    else if (high_in_a)
        low_first = false;
    else
        low_first = b.first <= b.second;
    return low_first ? AccuracyPlot::Range{low, high} : AccuracyPlot::Range{high, low};
}

/* A "nice" step of 1, 2 or 5 times a power of ten for about n intervals. */
double nice_step(double span, int n)
{
    // The span has to be positive for the logarithm. A span of 1.1 in 6 intervals gives raw =
    // 0.183 and p = 0.1; 0.1 is too small, so the step is 0.2.
    const double raw = span / n;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw)
            return m * p;
    // Reached only if rounding in the logarithm or the power leaves even 10 p just below raw.
    return 10.0 * p;
}

struct Panel {
    double top, height, low, high;
    // SVG's y grows downwards, so high falls on the panel's top edge and low on its bottom edge.
    // make_panel sees to it that the two differ.
    double y(double v) const { return top + height * (high - v) / (high - low); }
};

Panel make_panel(double top, double height, double low, double high)
{
    // A flat series, or a plot without columns, would otherwise make Panel::y divide by zero.
    if (!(high > low))
        low -= 0.001, high += 0.001;
    // Five percent of air at either end: 0 to 2 becomes -0.1 to 2.1.
    const double pad = 0.05 * (high - low);
    return {top, height, low - pad, high + pad};
}

void put_axes(OutputFile &f, const Panel &p, double t_end, const char *unit_label)
{
    svg_put(f,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
            "stroke=\"#495057\"/>\n",
            LEFT, p.top, PLOT_W, p.height);
    const double step = nice_step(p.high - p.low, 6);
    svg_put(f, "<g font-family=\"sans-serif\" font-size=\"11\" fill=\"#343a40\" "
               "stroke-width=\"0.6\">\n");
    // Starts at the first multiple of step inside the panel, so the grid passes through zero when
    // zero is in range.
    for (double v = std::ceil(p.low / step) * step; v <= p.high; v += step) {
        const double y = p.y(v);
        // Repeated addition may leave the zero line a rounding error away from 0, so it is
        // recognised by being within half a step, drawn darker, and its label forced to a plain 0.
        svg_put(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", LEFT,
                y, LEFT + PLOT_W, y, std::fabs(v) < step / 2 ? "#868e96" : "#e9ecef");
        svg_put(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n", LEFT - 6, y + 4,
                std::fabs(v) < step / 1e6 ? 0.0 : v);
    }
    svg_put(f,
            "<text transform=\"translate(%.1f,%.1f) rotate(-90)\" text-anchor=\"middle\" "
            "font-size=\"12\">%s</text>\n",
            LEFT - 50, p.top + p.height / 2, unit_label);
    const double minutes = t_end / 60.0;
    // A run shorter than a minute is labelled as if it lasted one, at steps of 0.1 minute.
    const double tstep = nice_step(std::max(minutes, 1.0), 10);
    // The small margin keeps the last label when the summed steps end a rounding error past the
    // end.
    for (double m = 0; m <= minutes + 1e-9; m += tstep) {
        const double x = LEFT + PLOT_W * (m * 60.0) / std::max(t_end, 1e-9);
        svg_put(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>\n", x,
                p.top + p.height + 15, m);
    }
    svg_put(f, "</g>\n");
}

} // namespace

void AccuracyPlot::merge_pairs()
{
    std::vector<Column> half;
    for (std::size_t i = 0; i < columns_.size(); i += 2) {
        Column c = columns_[i];
        // With an odd number of columns the last one has no partner and is carried over as it is.
        if (i + 1 < columns_.size()) {
            const Column &d = columns_[i + 1];
            c.t1 = d.t1;
            for (int s = 0; s < SERIES_COUNT; ++s)
                c.series[s] = merged(c.series[s], d.series[s]);
            c.rejected += d.rejected, c.no_telemetry += d.no_telemetry, c.frames += d.frames;
        }
        half.push_back(c);
    }
    columns_.swap(half);
    frames_per_column_ *= 2;
}

void AccuracyPlot::add(double t, const double errors[SERIES_COUNT], bool rejected,
                       bool no_telemetry)
{
    // A new column is needed only when there is none yet or the last one is full.
    if (columns_.empty() || columns_.back().frames >= frames_per_column_) {
        if (columns_.size() == MOST_COLUMNS)
            merge_pairs();
        // Tested again because a merge has doubled the limit. When frame 4097 comes, 4096 columns
        // of one frame become 2048 of two; the last is full at the new limit of 2 as well, so the
        // frame opens column 2049.
        if (columns_.empty() || columns_.back().frames >= frames_per_column_) {
            Column c;
            c.t0 = c.t1 = t;
            // Both ends are equal for a single frame, which write_svg then draws as one point.
            for (int s = 0; s < SERIES_COUNT; ++s)
                c.series[s] = {static_cast<float>(errors[s]), static_cast<float>(errors[s])};
            c.rejected = rejected, c.no_telemetry = no_telemetry, c.frames = 1;
            columns_.push_back(c);
            return;
        }
    }
    Column &c = columns_.back();
    c.t1 = t;
    for (int s = 0; s < SERIES_COUNT; ++s) {
        const float v = static_cast<float>(errors[s]);
        c.series[s] = merged(c.series[s], {v, v});
    }
    c.rejected += rejected, c.no_telemetry += no_telemetry, ++c.frames;
}

bool AccuracyPlot::write_svg(const std::string &path, const std::string &title,
                             const std::string &note, std::string &error) const
{
    OutputFile f;
    if (!f.open(path, error))
        return false;
    // The time axis runs from host time 0, not from the first frame. The lower bound keeps x_of
    // from dividing by zero when the only frame is at time 0.
    const double t_end = columns_.empty() ? 1.0 : std::max(columns_.back().t1, 1e-9);
    // Starting from 0 rather than from the first value keeps the zero line inside both panels.
    double lo = 0, hi = 0, alo = 0, ahi = 0;
    for (const Column &c : columns_) {
        for (const AccuracySeries s : {AccuracySeries::ground, AccuracySeries::along,
                                       AccuracySeries::cross, AccuracySeries::drift})
            lo = std::min<double>(lo, c.series[s].low()),
            hi = std::max<double>(hi, c.series[s].high());
        alo = std::min<double>(alo, c.series[AccuracySeries::altitude].low());
        ahi = std::max<double>(ahi, c.series[AccuracySeries::altitude].high());
    }
    const Panel top = make_panel(TOP, TOP_H, lo, hi);
    const Panel low = make_panel(TOP + TOP_H + GAP, LOW_H, alo, ahi);
    const auto x_of = [&](double t) { return LEFT + PLOT_W * t / t_end; };

    svg_put(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg_put(f,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" "
            "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
            WIDTH, HEIGHT, WIDTH, HEIGHT);
    // Title and note are free text, the note naming the run's source; an unescaped & or < would
    // make the file invalid XML.
    svg_put(f, "<title>%s</title>\n", xml_escaped(title).c_str());
    svg_put(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
    svg_put(f,
            "<text x=\"%.1f\" y=\"24\" font-family=\"sans-serif\" font-size=\"17\" "
            "font-weight=\"bold\" fill=\"#212529\">%s</text>\n",
            LEFT, xml_escaped(title).c_str());
    svg_put(f,
            "<text x=\"%.1f\" y=\"45\" font-family=\"sans-serif\" font-size=\"12\" "
            "fill=\"#495057\">%s</text>\n",
            LEFT, xml_escaped(note).c_str());
    /* Stretches without a readable position, and rejected samples. */
    for (const Panel *p : {&top, &low}) {
        // SVG paints in document order, so the shading goes first to lie behind the grid and the
        // curves.
        svg_put(f, "<g fill=\"#ced4da\" fill-opacity=\"0.6\">\n");
        // One frame without a position shades its whole column. A column of a single frame has no
        // width of its own, hence the minimum of 0.6.
        for (const Column &c : columns_)
            if (c.no_telemetry > 0)
                svg_put(f, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\"/>\n",
                        x_of(c.t0), p->top, std::max(x_of(c.t1) - x_of(c.t0), 0.6), p->height);
        svg_put(f, "</g>\n<g stroke=\"#d62828\" stroke-width=\"1\">\n");
        // One short tick at the column's start, however many of its frames were rejected.
        for (const Column &c : columns_)
            if (c.rejected > 0)
                svg_put(f, "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\"/>\n", x_of(c.t0),
                        p->top, x_of(c.t0), p->top + 8);
        svg_put(f, "</g>\n");
    }
    put_axes(f, top, t_end, "error on the ground, km");
    put_axes(f, low, t_end, "altitude error, km");
    for (const AccuracySeries s : ALL_SERIES) {
        const Panel &p = s == AccuracySeries::altitude ? low : top;
        svg_put(f,
                "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linejoin=\"round\" points=\"",
                COLOURS[s], s == AccuracySeries::ground ? "1.3" : "1");
        for (const Column &c : columns_) {
            // Both extremes are drawn at the middle of the column's time, which gives a vertical
            // stroke from the first to the second.
            const double x = x_of(0.5 * (c.t0 + c.t1));
            svg_put(f, "%.2f,%.2f ", x, p.y(c.series[s].first));
            if (c.series[s].second != c.series[s].first)
                svg_put(f, "%.2f,%.2f ", x, p.y(c.series[s].second));
        }
        svg_put(f, "\"/>\n");
    }
    const double ly = HEIGHT - 30;
    svg_put(f,
            "<text x=\"%.1f\" y=\"%.1f\" font-family=\"sans-serif\" font-size=\"12\" "
            "text-anchor=\"middle\" fill=\"#343a40\">host time, minutes</text>\n",
            LEFT + PLOT_W / 2, TOP + TOP_H + GAP + LOW_H + 32);
    svg_put(f, "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#343a40\">\n");
    double x = LEFT;
    for (const AccuracySeries s : ALL_SERIES) {
        svg_put(f,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                "stroke-width=\"2.5\"/><text x=\"%.1f\" y=\"%.1f\">%s</text>\n",
                x, ly, x + 20, ly, COLOURS[s], x + 26, ly + 4, NAMES[s]);
        // The drift's name is the longest and gets more room. The series take x from 70 to 800,
        // the outage box stands there and the rejected mark follows at 1030.
        x += s == AccuracySeries::drift ? 210 : 130;
    }
    svg_put(f,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"20\" height=\"12\" fill=\"#ced4da\"/>"
            "<text x=\"%.1f\" y=\"%.1f\">no readable position (outage)</text>\n",
            x, ly - 6, x + 26, ly + 4);
    x += 230;
    svg_put(f,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#d62828\"/>"
            "<text x=\"%.1f\" y=\"%.1f\">sample rejected</text>\n",
            x + 10, ly - 6, x + 10, ly + 4, x + 26, ly + 4);
    svg_put(f, "</g>\n</svg>\n");
    // The results of svg_put are not looked at, so after the opening this is the one point where a
    // failure is returned.
    if (!f.close()) {
        error = f.failure_line(ACCURACY_PLOT);
        return false;
    }
    return true;
}

} // namespace tavri_run
