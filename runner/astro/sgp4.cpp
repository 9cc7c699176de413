/*
 * sgp4.cpp - SGP4 propagation of a near-Earth set: the secular update of
 * the mean elements for gravity and drag, the long-period periodics, Kepler's
 * equation in the equinoctial form, the short-period periodics and the
 * position and velocity in TEME.  Spacetrack Report No. 3 (1980), section
 * 6, with the checks of Vallado, Crawford, Hujsak and Kelso (2006).
 */
#include "sgp4.h"

#include <cmath>
#include <numbers>

namespace tavri_run
{

namespace
{

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr double TWO_THIRDS = 2.0 / 3.0;

/* Mean elements at a time after the secular update. */
struct MeanState {
    double a, e, n;             /* Earth radii, -, rad/min */
    double argp, node, anomaly; /* rad */
};

/* The secular effects of gravity and drag on the mean elements at t
 * minutes from the epoch. */
Sgp4Error secular_update(const Sgp4Model &m, double t, MeanState &s)
{
    const double mdf = m.el.mean_anomaly + m.mdot * t;
    const double argpdf = m.el.argp + m.argpdot * t;
    const double t2 = t * t;
    s.node = m.el.raan + m.nodedot * t + m.nodecf * t2;
    s.argp = argpdf;
    s.anomaly = mdf;
    double tempa = 1.0 - m.cc1 * t;
    double tempe = m.el.bstar * m.cc4 * t;
    double templ = m.t2cof * t2;
    if (!m.simple_drag) {
        const double delomg = m.omgcof * t;
        const double delm = m.xmcof * (std::pow(1.0 + m.eta * std::cos(mdf), 3.0) - m.delmo);
        s.anomaly = mdf + delomg + delm;
        s.argp = argpdf - delomg - delm;
        const double t3 = t2 * t, t4 = t3 * t;
        tempa -= m.d2 * t2 + m.d3 * t3 + m.d4 * t4;
        tempe += m.el.bstar * m.cc5 * (std::sin(s.anomaly) - m.sinmao);
        templ += m.t3cof * t3 + t4 * (m.t4cof + t * m.t5cof);
    }
    if (m.no <= 0.0)
        return Sgp4Error::mean_motion;
    s.a = std::pow(sgp4_xke() / m.no, TWO_THIRDS) * tempa * tempa;
    s.n = sgp4_xke() / std::pow(s.a, 1.5);
    s.e = m.el.eccentricity - tempe;
    if (!(s.e < 1.0 && s.e >= -0.001))
        return Sgp4Error::eccentricity;
    if (s.e < 1.0e-6)
        s.e = 1.0e-6;
    s.anomaly += m.no * templ;
    const double longitude = std::fmod(s.anomaly + s.argp + s.node, TWO_PI);
    s.node = std::fmod(s.node, TWO_PI);
    s.argp = std::fmod(s.argp, TWO_PI);
    s.anomaly = std::fmod(longitude - s.argp - s.node, TWO_PI);
    return Sgp4Error::none;
}

/* Kepler's equation for the eccentric longitude E + argp, given u, the
 * mean longitude less the node, and the equinoctial eccentricity
 * components axn, ayn: u = E' - axn sin E' + ayn cos E' ... solved by
 * Newton's method with steps bounded by 0.95 rad. */
double solve_kepler(double u, double axn, double ayn)
{
    double eo1 = u;
    for (int k = 0; k < 10; ++k) {
        const double s = std::sin(eo1), c = std::cos(eo1);
        double step = (u - ayn * c + axn * s - eo1) / (1.0 - c * axn - s * ayn);
        if (std::fabs(step) >= 0.95)
            step = step > 0.0 ? 0.95 : -0.95;
        eo1 += step;
        if (std::fabs(step) < 1.0e-12)
            break;
    }
    return eo1;
}

} // namespace

const char *sgp4_error_text(Sgp4Error error)
{
    switch (error) {
    case Sgp4Error::none:
        return "no error";
    case Sgp4Error::deep_space:
        return "a deep-space set (period of 225 minutes or more), which needs SDP4";
    case Sgp4Error::bad_elements:
        return "eccentricity outside [0, 1) or mean motion not positive";
    case Sgp4Error::eccentricity:
        return "the mean eccentricity left [-0.001, 1) under drag";
    case Sgp4Error::mean_motion:
        return "the mean motion is not positive";
    case Sgp4Error::semi_latus_rectum:
        return "the semi-latus rectum is negative";
    case Sgp4Error::decayed:
        return "the satellite has decayed (radius under one Earth radius)";
    }
    return "unknown error";
}

Sgp4Error sgp4_propagate(const Sgp4Model &m, double t, double r[3], double v[3])
{
    MeanState s;
    if (const Sgp4Error error = secular_update(m, t, s); error != Sgp4Error::none)
        return error;

    /* Long-period periodics (J3), in equinoctial components. */
    const double axnl = s.e * std::cos(s.argp);
    double temp = 1.0 / (s.a * (1.0 - s.e * s.e));
    const double aynl = s.e * std::sin(s.argp) + temp * m.aycof;
    const double xl = s.anomaly + s.argp + s.node + temp * m.xlcof * axnl;

    const double u = std::fmod(xl - s.node, TWO_PI);
    const double eo1 = solve_kepler(u, axnl, aynl);
    const double sineo1 = std::sin(eo1), coseo1 = std::cos(eo1);

    /* Osculating quantities before the short-period terms. */
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = s.a * (1.0 - el2);
    if (pl < 0.0)
        return Sgp4Error::semi_latus_rectum;
    const double rl = s.a * (1.0 - ecose);
    const double rdotl = std::sqrt(s.a) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double sinu = s.a / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = s.a / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;

    /* Short-period periodics (J2). */
    const double temp1 = 0.5 * SGP4_J2 / pl;
    const double temp2 = temp1 / pl;
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * m.con41) + 0.5 * temp1 * m.x1mth2 * cos2u;
    su -= 0.25 * temp2 * m.x7thm1 * sin2u;
    const double xnode = s.node + 1.5 * temp2 * m.cosio * sin2u;
    const double xinc = m.el.inclination + 1.5 * temp2 * m.cosio * m.sinio * cos2u;
    const double mvt = rdotl - s.n * temp1 * m.x1mth2 * sin2u / sgp4_xke();
    const double rvdot = rvdotl + s.n * temp1 * (m.x1mth2 * cos2u + 1.5 * m.con41) / sgp4_xke();

    /* Unit vectors along the radius (U) and across it in the plane (V). */
    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    const double xmx = -snod * cosi, xmy = cnod * cosi;
    const double U[3] = {xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
    const double V[3] = {xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};
    const double km_per_s = SGP4_EARTH_RADIUS_KM * sgp4_xke() / 60.0;
    for (int k = 0; k < 3; ++k) {
        r[k] = mrt * U[k] * SGP4_EARTH_RADIUS_KM;
        v[k] = (mvt * U[k] + rvdot * V[k]) * km_per_s;
    }
    return mrt < 1.0 ? Sgp4Error::decayed : Sgp4Error::none;
}

} // namespace tavri_run
