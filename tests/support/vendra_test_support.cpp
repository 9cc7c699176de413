#include "vendra_test_support.h"

#include <cmath>

#include "tavri.h"

namespace vendra_test
{

const char *const NODE_NAMES[8] = {
    "EARTH",     "EARTH_DIR",        "HORIZON",          "ISS_STATE",
    "J2000_ATT", "ISS_INERTIAL_ATT", "ISS_INERTIAL_POS", "SOLAR_LOS_ATT"};

void make_kivo_scene()
{
    // Static, so the published address stays valid after the function returns.
    static TVS_KIVO kivo{"kivo"};
    tavri_host::reset();
    keshisp_standin::reset();
    tavri_host::set_log_sink({});
    tavri_host::publish_data("TVS_KIVO", &kivo);
    for (const char *name : NODE_NAMES)
        tavri_host::add_node(name);
}

std::vector<std::string> log_texts()
{
    std::vector<std::string> out;
    for (const auto &e : tavri_host::log_entries())
        out.push_back(e.text);
    return out;
}

std::vector<std::string> log_texts(tavri_host::Level level)
{
    std::vector<std::string> out;
    for (const auto &e : tavri_host::log_entries())
        if (e.level == level)
            out.push_back(e.text);
    return out;
}

int count_log(const std::string &text)
{
    int n = 0;
    for (const auto &e : tavri_host::log_entries())
        n += e.text == text;
    return n;
}

keshisp_standin::Sample iss_sample(double u, double coarse_tag, double fine_tag)
{
    // r is 6788137 m, so the circular speed sqrt(mu / r) is about 7663 m/s.
    const double mu = 3.986012e14, r = 6378137.0 + 410000.0, inc = 51.6 * M_PI / 180.0;
    const double raan = 0.7, v = std::sqrt(mu / r);
    const double cu = std::cos(u), su = std::sin(u), cO = std::cos(raan), sO = std::sin(raan);
    const double ci = std::cos(inc), si = std::sin(inc);
    keshisp_standin::Sample s;
    s.coarse_time_tag = coarse_tag;
    s.fine_time_tag = fine_tag;
    s.pos[0] = r * (cO * cu - sO * su * ci);
    s.pos[1] = r * (sO * cu + cO * su * ci);
    s.pos[2] = r * (su * si);
    // Velocity is the derivative of the position direction by u, scaled to v, so it is
    // perpendicular to the position; at u = 0 the sample is at the ascending node, heading north.
    s.vel[0] = v * (-cO * su - sO * cu * ci);
    s.vel[1] = v * (-sO * su + cO * cu * ci);
    s.vel[2] = v * (cu * si);
    return s;
}

} // namespace vendra_test
