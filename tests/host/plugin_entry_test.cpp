// The plug-in's entry point called in-process: the host check, node lookup
// order, the build stamp, the options and the installed frame function.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace
{

/* "HH:MM:SS-Mon DD YYYY", the build stamp the plug-in registers. */
bool is_build_stamp(const std::string &text)
{
    static const char *const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // In the shape, 9 stands for a digit and M or m for a letter left to the month table; other
    // characters must match literally. "Jan 01" passes, while "Jan  1" with a blank for the first
    // digit does not.
    const std::string shape = "99:99:99-Mmm 99 9999";
    // Checked first, so that the loop can index text by the shape's positions.
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // isdigit is undefined for negative values, which a plain char may hold.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (shape[i] == '9' ? !std::isdigit(c)
                            : shape[i] != 'M' && shape[i] != 'm' && shape[i] != c)
            return false;
    }
    // The month starts at index 9, after eight characters of time and the dash.
    for (const char *month : MONTHS)
        if (text.compare(9, 3, month) == 0)
            return true;
    return false;
}

/* A plug-in record over an argument list that the test keeps alive. */
struct PluginArgs {
    // Owns the characters that argv points into, and plugin in turn points into argv. The object
    // must therefore stay in place and alive as long as the plug-in record is in use.
    std::vector<std::string> texts;
    std::vector<char *> argv;
    TVS_PLUGIN plugin{};
    explicit PluginArgs(std::vector<std::string> args, int argc_override = -1)
        : texts(std::move(args))
    {
        for (auto &t : texts)
            argv.push_back(t.data());
        // A null pointer ends the list as in main's argv, and argc does not count it.
        argv.push_back(nullptr);
        // The object's own address serves as a distinct non-null handle, which the entry test
        // later finds again in the installed function.
        plugin.handle = this;
        // Zero is a real override, so the default has to be negative. Three texts with an override
        // of 2 give argc 2, although argv still holds all three.
        plugin.argc = argc_override >= 0 ? argc_override : static_cast<int32_t>(texts.size());
        plugin.argv = argv.data();
    }
};

struct OptionCase {
    const char *what;
    std::vector<std::string> args;
    int argc; // -1: the number of args
    // The values expected in the plug-in's globals of the same names after the entry point has
    // run.
    int debug_state, debug_oe;
};
// Googletest finds this by argument type and prints the case's description instead of its raw
// bytes.
void PrintTo(const OptionCase &c, std::ostream *os)
{
    *os << c.what;
}

class OptionTest : public ::testing::TestWithParam<OptionCase>
{
};

} // namespace

TEST_P(OptionTest, OptionsMatchWholeArgumentsAfterTheFirst)
{
    vendra_test::make_kivo_scene();
    const OptionCase &c = GetParam();
    PluginArgs args(c.args, c.argc);
    // The entry point returns 1 in every case, so unknown or misspelt options are ignored rather
    // than refused.
    ASSERT_EQ(TVF_InitializePluginCB(&args.plugin), 1);
    // The flags are globals. When the cases run in one process, those expecting 0 after one that
    // set 1 also show that no flag carries over.
    EXPECT_EQ(debug_state, c.debug_state) << c.what;
    EXPECT_EQ(debug_oe, c.debug_oe) << c.what;
}

// The last case gives argc 2, so only argv[1] is examined: debug_oe becomes 1, and debug_state
// stays 0 although its option stands at argv[2]. Tests are named by index because googletest names
// allow no blanks or punctuation, which the descriptions contain.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    ::testing::Values(
        OptionCase{"argc 0 never looks at argv", {"-debug_state", "-debug_oe"}, 0, 0, 0},
        OptionCase{"argc 1: argv[0] is not an option", {"-debug_state"}, 1, 0, 0},
        OptionCase{"both, in this order", {"mod", "-debug_state", "-debug_oe"}, -1, 1, 1},
        OptionCase{"both, other order, among others",
                   {"mod", "x", "-debug_oe", "y", "-debug_state"},
                   -1,
                   1,
                   1},
        OptionCase{"trailing blank", {"mod", "-debug_state ", "-debug_oe "}, -1, 0, 0},
        OptionCase{"capitals", {"mod", "-DEBUG_STATE", "-Debug_oe"}, -1, 0, 0},
        OptionCase{"prefix only", {"mod", "-debug", "-debug_oex", "-debug_statefoo"}, -1, 0, 0},
        OptionCase{"repeats change nothing", {"mod", "-debug_oe", "-debug_oe"}, -1, 0, 1},
        OptionCase{"argc counts fewer than given", {"mod", "-debug_oe", "-debug_state"}, 2, 0, 1}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(PluginEntry, WithoutKivoItRefusesAndTouchesNothing)
{
    vendra_test::make_kivo_scene();
    // The scene is complete except for this record, so its absence alone causes the refusal.
    tavri_host::withdraw_data("TVS_KIVO");
    // The option is passed to show that a refused start does not get as far as setting
    // debug_state.
    PluginArgs args({"mod", "-debug_state"});
    EXPECT_EQ(TVF_InitializePluginCB(&args.plugin), 0);
    EXPECT_EQ(tavri_host::node_lookups(), 0);
    EXPECT_TRUE(tavri_host::versions().empty());
    EXPECT_EQ(tavri_host::installed_function_count(), 0u);
    EXPECT_EQ(debug_state, 0);
    const auto &log = tavri_host::log_entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, tavri_host::Level::status);
    // Compared character by character, so any change to the wording in the plug-in has to be made
    // here too.
    EXPECT_EQ(log[0].text, "UNABLE TO GET kivo.  tavri_vendra wil not work");
    EXPECT_EQ(log[0].file, "tavri_vendra");
    // Only the sign is checked, as the number moves with edits to the plug-in's source.
    EXPECT_GT(log[0].line, 0);
}

TEST(PluginEntry, LooksUpTheEightNodesRegistersTheStampAndInstallsTheFrameFunction)
{
    tavri_host::reset();
    tavri_host::set_log_sink({});
    // Static, because the host is given its address and the record is still published when the
    // test ends.
    static TVS_KIVO kivo{"kivo"};
    tavri_host::publish_data("TVS_KIVO", &kivo);
    // Scene in reverse order, one node missing, so each index shows which
    // name it was looked up with.
    const char *names[] = {"SOLAR_LOS_ATT", "ISS_INERTIAL_ATT", "J2000_ATT", "ISS_STATE",
                           "HORIZON",       "EARTH_DIR",        "EARTH"};
    // Ids follow the array: SOLAR_LOS_ATT gets 0 and EARTH gets 6.
    for (const char *n : names)
        tavri_host::add_node(n);

    PluginArgs args({"mod"});
    ASSERT_EQ(TVF_InitializePluginCB(&args.plugin), 1);
    // Eight lookups against seven nodes: the name that is missing is asked for as well.
    EXPECT_EQ(tavri_host::node_lookups(), 8);
    EXPECT_EQ(earth_node, 6);
    EXPECT_EQ(earth_dir_node, 5);
    EXPECT_EQ(horizon_node, 4);
    EXPECT_EQ(iss_state_node, 3);
    EXPECT_EQ(j2_att_node, 2);
    EXPECT_EQ(iss_att_node, 1);
    EXPECT_EQ(iss_pos_node, -1); // stored as the host returned it
    EXPECT_EQ(solar_att_node, 0);

    ASSERT_EQ(tavri_host::versions().size(), 1u);
    EXPECT_EQ(tavri_host::versions()[0].plugin, &args.plugin);
    EXPECT_TRUE(is_build_stamp(tavri_host::versions()[0].version))
        << tavri_host::versions()[0].version;

    ASSERT_EQ(tavri_host::installed_function_count(), 1u);
    const auto &f = tavri_host::installed_functions()[0];
    EXPECT_EQ(f.handle, args.plugin.handle);
    EXPECT_EQ(f.func, &UpdateState);
    EXPECT_EQ(f.selector, 1);
    // A start that succeeds logs nothing, even with one node not found.
    EXPECT_TRUE(tavri_host::log_entries().empty());
}
