/*
 * aem_attitude.cpp - the attitude between an attitude ephemeris's lines.
 */
#include "aem_attitude.h"

#include <algorithm>
#include <cmath>

#include "astro/ephemeris_interpolation.h"

namespace tavri_run
{

// Gives the J2000-to-body quaternion at a time by taking the first segment whose useable span
// holds it and interpolating between that segment's nodes. AemAttitudeSource turns a run's host
// time into TT and hands it to attitude_at, which chooses between a Lagrange fit, the shorter arc
// between two neighbours, and a copy of the last node. The search needs nodes in ascending time,
// and the Lagrange path also needs the times array that AemBuilder::finish fills from them.
void slerp_shorter(const double a[4], const double b[4], double f, double out[4])
{
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    // Rounding can lift the product of two unit quaternions just above 1, where acos would give
    // NaN. With the sign taken out, a dot of -0.5 gives an angle of 60 degrees instead of 120.
    dot = std::fmin(1.0, std::fabs(dot));
    const double angle = std::acos(dot);
    double wa = 1.0 - f, wb = f;
    /* Below 1e-6 rad apart the chord is the arc to 1e-13. */
    if (angle > 1e-6) {
        wa = std::sin((1.0 - f) * angle) / std::sin(angle);
        wb = std::sin(f * angle) / std::sin(angle);
    }
    double norm = 0.0;
    for (int k = 0; k < 4; ++k) {
        out[k] = wa * a[k] + wb * sign * b[k];
        norm += out[k] * out[k];
    }
    norm = std::sqrt(norm);
    for (int k = 0; k < 4; ++k)
        out[k] /= norm;
}

namespace
{

/* Lagrange through n nodes from first on, the components of each taken
 * in the hemisphere of the first, then normalised. */
void lagrange_quaternion(const std::vector<AemNode> &nodes, int first, int n, double tt,
                         double q[4])
{
    double t[INTERPOLATION_NODES_MOST], head[INTERPOLATION_NODES_MOST][3],
        tail[INTERPOLATION_NODES_MOST][3];
    const AemNode &ref = nodes[static_cast<std::size_t>(first)];
    for (int i = 0; i < n; ++i) {
        const AemNode &x = nodes[static_cast<std::size_t>(first + i)];
        const double dot =
            x.q[0] * ref.q[0] + x.q[1] * ref.q[1] + x.q[2] * ref.q[2] + x.q[3] * ref.q[3];
        // One sign flip between nodes would make the fitted components swing through zero though
        // the attitude hardly moved.
        const double s = dot < 0.0 ? -1.0 : 1.0;
        t[i] = x.tt - ref.tt;
        head[i][0] = s * x.q[0], head[i][1] = s * x.q[1], head[i][2] = s * x.q[2];
        // The interpolator works on three components at a time, so the fourth goes through a
        // second pass padded with zeros.
        tail[i][0] = s * x.q[3], tail[i][1] = tail[i][2] = 0.0;
    }
    double h[3], r[3];
    lagrange_interpolate(n, t, head, tt - ref.tt, h);
    lagrange_interpolate(n, t, tail, tt - ref.tt, r);
    const double norm = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2] + r[0] * r[0]);
    q[0] = h[0] / norm, q[1] = h[1] / norm, q[2] = h[2] / norm, q[3] = r[0] / norm;
}

} // namespace

bool AemAttitude::attitude_at(double tt, double q[4]) const
{
    for (const AemSegment &s : segments) {
        if (tt < s.useable_start || tt > s.useable_stop)
            continue;
        // Finds the first node later than tt, so the one before it starts the interval: with nodes
        // at 0, 60 and 120, tt = 60 gives i = 1 and f = 0.
        const auto after = std::upper_bound(s.nodes.begin(), s.nodes.end(), tt,
                                            [](double t, const AemNode &n) { return t < n.tt; });
        const int count = static_cast<int>(s.nodes.size());
        int i = static_cast<int>(after - s.nodes.begin()) - 1; /* the node at or before */
        i = std::clamp(i, 0, count - 1);
        if (s.lagrange && count > s.degree) {
            const int n = s.degree + 1;
            lagrange_quaternion(s.nodes, interpolation_window(s.times.data(), count, n, tt), n, tt,
                                q);
            return true;
        }
        // At the last node there is no later neighbour to interpolate towards.
        if (i + 1 >= count) {
            std::copy(s.nodes[static_cast<std::size_t>(i)].q,
                      s.nodes[static_cast<std::size_t>(i)].q + 4, q);
            return true;
        }
        const AemNode &a = s.nodes[static_cast<std::size_t>(i)];
        const AemNode &b = s.nodes[static_cast<std::size_t>(i) + 1];
        slerp_shorter(a.q, b.q, b.tt > a.tt ? (tt - a.tt) / (b.tt - a.tt) : 0.0, q);
        return true;
    }
    return false;
}

bool AemAttitude::covers(double from, double to) const
{
    // Hops from span to span: each pass goes to the furthest stop among spans holding t, then just
    // past it. Spans 0-100 and 100-200 cover 50 to 150, while a second span starting at 101 leaves
    // a gap and gives false. Each hop leaves at least one segment behind, which bounds the passes.
    double t = from;
    for (int guard = 0; guard <= static_cast<int>(segments.size()); ++guard) {
        double furthest = -1e300;
        for (const AemSegment &s : segments)
            if (t >= s.useable_start && t <= s.useable_stop)
                furthest = std::max(furthest, s.useable_stop);
        if (furthest == -1e300)
            return false;
        if (furthest >= to)
            return true;
        t = std::nextafter(furthest, 1e300);
    }
    return false;
}

std::string AemAttitude::useable_text() const
{
    std::string text;
    for (const AemSegment &s : segments)
        text += (text.empty() ? "" : ", ") + utc_text_of_tt(s.useable_start) + " to " +
                utc_text_of_tt(s.useable_stop);
    return text + " UTC";
}

bool AemAttitudeSource::j2000_to_body_at(double t, double q[4]) const
{
    return attitude_->attitude_at(tt_seconds_of_utc(epoch_ms_, t), q);
}

} // namespace tavri_run
