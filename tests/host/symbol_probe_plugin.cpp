/*
 * symbol_probe_plugin.cpp - a plug-in module with a helper function of the
 * same name, namespace and signature as one of tavri-run's own
 * (tavri_run::xml_escaped, in runner/io/svg_text.cpp).
 *
 * Its entry point writes what its own helper returns to standard error,
 * logs a warning that says why it will not run, and refuses to run.  Loaded into tavri-run, it must
 * see its own helper: the runner exports nothing but the clock the plug-in reads, so nothing of the
 * runner replaces a function of the module.
 */
#include <cstdio>
#include <string>

#include "tavri.h"

namespace tavri_run
{

/* Not static, and of default visibility: a module written without care for
 * symbol visibility, as many are. */
std::string xml_escaped(const std::string &text)
{
    return "probe's own helper for " + text;
}

} // namespace tavri_run

extern "C" __attribute__((visibility("default"))) int32_t TVF_InitializePluginCB(TVS_PLUGIN *)
{
    std::fprintf(stderr, "symbol probe: %s\n", tavri_run::xml_escaped("<").c_str());
    TVF_LogWarningF("symbol probe: refusing to run, as a probe does\n", "symbol_probe_plugin.cpp",
                    31);
    return 0;
}
