// Telemetry readers: read order, failures name by name, partial writes,
// the inertial-position node, the time tag, and bounded log formatting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tavri_vendra.h"
#include "vendra_test_support.h"

namespace ks = keshisp_standin;

namespace
{

// Gives the readers a channel that serves one known sample and records the names read, so a test
// can check the values, the order of reading and the point where reading stopped. The scene and
// its log show the side effects.
class ReaderTest : public ::testing::Test
{
  protected:
    // Tests with a loop call this again on every turn, because they expect exactly one warning,
    // one bracket or k + 1 reads and must not see what the turn before left behind.
    void SetUp() override
    {
        vendra_test::make_kivo_scene();
        earth_node = 0;
        iss_pos_node = TVF_GetNodeID("ISS_INERTIAL_POS");
        ks::Sample s;
        s.coarse_time_tag = 1000.0;
        s.fine_time_tag = 0.25;
        // All six values differ, and both signs occur, so a swapped axis or a lost sign shows up
        // in the results.
        const double pos[3] = {6.5e6, -1.5e6, 2.5e6}, vel[3] = {-1000.0, 7000.0, 1500.0};
        for (int i = 0; i < 3; ++i) {
            s.pos[i] = pos[i];
            s.vel[i] = vel[i];
            s.solar_los[i] = i + 0.5;
        }
        // The two quaternions use different steps, 0.1 to 0.4 and 0.2 to 0.8, so a reader that
        // asks for the wrong one returns visibly different numbers.
        for (int i = 0; i < 4; ++i) {
            s.j2000_quat[i] = 0.1 * (i + 1);
            s.lvlh_quat[i] = 0.2 * (i + 1);
        }
        ks::set_sample(s);
        // The readers reach the plug-in through this global pointer; the tests for a missing
        // channel set it to null afterwards.
        kesh_isp_comm = ks::channel();
        ks::record_reads(true);
    }
    std::vector<std::string> warnings()
    {
        return vendra_test::log_texts(tavri_host::Level::warning);
    }
};

// Wording used by GetISSPosVel, with two blanks after the exclamation mark. GetSolarLOS words its
// warning differently, so the vector reader cases carry their own texts.
std::string failure_text(const std::string &name)
{
    return "Warning!  Unable to get value for " + name + " from KeshISP plugin";
}

} // namespace

TEST_F(ReaderTest, PositionAndVelocityAreReadInOrderAndMoveTheInertialNode)
{
    TVV_double_on = 1;
    double pos[3] = {}, vel[3] = {};
    ASSERT_EQ(GetISSPosVel(pos, vel), 0);
    EXPECT_EQ(ks::reads(), (std::vector<std::string>{"CDT_PS_PDInertPosX", "CDT_PS_PDInertPosY",
                                                     "CDT_PS_PDInertPosZ", "CDT_PS_PDInertVelX",
                                                     "CDT_PS_PDInertVelY", "CDT_PS_PDInertVelZ"}));
    EXPECT_EQ(pos[0], 6.5e6);
    EXPECT_EQ(pos[2], 2.5e6);
    EXPECT_EQ(vel[1], 7000.0);
    const TVS_NODE *n = tavri_host::node("ISS_INERTIAL_POS");
    // The node is placed at 12 times the position: 6.5e6 becomes 7.8e7.
    EXPECT_EQ(n->x, 12.0 * 6.5e6);
    EXPECT_EQ(n->y, 12.0 * -1.5e6);
    EXPECT_EQ(n->z, 12.0 * 2.5e6);
    // Three coordinates change but the host is told once, after which the bracket counters must
    // show that the notice came inside a matched begin and end.
    ASSERT_EQ(tavri_host::notices().size(), 1u);
    EXPECT_EQ(tavri_host::notices()[0].node, iss_pos_node);
    EXPECT_EQ(tavri_host::notices()[0].mask, 256);
    EXPECT_EQ(tavri_host::counters().unbracketed_modified, 0);
    EXPECT_EQ(tavri_host::counters().unbalanced_brackets, 0);
    EXPECT_TRUE(tavri_host::log_entries().empty());
}

TEST_F(ReaderTest, WithoutDoubleOnNoNodeIsWrittenAndNoBracketOpened)
{
    // With the flag off the read still succeeds; only the scene update is skipped.
    TVV_double_on = 0;
    double pos[3] = {}, vel[3] = {};
    ASSERT_EQ(GetISSPosVel(pos, vel), 0);
    EXPECT_EQ(tavri_host::counters().begin_calls, 0);
    EXPECT_EQ(tavri_host::node("ISS_INERTIAL_POS")->x, 0.0);
}

TEST_F(ReaderTest, InertialNodeIndexNamingNoNodeLeavesTheSceneAlone)
{
    TVV_double_on = 1;
    // -1 names no node, so the reader must test the index before it touches the node list. The
    // position is still delivered.
    iss_pos_node = -1;
    double pos[3] = {}, vel[3] = {};
    ASSERT_EQ(GetISSPosVel(pos, vel), 0);
    EXPECT_TRUE(tavri_host::notices().empty());
    for (int i = 0; i < TVV_scene->num_nodes; ++i)
        EXPECT_EQ(TVV_scene->node_list[i].x, 0.0);
}

TEST_F(ReaderTest, EachFailingPositionOrVelocityNameLeavesBothOutputsUntouched)
{
    TVV_double_on = 1;
    const char *names[6] = {"CDT_PS_PDInertPosX", "CDT_PS_PDInertPosY", "CDT_PS_PDInertPosZ",
                            "CDT_PS_PDInertVelX", "CDT_PS_PDInertVelY", "CDT_PS_PDInertVelZ"};
    for (int k = 0; k < 6; ++k) {
        SetUp();
        // Set again after SetUp, so the case does not depend on what the scene setup leaves in the
        // flag. With it on, the missing bracket below is due to the failed read alone.
        TVV_double_on = 1;
        // Each name fails with its own code, 7 to 12, which shows that the channel's code is
        // handed back unchanged.
        ks::set_unreadable(names[k], 7 + k);
        double pos[3] = {-1, -2, -3}, vel[3] = {-4, -5, -6};
        EXPECT_EQ(GetISSPosVel(pos, vel), 7 + k) << names[k];
        // Reading stops at the first failure: with k = 2 the names for x, y and z are asked for
        // and no velocity.
        EXPECT_EQ(ks::reads().size(), static_cast<size_t>(k + 1));
        // At k = 4 the whole position has already been read, yet pos keeps its old values. The
        // outputs may be written only once all six reads have succeeded, so a caller never gets a
        // new position with an old velocity.
        EXPECT_EQ(pos[0], -1);
        EXPECT_EQ(pos[2], -3);
        EXPECT_EQ(vel[0], -4);
        EXPECT_EQ(vel[2], -6);
        EXPECT_EQ(warnings(), std::vector<std::string>{failure_text(names[k])});
        EXPECT_EQ(tavri_host::counters().begin_calls, 0) << "no node written";
    }
}

TEST_F(ReaderTest, OnlyAFinitePositionMovesTheInertialNode)
{
    // Each of the six values spoiled in turn: the read succeeds and returns
    // the value as served; a position value that is not finite keeps the
    // node (no bracket, no notice), a spoiled velocity does not.  1e308 is
    // finite and moves the node as any value does, except that the field
    // whose 12 x 1e308 overflows keeps its value.
    const char *names[6] = {"CDT_PS_PDInertPosX", "CDT_PS_PDInertPosY", "CDT_PS_PDInertPosZ",
                            "CDT_PS_PDInertVelX", "CDT_PS_PDInertVelY", "CDT_PS_PDInertVelZ"};
    const double inf = std::numeric_limits<double>::infinity();
    // 1e308 is below the largest double, about 1.8e308, but 12 times it is not. It separates the
    // test of the position itself from the test of the scaled coordinate.
    const double values[4] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e308};
    for (double value : values) {
        for (int k = 0; k < 6; ++k) {
            SetUp();
            TVV_double_on = 1;
            ks::set_value(names[k], value);
            double pos[3] = {}, vel[3] = {};
            ASSERT_EQ(GetISSPosVel(pos, vel), 0) << names[k] << " " << value;
            // Names 0 to 2 are the position and 3 to 5 the velocity, so k = 4 is checked in
            // vel[1].
            const double got = k < 3 ? pos[k] : vel[k - 3];
            // NaN is not equal to itself, so a NaN that was passed on needs its own check.
            EXPECT_TRUE(got == value || (std::isnan(got) && std::isnan(value))) << names[k];
            EXPECT_TRUE(warnings().empty());
            // One bad position value holds back all three coordinates, while the velocity has no
            // influence on the node.
            const bool moves = k >= 3 || std::isfinite(value);
            const TVS_NODE *n = tavri_host::node("ISS_INERTIAL_POS");
            EXPECT_EQ(tavri_host::counters().begin_calls, moves ? 1 : 0)
                << names[k] << " " << value;
            EXPECT_EQ(tavri_host::notices().size(), moves ? 1u : 0u);
            // 0.0 is the coordinate the fresh scene starts with. With x at 1e308, x stays 0 while
            // y still moves to 12 x -1.5e6 = -1.8e7.
            const auto shown = [&](double p) {
                return moves && std::isfinite(12.0 * p) ? 12.0 * p : 0.0;
            };
            EXPECT_EQ(n->x, shown(pos[0])) << names[k] << " " << value;
            EXPECT_EQ(n->y, shown(pos[1])) << names[k] << " " << value;
            EXPECT_EQ(n->z, shown(pos[2])) << names[k] << " " << value;
        }
    }
}

// One row per reader that fills a plain array, so the three functions share the same two tests.
// The names are listed in the order in which they must be read, and count is both their number and
// the number of elements written.
struct VectorReaderCase {
    const char *what;
    int (*read)(double *);
    int count;
    std::vector<std::string> names;
    std::string fail_prefix, fail_suffix, null_text;
};
// GoogleTest finds this by its name and prints the row's label instead of its raw bytes.
void PrintTo(const VectorReaderCase &c, std::ostream *os)
{
    *os << c.what;
}

class VectorReaderTest : public ReaderTest, public ::testing::WithParamInterface<VectorReaderCase>
{
};

// Unlike GetISSPosVel, these readers store each value as it arrives, so a caller that sees a
// failure may hold a mix of new and old elements.
TEST_P(VectorReaderTest, FailureAtEachNameKeepsTheValuesReadBeforeIt)
{
    const VectorReaderCase &c = GetParam();
    for (int k = 0; k < c.count; ++k) {
        SetUp();
        ks::set_unreadable(c.names[k], 3);
        // Four elements even for the three-element reader: its last one must stay -4, which would
        // reveal a write past the end.
        double out[4] = {-1, -2, -3, -4};
        double expected[4] = {-1, -2, -3, -4};
        // Fetches the values before the failing name straight from the channel. For k = 2 the
        // expected array is the first two served values followed by -3 and -4.
        for (int i = 0; i < k; ++i) {
            ASSERT_EQ(ks::channel()->TAVRI_GetKeshISPVal(c.names[i].c_str(), &expected[i]), 0);
        }
        // The reference reads above were recorded too and would spoil the count of k + 1.
        ks::clear_reads();
        EXPECT_EQ(c.read(out), 3) << c.what << " name " << k;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], expected[i]) << c.what << " element " << i;
        EXPECT_EQ(ks::reads().size(), static_cast<size_t>(k + 1));
        EXPECT_EQ(warnings(), std::vector<std::string>{c.fail_prefix + c.names[k] + c.fail_suffix});
    }
}

TEST_P(VectorReaderTest, CompleteReadInOrderAndNullChannel)
{
    const VectorReaderCase &c = GetParam();
    double out[4] = {-1, -2, -3, -4};
    ASSERT_EQ(c.read(out), 0);
    // Compared before the loop below, whose own reads add to the record.
    EXPECT_EQ(ks::reads(), c.names);
    for (int i = 0; i < c.count; ++i) {
        double v = 0;
        ks::channel()->TAVRI_GetKeshISPVal(c.names[i].c_str(), &v);
        EXPECT_EQ(out[i], v);
    }
    EXPECT_TRUE(warnings().empty());

    // With no channel there is nothing to ask: the reader warns once, returns -1 and leaves the
    // array as it was.
    kesh_isp_comm = nullptr;
    double untouched[4] = {-1, -2, -3, -4};
    EXPECT_EQ(c.read(untouched), -1);
    EXPECT_EQ(untouched[0], -1);
    EXPECT_EQ(warnings(), std::vector<std::string>{c.null_text});
}

INSTANTIATE_TEST_SUITE_P(
    Readers, VectorReaderTest,
    ::testing::Values(
        VectorReaderCase{"GetSolarLOS",
                         GetSolarLOS,
                         3,
                         {"CDT_PS_PDSolarLOSX", "CDT_PS_PDSolarLOSY", "CDT_PS_PDSolarLOSZ"},
                         "Warning! Unable to get value for ",
                         " from KeshIsp plugin",
                         "Warning! kesh_isp_comm is NULL! KeshIsp plugin running? "},
        VectorReaderCase{"GetJ2000Quat",
                         GetJ2000Quat,
                         4,
                         {"CDT_CA_J2000toBody_0", "CDT_CA_J2000toBody_1", "CDT_CA_J2000toBody_2",
                          "CDT_CA_J2000toBody_3"},
                         "Warning!  Unable to get value for ",
                         " from KeshISP plugin",
                         "Warning!  kesh_isp_comm is NULL!  KeshIsp plugin running? "},
        VectorReaderCase{
            "GetISSLVLH",
            GetISSLVLH,
            4,
            {"CDT_CA_QuatLVLH_0", "CDT_CA_QuatLVLH_1", "CDT_CA_QuatLVLH_2", "CDT_CA_QuatLVLH_3"},
            "Warning!  Unable to get value for ",
            " from KeshISP plugin",
            "Warning!  kesh_isp_comm is NULL!  KeshIsp plugin running? "}));

TEST_F(ReaderTest, PositionReaderWithoutChannel)
{
    kesh_isp_comm = nullptr;
    double pos[3] = {-1, -1, -1}, vel[3] = {-1, -1, -1};
    EXPECT_EQ(GetISSPosVel(pos, vel), -1);
    EXPECT_EQ(pos[0], -1);
    EXPECT_EQ(warnings(), std::vector<std::string>{
                              "Warning!  kesh_isp_comm is NULL!  KeshIsp plugin running? "});
}

TEST_F(ReaderTest, DebugListingsOfPositionAndAttitude)
{
    debug_state = 1;
    // Left uninitialised, since a successful read fills every element.
    double pos[3], vel[3], q[4];
    ASSERT_EQ(GetISSPosVel(pos, vel), 0);
    ASSERT_EQ(GetISSLVLH(q), 0);
    const std::string stars = "**************************************************\n";
    // Both star lines belong to GetISSPosVel, which frames its two lines with them; the attitude
    // reader adds a single line with no frame.
    EXPECT_EQ(vendra_test::log_texts(),
              (std::vector<std::string>{
                  stars, "ISP Pos is 6500000.000000 -1500000.000000 2500000.000000 \n",
                  "ISP Vel is -1000.000000 7000.000000 1500.000000 \n", stars,
                  "Attitude Quat: 0.200000 0.400000 0.600000 0.800000 \n"}));
    for (const auto &e : tavri_host::log_entries())
        EXPECT_EQ(e.file, "tavri_vendra");
}

// A row fixes how the two tag names behave and whether debug_state is on, then gives the result
// and the warnings expected from that. The fine value stays at the fixture's 0.25.
struct TimeTagCase {
    const char *what;
    bool coarse_readable;
    double coarse;
    bool fine_readable;
    int debug;
    int result;
    std::vector<std::string> warnings;
};
void PrintTo(const TimeTagCase &c, std::ostream *os)
{
    *os << c.what;
}

class TimeTagTest : public ReaderTest, public ::testing::WithParamInterface<TimeTagCase>
{
};

TEST_P(TimeTagTest, TagIsCoarsePlusFineAndWrittenOnlyOnSuccess)
{
    const TimeTagCase &c = GetParam();
    // The value is served first and the name then made unreadable where the row asks for it, so a
    // failing coarse read is distinct from a coarse value of 0.0.
    ks::set_value("USGNC_PS_Pointing_Coarse_Time_Tag", c.coarse);
    if (!c.coarse_readable)
        ks::set_unreadable("USGNC_PS_Pointing_Coarse_Time_Tag");
    if (!c.fine_readable)
        ks::set_unreadable("USGNC_PS_PD_Fine_Pointing_Fine_Time_Tag");
    debug_state = c.debug;
    // A marker no row can produce as a tag, so any write on a failure path is noticed.
    double tag = -7.0;
    EXPECT_EQ(GetISSTimeTag(&tag), c.result) << c.what;
    // With coarse 1000.0 the tag is 1000.25. On failure the marker stays, even when the coarse
    // part was read and only the fine part failed.
    EXPECT_EQ(tag, c.result == 0 ? c.coarse + 0.25 : -7.0) << c.what;
    EXPECT_EQ(warnings(), c.warnings) << c.what;
}

// A coarse value of 0.0 gives -1 although it was readable, and with debug_state on it logs the
// same text as a failed read. In every failing row the warning depends on debug_state; the result
// does not.
INSTANTIATE_TEST_SUITE_P(
    TimeTag, TimeTagTest,
    ::testing::Values(TimeTagCase{"both readable", true, 1000.0, true, 0, 0, {}},
                      TimeTagCase{"coarse 0.0 is a failure", true, 0.0, true, 0, -1, {}},
                      TimeTagCase{"coarse 0.0 with debug",
                                  true,
                                  0.0,
                                  true,
                                  1,
                                  -1,
                                  {"Warning!  Unable to get value for "
                                   "USGNC_PS_Pointing_Coarse_Time_Tag from KeshISP plugin"}},
                      TimeTagCase{"coarse unreadable, quiet", false, 1000.0, true, 0, -1, {}},
                      TimeTagCase{"fine unreadable, quiet", true, 1000.0, false, 0, -1, {}},
                      TimeTagCase{
                          "fine unreadable with debug",
                          true,
                          1000.0,
                          false,
                          1,
                          -1,
                          {"Warning!  Unable to get value for "
                           "USGNC_PS_PD_Fine_Pointing_Fine_Time_Tag from KeshISP plugin"}}));

// A tag (coarse + fine) that is not finite is unreadable: -1, the output
// untouched, and no warning even with -debug_state (neither name failed to
// read); both names are still read, in order.
TEST_F(ReaderTest, TimeTagThatIsNotFiniteIsUnreadableWithoutAWarning)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two finite parts can still give an infinite sum: max + max overflows to +inf and -max - max
    // to -inf, so the sum has to be tested and not just its parts. inf - inf gives NaN.
    const double max = std::numeric_limits<double>::max();
    const struct {
        const char *what;
        double coarse, fine;
    } cases[] = {{"coarse NaN", nan, 0.25},   {"coarse +inf", inf, 0.25},
                 {"coarse -inf", -inf, 0.25}, {"fine NaN", 1000.0, nan},
                 {"fine +inf", 1000.0, inf},  {"fine -inf", 1000.0, -inf},
                 {"sum overflows", max, max}, {"inf - inf", inf, -inf},
                 {"both NaN", nan, nan},      {"negative sum overflows", -max, -max}};
    for (const auto &c : cases) {
        SetUp();
        // With debugging on, a failed read would be logged, so the empty warning list means that
        // neither name was treated as failed.
        debug_state = 1;
        ks::set_value("USGNC_PS_Pointing_Coarse_Time_Tag", c.coarse);
        ks::set_value("USGNC_PS_PD_Fine_Pointing_Fine_Time_Tag", c.fine);
        ks::clear_reads();
        double tag = -7.0;
        EXPECT_EQ(GetISSTimeTag(&tag), -1) << c.what;
        EXPECT_EQ(tag, -7.0) << c.what;
        EXPECT_TRUE(warnings().empty()) << c.what;
        EXPECT_EQ(ks::reads(),
                  (std::vector<std::string>{"USGNC_PS_Pointing_Coarse_Time_Tag",
                                            "USGNC_PS_PD_Fine_Pointing_Fine_Time_Tag"}))
            << c.what;
    }
    // The largest finite sums stay tags.
    SetUp();
    ks::set_value("USGNC_PS_Pointing_Coarse_Time_Tag", max);
    // The sum is max - max / 2 = max / 2, exact in a double because halving only changes the
    // exponent. Large but finite tags must not be refused.
    ks::set_value("USGNC_PS_PD_Fine_Pointing_Fine_Time_Tag", -max / 2);
    double tag = 0.0;
    EXPECT_EQ(GetISSTimeTag(&tag), 0);
    EXPECT_EQ(tag, max / 2);
}

TEST_F(ReaderTest, HugeValuesAreTruncatedInsideTheLogBuffer)
{
    debug_state = 1;
    for (const char *n : {"CDT_PS_PDInertPosX", "CDT_PS_PDInertPosY", "CDT_PS_PDInertPosZ"})
        ks::set_value(n, 1e300);
    double pos[3], vel[3];
    ASSERT_EQ(GetISSPosVel(pos, vel), 0);
    const auto &log = tavri_host::log_entries();
    // Stars, position, velocity, stars: entry 1 is the position line.
    ASSERT_EQ(log.size(), 4u);
    // Three values of 301 digits each do not fit: the line is cut at the
    // buffer's end, and the buffer stays terminated.
    EXPECT_EQ(log[1].text.size(), static_cast<size_t>(LOG_BUFFER_SIZE - 1));
    // Room for the uncut line: three numbers of 301 digits with a point and six decimals come to
    // 924 characters, plus 15 for the text and blanks.
    std::vector<char> full(4096);
    std::snprintf(full.data(), full.size(), "ISP Pos is %lf %lf %lf \n", 1e300, 1e300, 1e300);
    // Makes sure the line really is too long for the log buffer, as otherwise nothing would be cut
    // and the comparison below would prove little.
    ASSERT_GT(std::strlen(full.data()), static_cast<size_t>(LOG_BUFFER_SIZE));
    // The logged part must be the unchanged beginning of the full line, one character short of the
    // buffer size to leave room for the terminator.
    EXPECT_EQ(log[1].text, std::string(full.data(), LOG_BUFFER_SIZE - 1));
}
