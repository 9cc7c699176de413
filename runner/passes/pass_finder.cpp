/*
 * pass_finder.cpp - passes from elevation samples.
 *
 * Rise and set: the straight line between the two samples about the
 * horizon crossing (at a second between samples the elevation near the
 * horizon bends by far less than a thousandth of a degree).  Culmination:
 * the vertex of the parabola through the highest sample and its two
 * neighbours.
 */
#include "pass_finder.h"

#include <cmath>

namespace tavri_run
{

namespace
{

/* a + f (b - a) for azimuths, the short way round. */
double azimuth_between(double a, double b, double f)
{
    double d = std::fmod(b - a, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    double az = std::fmod(a + f * d, 360.0);
    if (az < 0.0)
        az += 360.0;
    return az >= 360.0 ? 0.0 : az;
}

/* The fraction of the way from a to b where the elevation is 0. */
double horizon_fraction(const PassSample &a, const PassSample &b)
{
    const double e0 = a.station.elevation_deg, e1 = b.station.elevation_deg;
    return e1 == e0 ? 0.0 : -e0 / (e1 - e0);
}

bool dark_and_sunlit(const PassSample &s)
{
    return s.station_sunlit && s.sun_elevation_deg < DARK_SKY_SUN_ELEVATION_DEG;
}

} // namespace

void PassFinder::add(const PassSample &s)
{
    if (finished_)
        return;
    const bool above = s.station.elevation_deg > 0.0;
    if (!have_last_) {
        have_last_ = true;
        if (above) {
            current_ = Pass{};
            current_.risen_before = true;
            current_.rise_time = s.time;
            current_.rise_azimuth_deg = s.station.azimuth_deg;
            peak_ = s;
            have_peak_before_ = have_peak_after_ = false;
            up_ = true;
        }
    } else if (!up_ && above) {
        rise(last_, s);
    } else if (up_ && above) {
        if (s.station.elevation_deg > peak_.station.elevation_deg) {
            peak_before_ = last_;
            have_peak_before_ = true;
            peak_ = s;
            have_peak_after_ = false;
        } else if (!have_peak_after_) {
            peak_after_ = s;
            have_peak_after_ = true;
        }
    } else if (up_ && !above) {
        set(last_, s);
    }
    if (above && dark_and_sunlit(s))
        current_.visible = true;
    last_ = s;
}

void PassFinder::rise(const PassSample &before, const PassSample &after)
{
    current_ = Pass{};
    const double f = horizon_fraction(before, after);
    current_.rise_time = before.time + f * (after.time - before.time);
    current_.rise_azimuth_deg =
        azimuth_between(before.station.azimuth_deg, after.station.azimuth_deg, f);
    peak_before_ = before;
    have_peak_before_ = true;
    peak_ = after;
    have_peak_after_ = false;
    up_ = true;
}

void PassFinder::set(const PassSample &before, const PassSample &after)
{
    const double f = horizon_fraction(before, after);
    current_.set_time = before.time + f * (after.time - before.time);
    current_.set_azimuth_deg =
        azimuth_between(before.station.azimuth_deg, after.station.azimuth_deg, f);
    if (!have_peak_after_) {
        peak_after_ = after;
        have_peak_after_ = true;
    }
    refine_culmination();
    passes_.push_back(current_);
    up_ = false;
}

void PassFinder::refine_culmination()
{
    current_.culmination_time = peak_.time;
    current_.max_elevation_deg = peak_.station.elevation_deg;
    current_.culmination_azimuth_deg = peak_.station.azimuth_deg;
    if (!have_peak_before_ || !have_peak_after_)
        return;
    const double t0 = peak_before_.time, t1 = peak_.time, t2 = peak_after_.time;
    const double e0 = peak_before_.station.elevation_deg, e1 = peak_.station.elevation_deg,
                 e2 = peak_after_.station.elevation_deg;
    /* Vertex of the parabola through (t0, e0), (t1, e1), (t2, e2). */
    const double a = (t1 - t0) * (e1 - e2), b = (t1 - t2) * (e1 - e0);
    const double denominator = a - b;
    if (denominator == 0.0)
        return;
    double t = t1 - 0.5 * ((t1 - t0) * a - (t1 - t2) * b) / denominator;
    if (!(t >= t0 && t <= t2))
        return;
    /* The parabola's value there, in Lagrange's form. */
    const double l0 = (t - t1) * (t - t2) / ((t0 - t1) * (t0 - t2));
    const double l1 = (t - t0) * (t - t2) / ((t1 - t0) * (t1 - t2));
    const double l2 = (t - t0) * (t - t1) / ((t2 - t0) * (t2 - t1));
    current_.culmination_time = t;
    current_.max_elevation_deg = e0 * l0 + e1 * l1 + e2 * l2;
    const PassSample &from = t <= t1 ? peak_before_ : peak_;
    const PassSample &to = t <= t1 ? peak_ : peak_after_;
    current_.culmination_azimuth_deg = azimuth_between(
        from.station.azimuth_deg, to.station.azimuth_deg, (t - from.time) / (to.time - from.time));
}

void PassFinder::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (!up_)
        return;
    current_.sets_after = true;
    current_.set_time = last_.time;
    current_.set_azimuth_deg = last_.station.azimuth_deg;
    refine_culmination();
    passes_.push_back(current_);
    up_ = false;
}

} // namespace tavri_run
