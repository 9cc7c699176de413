/*
 * sgp4_init.cpp - SGP4 initialisation: the Brouwer mean motion and
 * semi-major axis recovered from the Kozai mean motion, the drag
 * coefficients C1..C5 and D2..D4 of the power-density atmosphere, the
 * secular rates of the mean anomaly, perigee and node, and the long-period
 * coefficients.  Spacetrack Report No. 3 (1980), section 6, with the
 * corrections of Vallado, Crawford, Hujsak and Kelso (2006): the perigee-
 * dependent atmosphere boundary, the guard against 180-degree inclinations,
 * and the eccentricity limit of 1e-4 for the J3 and drag terms.
 */
#include "sgp4.h"

#include <cmath>
#include <numbers>

namespace tavri_run
{

namespace
{

constexpr double TWO_THIRDS = 2.0 / 3.0;

/* The Brouwer mean motion and semi-major axis from the Kozai mean motion
 * (Spacetrack Report No. 3, eq. for a1, delta1, a0, delta0). */
void recover_brouwer_elements(Sgp4Model &m)
{
    const double e2 = m.el.eccentricity * m.el.eccentricity;
    const double beta2 = 1.0 - e2;
    const double beta = std::sqrt(beta2);
    const double theta2 = m.cosio * m.cosio;
    const double a1 = std::pow(sgp4_xke() / m.el.mean_motion, TWO_THIRDS);
    const double k = 0.75 * SGP4_J2 * (3.0 * theta2 - 1.0) / (beta * beta2);
    double delta = k / (a1 * a1);
    const double a0 =
        a1 * (1.0 - delta * delta - delta * (1.0 / 3.0 + 134.0 * delta * delta / 81.0));
    delta = k / (a0 * a0);
    m.no = m.el.mean_motion / (1.0 + delta);
    m.ao = std::pow(sgp4_xke() / m.no, TWO_THIRDS);
    m.period_minutes = 2.0 * std::numbers::pi / m.no;
}

/* s, the atmosphere's reference height in Earth radii from the centre,
 * and (q0 - s)^4: 78 km and 120 km, lowered for perigees under 156 km. */
void atmosphere_boundary(double perigee_km, double &s, double &qms4)
{
    double s_km = 78.0;
    if (perigee_km < 156.0)
        s_km = perigee_km < 98.0 ? 20.0 : perigee_km - 78.0;
    qms4 = std::pow((120.0 - s_km) / SGP4_EARTH_RADIUS_KM, 4.0);
    s = s_km / SGP4_EARTH_RADIUS_KM + 1.0;
}

void drag_coefficients(Sgp4Model &m)
{
    const double e = m.el.eccentricity, ao = m.ao;
    const double beta2 = 1.0 - e * e;
    const double perigee_km = (ao * (1.0 - e) - 1.0) * SGP4_EARTH_RADIUS_KM;
    m.simple_drag = perigee_km < 220.0;
    double s, qms4;
    atmosphere_boundary(perigee_km, s, qms4);
    const double xi = 1.0 / (ao - s);
    m.eta = ao * e * xi;
    const double eta2 = m.eta * m.eta;
    const double e_eta = e * m.eta;
    const double psi2 = std::fabs(1.0 - eta2);
    const double coef = qms4 * std::pow(xi, 4.0);
    const double coef1 = coef / std::pow(psi2, 3.5);
    const double c2 = coef1 * m.no *
                      (ao * (1.0 + 1.5 * eta2 + e_eta * (4.0 + eta2)) +
                       0.375 * SGP4_J2 * xi / psi2 * m.con41 * (8.0 + 3.0 * eta2 * (8.0 + eta2)));
    m.cc1 = m.el.bstar * c2;
    const double c3 =
        e > 1.0e-4 ? -2.0 * coef * xi * (SGP4_J3 / SGP4_J2) * m.no * m.sinio / e : 0.0;
    m.cc4 =
        2.0 * m.no * coef1 * ao * beta2 *
        (m.eta * (2.0 + 0.5 * eta2) + e * (0.5 + 2.0 * eta2) -
         SGP4_J2 * xi / (ao * psi2) *
             (-3.0 * m.con41 * (1.0 - 2.0 * e_eta + eta2 * (1.5 - 0.5 * e_eta)) +
              0.75 * m.x1mth2 * (2.0 * eta2 - e_eta * (1.0 + eta2)) * std::cos(2.0 * m.el.argp)));
    m.cc5 = 2.0 * coef1 * ao * beta2 * (1.0 + 2.75 * (eta2 + e_eta) + e_eta * eta2);
    m.omgcof = m.el.bstar * c3 * std::cos(m.el.argp);
    m.xmcof = e > 1.0e-4 ? -TWO_THIRDS * coef * m.el.bstar / e_eta : 0.0;
    m.delmo = std::pow(1.0 + m.eta * std::cos(m.el.mean_anomaly), 3.0);
    m.sinmao = std::sin(m.el.mean_anomaly);
    m.t2cof = 1.5 * m.cc1;
    m.d2 = m.d3 = m.d4 = m.t3cof = m.t4cof = m.t5cof = 0.0;
    if (m.simple_drag)
        return;
    const double c1sq = m.cc1 * m.cc1;
    m.d2 = 4.0 * ao * xi * c1sq;
    const double temp = m.d2 * xi * m.cc1 / 3.0;
    m.d3 = (17.0 * ao + s) * temp;
    m.d4 = 0.5 * temp * ao * xi * (221.0 * ao + 31.0 * s) * m.cc1;
    m.t3cof = m.d2 + 2.0 * c1sq;
    m.t4cof = 0.25 * (3.0 * m.d3 + m.cc1 * (12.0 * m.d2 + 10.0 * c1sq));
    m.t5cof = 0.2 * (3.0 * m.d4 + 12.0 * m.cc1 * m.d3 + 6.0 * m.d2 * m.d2 +
                     15.0 * c1sq * (2.0 * m.d2 + c1sq));
}

/* Secular rates of the mean anomaly, argument of perigee and node from J2
 * (to second order) and J4, and the drag term of the node. */
void secular_rates(Sgp4Model &m)
{
    const double e = m.el.eccentricity;
    const double beta2 = 1.0 - e * e;
    const double beta = std::sqrt(beta2);
    const double p = m.ao * beta2;
    const double pinv2 = 1.0 / (p * p);
    const double theta2 = m.cosio * m.cosio, theta4 = theta2 * theta2;
    const double temp1 = 1.5 * SGP4_J2 * pinv2 * m.no;
    const double temp2 = 0.5 * temp1 * SGP4_J2 * pinv2;
    const double temp3 = -0.46875 * SGP4_J4 * pinv2 * pinv2 * m.no;
    m.mdot = m.no + 0.5 * temp1 * beta * m.con41 +
             0.0625 * temp2 * beta * (13.0 - 78.0 * theta2 + 137.0 * theta4);
    m.argpdot = -0.5 * temp1 * (1.0 - 5.0 * theta2) +
                0.0625 * temp2 * (7.0 - 114.0 * theta2 + 395.0 * theta4) +
                temp3 * (3.0 - 36.0 * theta2 + 49.0 * theta4);
    const double node_j2 = -temp1 * m.cosio;
    m.nodedot =
        node_j2 +
        (0.5 * temp2 * (4.0 - 19.0 * theta2) + 2.0 * temp3 * (3.0 - 7.0 * theta2)) * m.cosio;
    m.nodecf = 3.5 * beta2 * node_j2 * m.cc1;
}

/* Long-period J3 coefficients; 1 + cos i is kept away from zero for
 * inclinations of 180 degrees. */
void long_period_coefficients(Sgp4Model &m)
{
    const double j3oj2 = SGP4_J3 / SGP4_J2;
    double one_plus_cos = 1.0 + m.cosio;
    if (std::fabs(one_plus_cos) <= 1.5e-12)
        one_plus_cos = 1.5e-12;
    m.xlcof = -0.25 * j3oj2 * m.sinio * (3.0 + 5.0 * m.cosio) / one_plus_cos;
    m.aycof = -0.5 * j3oj2 * m.sinio;
}

} // namespace

double sgp4_xke()
{
    return 60.0 /
           std::sqrt(SGP4_EARTH_RADIUS_KM * SGP4_EARTH_RADIUS_KM * SGP4_EARTH_RADIUS_KM / SGP4_MU);
}

Sgp4Error sgp4_init(const Sgp4MeanElements &el, Sgp4Model &m)
{
    m = Sgp4Model{};
    m.el = el;
    if (!(el.eccentricity >= 0.0 && el.eccentricity < 1.0) || !(el.mean_motion > 0.0))
        return Sgp4Error::bad_elements;
    m.cosio = std::cos(el.inclination);
    m.sinio = std::sin(el.inclination);
    const double theta2 = m.cosio * m.cosio;
    m.con41 = 3.0 * theta2 - 1.0;
    m.x1mth2 = 1.0 - theta2;
    m.x7thm1 = 7.0 * theta2 - 1.0;
    recover_brouwer_elements(m);
    if (m.period_minutes >= SGP4_DEEP_SPACE_PERIOD)
        return Sgp4Error::deep_space;
    drag_coefficients(m);
    secular_rates(m);
    long_period_coefficients(m);
    return Sgp4Error::none;
}

} // namespace tavri_run
