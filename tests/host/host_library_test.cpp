// The stand-in scene host: shared data, scene, clock, modify bracket, log,
// versions, frame functions and plug-in loading errors.
#include <gtest/gtest.h>

#include "tavri.h"
#include "tavri_host.h"

namespace
{

// Resets the host before every test, because the tests compare absolute numbers such as lookup
// counts, notice counts and node ids, which leftovers from an earlier test would shift.
class HostTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        tavri_host::reset();
        // The log test installs a sink that captures a local vector by reference. Emptying the
        // sink here keeps a later test from calling it after that vector is gone.
        tavri_host::set_log_sink({});
    }
};

// The frame function takes no arguments, so its count has to live outside it; the test that uses
// it sets it back to zero first.
int frame_calls = 0;
void count_frame()
{
    ++frame_calls;
}

} // namespace

TEST_F(HostTest, SharedDataIsFoundByNameOnly)
{
    int record = 7;
    tavri_host::publish_data("TVS_KIVO", &record);
    EXPECT_EQ(TVF_GetDataFromProcess("TVS_KIVO"), &record);
    // A trailing blank or a change of case is enough to miss, so names are compared exactly.
    EXPECT_EQ(TVF_GetDataFromProcess("TVS_KIVO "), nullptr);
    EXPECT_EQ(TVF_GetDataFromProcess("tvs_kivo"), nullptr);
    EXPECT_EQ(TVF_GetDataFromProcess(nullptr), nullptr);
    tavri_host::withdraw_data("TVS_KIVO");
    EXPECT_EQ(TVF_GetDataFromProcess("TVS_KIVO"), nullptr);
    // Hit, trailing blank, lower case, null and the lookup after withdrawal: misses and the null
    // name count as well.
    EXPECT_EQ(tavri_host::data_lookups(), 5);
}

TEST_F(HostTest, NodesAreLookedUpByNameAndMissingNamesGiveMinusOne)
{
    // Ids are handed out from 0 in the order of adding, and the same number indexes node_list.
    EXPECT_EQ(tavri_host::add_node("EARTH"), 0);
    EXPECT_EQ(tavri_host::add_node("HORIZON"), 1);
    EXPECT_EQ(TVF_GetNodeID("HORIZON"), 1);
    EXPECT_EQ(TVF_GetNodeID("EARTH"), 0);
    EXPECT_EQ(TVF_GetNodeID("MOON"), -1);
    ASSERT_NE(TVV_scene, nullptr);
    EXPECT_EQ(TVV_scene->num_nodes, 2);
    // Written through the scene pointer and read back through the host accessor, which shows that
    // both reach the same node.
    TVV_scene->node_list[1].z = 6771.0;
    EXPECT_EQ(tavri_host::node("HORIZON")->z, 6771.0);
    // With two nodes the valid ids are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(tavri_host::node(2), nullptr);
    EXPECT_EQ(tavri_host::node(-1), nullptr);
    // Only the three TVF_GetNodeID calls count, the miss included; tavri_host::node() leaves the
    // counter alone.
    EXPECT_EQ(tavri_host::node_lookups(), 3);
}

TEST_F(HostTest, SimulatedClockReadsWhatWasSet)
{
    EXPECT_EQ(TVF_GetSeconds(), 0.0);
    tavri_host::set_seconds(12.5);
    EXPECT_EQ(TVF_GetSeconds(), 12.5);
    // A second read gives the same value, as the simulated clock does not advance by itself.
    EXPECT_EQ(TVF_GetSeconds(), 12.5);
    tavri_host::use_real_time();
    const double a = TVF_GetSeconds();
    const double b = TVF_GetSeconds();
    // Real time allows only lower bounds: the clock may not drop below the 12.5 set before, nor
    // run backwards between two reads.
    EXPECT_GE(a, 12.5);
    EXPECT_GE(b, a);
}

TEST_F(HostTest, ModifyBracketCountsNoticesOutsideAndUnbalancedBrackets)
{
    tavri_host::add_node("EARTH");
    TVF_BgnModifyScene(TVV_scene);
    TVF_ModifiedNode(0, 512);
    TVF_EndModifyScene(TVV_scene);
    EXPECT_EQ(tavri_host::counters().unbracketed_modified, 0);
    EXPECT_EQ(tavri_host::counters().unbalanced_brackets, 0);

    TVF_ModifiedNode(0, 256);      // outside
    TVF_EndModifyScene(TVV_scene); // end without begin
    TVF_BgnModifyScene(TVV_scene);
    TVF_BgnModifyScene(TVV_scene); // nested
    TVF_EndModifyScene(TVV_scene);
    TVF_EndModifyScene(TVV_scene);
    // Only the notice with mask 256 came while no bracket was open.
    EXPECT_EQ(tavri_host::counters().unbracketed_modified, 1);
    // The stray end counts once and the nested begin once, which makes 2; the two ends that close
    // the nested pair add nothing.
    EXPECT_EQ(tavri_host::counters().unbalanced_brackets, 2);
    // The stray end must leave the depth at 0. Had it gone to -1, the following two begins and two
    // ends would finish at -1 again.
    EXPECT_EQ(tavri_host::bracket_depth(), 0);
    // Notices are kept in call order, whether or not a bracket was open.
    ASSERT_EQ(tavri_host::notices().size(), 2u);
    EXPECT_EQ(tavri_host::notices()[0].mask, 512);
    EXPECT_EQ(tavri_host::notices()[1].mask, 256);

    tavri_host::record_notices(false);
    TVF_BgnModifyScene(TVV_scene);
    TVF_ModifiedNode(0, 512);
    TVF_EndModifyScene(TVV_scene);
    // With recording off the list stays at 2, while the call counter below still rises to 3.
    EXPECT_EQ(tavri_host::notices().size(), 2u);
    EXPECT_EQ(tavri_host::counters().modified_calls, 3);
}

TEST_F(HostTest, LogRecordsEveryEntryAndPassesItToTheSink)
{
    std::vector<std::string> sunk;
    tavri_host::set_log_sink([&](const tavri_host::LogEntry &e) { sunk.push_back(e.text); });
    TVF_LogStatusF("one\n", "tavri_vendra", 10);
    TVF_LogWarningF("two", "univ_time_init", 20);
    const auto &log = tavri_host::log_entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, tavri_host::Level::status);
    // The text is stored as passed: the newline stays here, and none is added to the second entry.
    EXPECT_EQ(log[0].text, "one\n");
    EXPECT_EQ(log[0].file, "tavri_vendra");
    EXPECT_EQ(log[0].line, 10);
    EXPECT_EQ(log[1].level, tavri_host::Level::warning);
    EXPECT_EQ(log[1].file, "univ_time_init");
    EXPECT_EQ(sunk, (std::vector<std::string>{"one\n", "two"}));
}

TEST_F(HostTest, ExecuteCoreIsAVariableHoldingACountingHostFunction)
{
    // Asserted rather than expected, since the next line calls through this pointer.
    ASSERT_NE(TVF_ExecuteCore, nullptr);
    TVF_ExecuteCore();
    TVF_ExecuteCore();
    EXPECT_EQ(tavri_host::counters().execute_core_calls, 2);
}

TEST_F(HostTest, InstalledFunctionsRunOncePerFrameAndVersionsAreKept)
{
    TVS_PLUGIN plugin{};
    TVF_RegisterPluginVersion(&plugin, "12:00:00-Jan 01 2026");
    ASSERT_EQ(tavri_host::versions().size(), 1u);
    EXPECT_EQ(tavri_host::versions()[0].plugin, &plugin);
    EXPECT_EQ(tavri_host::versions()[0].version, "12:00:00-Jan 01 2026");

    // Cleared here because the host's reset knows nothing of this counter, and a repeated run in
    // one process would start from 2.
    frame_calls = 0;
    TVF_InstallPluginFunction(&plugin, count_frame, 1);
    EXPECT_EQ(tavri_host::installed_function_count(), 1u);
    tavri_host::run_frame();
    tavri_host::run_frame();
    EXPECT_EQ(frame_calls, 2);
    EXPECT_EQ(tavri_host::installed_functions()[0].selector, 1);
}

TEST_F(HostTest, LoadingAMissingModuleNamesThePathAndTheCause)
{
    auto result = tavri_host::load_plugin("/nonexistent/tavri_vendra.so", {});
    EXPECT_FALSE(result.loaded);
    EXPECT_NE(result.error.find("/nonexistent/tavri_vendra.so"), std::string::npos);
    // The cause is the system's own wording for a missing file, so this match depends on English
    // messages.
    EXPECT_NE(result.error.find("No such file"), std::string::npos) << result.error;
}

TEST_F(HostTest, LoadingAModuleWithoutEntryPointSaysSo)
{
    // libtavri itself is a loadable shared object without the entry point.
    auto result = tavri_host::load_plugin(TAVRI_LIBRARY_PATH, {});
    EXPECT_FALSE(result.loaded);
    // The message has to name the entry point that was not found, and below also the path, so that
    // it differs from a failure to open the file.
    EXPECT_NE(result.error.find("TVF_InitializePluginCB"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(TAVRI_LIBRARY_PATH), std::string::npos);
}
