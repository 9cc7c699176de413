/*
 * check_lift_plugin.cpp - tests lift_plugin in the stand-in tavri host:
 * loads the module named by argv[1], runs frames at set host times and
 * checks the node it moves and the host calls it makes.  Exit status 0
 * when every check holds.
 */
#include <cstdio>
#include <string>

#include "tavri_host.h"

namespace
{

int passed = 0, failed = 0;

void check(bool ok, const std::string &what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    ++(ok ? passed : failed);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    tavri_host::reset();
    tavri_host::add_node("EARTH");
    const std::int32_t balloon = tavri_host::add_node("BALLOON");
    double rate = 2.5; /* m/s */
    tavri_host::publish_data("LIFT_RATE", &rate);

    const tavri_host::LoadResult r = tavri_host::load_plugin(argv[1], {});
    check(r.loaded && r.status == 1, "module loaded and accepted: " + r.error);
    check(tavri_host::installed_function_count() == 1, "one frame function installed");
    for (const double t : {0.0, 4.0, 10.0}) {
        tavri_host::set_seconds(t);
        tavri_host::run_frame();
        check(tavri_host::node(balloon)->z == rate * t, "z = rate * t at t = " + std::to_string(t));
    }
    check(tavri_host::node("EARTH")->z == 0.0, "no other node moved");
    const tavri_host::Counters &c = tavri_host::counters();
    check(c.begin_calls == 3 && c.end_calls == 3 && c.unbalanced_brackets == 0,
          "one balanced modify bracket per frame");
    check(c.execute_core_calls == 3, "TVF_ExecuteCore once per frame");
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
