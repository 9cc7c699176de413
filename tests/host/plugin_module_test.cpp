// The built plug-in module: what it exports, and loading it into the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vendra_test_support.h"

namespace
{

// Runs nm and keeps the first field of each output line, the symbol name. If the pipe cannot be
// opened or nm prints nothing, the list is empty, and the caller has to check for that.
std::vector<std::string> defined_dynamic_symbols(const std::string &path)
{
    std::vector<std::string> symbols;
    std::string cmd = std::string(NM_PROGRAM) + " -D --defined-only --format=posix '" + path + "'";
    FILE *pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr)
        return symbols;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::string s(line);
        symbols.push_back(s.substr(0, s.find(' ')));
    }
    pclose(pipe);
    return symbols;
}

} // namespace

TEST(PluginModule, ExportsOnlyTheEntryPoint)
{
    auto symbols = defined_dynamic_symbols(vendra_test::module_path());
    // Checked first, so that a failing nm is reported as such and not as a wrong export list.
    ASSERT_FALSE(symbols.empty()) << "nm found no dynamic symbols";
    std::vector<std::string> functions_and_data;
    for (auto &s : symbols)
        if (s.find('@') == std::string::npos) // version nodes are not symbols of the code
            functions_and_data.push_back(s);
    // Compares the whole list, so one additional exported function or variable fails the test just
    // as a missing entry point does.
    EXPECT_EQ(functions_and_data, std::vector<std::string>{"TVF_InitializePluginCB"});
}

TEST(PluginModule, LoadsIntoTheHostWithItsArguments)
{
    vendra_test::make_kivo_scene();
    auto result = tavri_host::load_plugin(vendra_test::module_path(), {"-debug_state"});
    ASSERT_TRUE(result.loaded) << result.error;
    EXPECT_EQ(result.status, 1);
    ASSERT_NE(result.plugin, nullptr);
    // One argument was passed, yet argc is 2: the host puts the module path in argv[0], and the
    // option moves to argv[1], where the plug-in starts matching.
    EXPECT_EQ(result.plugin->argc, 2);
    EXPECT_STREQ(result.plugin->argv[0], vendra_test::module_path());
    EXPECT_STREQ(result.plugin->argv[1], "-debug_state");
    EXPECT_EQ(tavri_host::installed_function_count(), 1u);
    EXPECT_EQ(tavri_host::versions().size(), 1u);

    // First frame: channel missing, the warning and the ISS_STATE flag.
    tavri_host::run_frame();
    EXPECT_EQ(vendra_test::count_log(
                  "Unable to communicate with KeshISP plugin.  tavri_vendra will not run"),
              1);
    // Masked with 4, so other attribute bits do not affect the check.
    EXPECT_EQ(tavri_host::node("ISS_STATE")->attrib & 4, 4);
    EXPECT_EQ(tavri_host::counters().execute_core_calls, 1);
}

TEST(PluginModule, RefusesToRunOutsideKivo)
{
    vendra_test::make_kivo_scene();
    tavri_host::withdraw_data("TVS_KIVO");
    auto result = tavri_host::load_plugin(vendra_test::module_path(), {});
    // Loading and starting are reported separately: the module loads, and the refusal appears only
    // as the entry point's return value 0 in status.
    ASSERT_TRUE(result.loaded) << result.error;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(tavri_host::installed_function_count(), 0u);
}
