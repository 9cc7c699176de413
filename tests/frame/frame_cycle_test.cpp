// The frame cycle in the loaded module, path by path: channel lookup,
// enable flag, minimum interval, time tag, waiting and initialization,
// fresh, stale and rejected samples, and TVF_ExecuteCore on every path.
#include "frame_cycle_fixture.h"

#include <cmath>

// The tests run the loaded module one frame at a time and recognise the path taken from outside:
// TVF_ExecuteCore calls, telemetry reads, log lines, node notices and ISS_STATE. A run that
// propagates the orbit shows two calls and ISS_STATE x = 1; a run on a fresh sample shows one call
// and x = 0. Bit 4 of the ISS_STATE attrib marks a fault. After load_and_connect,
// initialize_at(1.0) ends with host time 3 and tag 101, the base for the dt values expected below.
// Logs and reads accumulate until cleared.
TEST_F(FrameCycleTest, MissingChannelWarnsAndMarksEveryRunUntilItAppears)
{
    load();
    const std::string warning =
        "Unable to communicate with KeshISP plugin.  tavri_vendra will not run";
    EXPECT_EQ(frame(0.0), 1);
    EXPECT_EQ(frame(1.0), 1);
    EXPECT_EQ(count(warning), 2);
    EXPECT_EQ(vendra_test::log_texts(tavri_host::Level::warning).size(), 2u);
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
    EXPECT_TRUE(tavri_host::notices().empty()) << "marking ISS_STATE sends no notice";

    ks::publish();
    ks::record_reads(true);
    sample_at(2.0, 100.0);
    EXPECT_EQ(frame(2.0), 1);
    EXPECT_EQ(count(warning), 2);
    EXPECT_TRUE(ks::reads().empty()) << "the run that finds the channel reads no time tag";
    EXPECT_EQ(frame(3.0), 1);
    // One time tag costs two channel reads, so a count of 2 means that the run stopped after the
    // tag.
    EXPECT_EQ(ks::reads().size(), 2u) << "the next run reads the time tag";
}

TEST_F(FrameCycleTest, EnableFlagOffStopsTheCycleWithItsDebugStatus)
{
    load_and_connect({"-debug_state"});
    ks::record_reads(true);
    node("EARTH")->attrib = 0;
    sample_at(1.0, 100.0);
    EXPECT_EQ(frame(1.0), 1);
    EXPECT_EQ(count("EARTH Node VRD_FLASH_NOD is Not Set.  Not Running tavri_vendra.\n"), 1);
    EXPECT_TRUE(ks::reads().empty());
    // Bit 2 is the enable flag; the extra 8 shows that it is tested as a bit, not by comparing the
    // whole attrib.
    node("EARTH")->attrib = 2 | 8;
    EXPECT_EQ(frame(2.0), 1);
    EXPECT_EQ(ks::reads().size(), 2u);
}

TEST_F(FrameCycleTest, WaitsForAChangedTagThenInitializesWithTwoReadsAndNoTest)
{
    load_and_connect();
    ks::record_reads(true);
    testing::internal::CaptureStderr();
    sample_at(1.0, 100.0);
    EXPECT_EQ(frame(1.0), 1);
    EXPECT_EQ(frame(2.0), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "---Wait for valid data to initialize orb state\n"
                   "---Wait for valid data to initialize orb state\n");
    // The stored tag starts at 0, yet 100 differing from 0 does not initialize: the first run only
    // stores the tag, and the second then finds it unchanged.
    EXPECT_EQ(count("Initialized is 0... LastISSTimeTag is 0.000000 ISS_Time_Tag is 100.000000\n"),
              1);
    EXPECT_EQ(
        count("Initialized is 0... LastISSTimeTag is 100.000000 ISS_Time_Tag is 100.000000\n"), 1);
    EXPECT_EQ(ks::reads().size(), 4u) << "waiting runs read only the time tag";
    EXPECT_TRUE(tavri_host::notices().empty());

    ks::clear_reads();
    sample_at(3.0, 101.0);
    EXPECT_EQ(frame(3.0), 1);
    EXPECT_EQ(
        count("Initialized is 0... LastISSTimeTag is 100.000000 ISS_Time_Tag is 101.000000\n"), 1);
    // Time tag, position and velocity twice, then the eleven attitude reads.
    int position_reads = 0;
    // Adds 1 for each matching read, so the total shows how often the position was fetched.
    for (const auto &r : ks::reads())
        position_reads += r == "CDT_PS_PDInertPosX";
    EXPECT_EQ(position_reads, 2);
    EXPECT_EQ(ks::reads().size(), 2u + 6u + 6u + 11u);
    EXPECT_EQ(node("ISS_STATE")->x, 0.0);
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0);
    ASSERT_GE(notice_count(), 3u);
    // EARTH, EARTH_DIR, HORIZON written, with a plausible altitude.
    EXPECT_NEAR(node("HORIZON")->z - 6371.0, 410.0, 25.0);
    EXPECT_NE(node("EARTH")->P, 0.0);
}

TEST_F(FrameCycleTest, StaleRunPropagatesFromThePreviousRunAndCallsExecuteCoreTwice)
{
    load_and_connect({"-debug_state"});
    initialize_at(1.0);
    tavri_host::clear_log();
    EXPECT_EQ(frame(4.0), 2);
    EXPECT_EQ(count("In get_estimated_position dt is 1.000000\n"), 1);
    EXPECT_EQ(node("ISS_STATE")->x, 1.0);
    // From the run at 4.0 the step is 0.25; measured from the initializing run at 3 it would be
    // 1.25.
    EXPECT_EQ(frame(4.25), 2);
    EXPECT_EQ(count("In get_estimated_position dt is 0.250000\n"), 1);
}

TEST_F(FrameCycleTest, RunsCloserThanTheMinimumIntervalOnlyCallExecuteCore)
{
    load_and_connect();
    initialize_at(1.0);
    ks::record_reads(true);
    const size_t notices = notice_count();
    // The previous run was at 3, so the gap is 0.00004 s. A skipped run must not become the new
    // reference: measured from 3.00004, the next frame would be only 0.00002 s away and would be
    // skipped too.
    EXPECT_EQ(frame(3.00004), 1);
    EXPECT_TRUE(ks::reads().empty());
    EXPECT_EQ(notice_count(), notices);
    EXPECT_EQ(frame(3.00006), 2) << "0.00006 s apart is far enough";
}

TEST_F(FrameCycleTest, SampleFarFromThePropagatedPositionIsRejectedAndTimeIsNotPropagatedTwice)
{
    load_and_connect({"-debug_state"});
    initialize_at(1.0);
    frame(4.0); // stale
    // The tag is new, so the run counts as fresh; only the 1500 added to one position component
    // makes it implausible.
    auto off = vendra_test::iss_sample(rate() * 5.0, 102.0);
    off.pos[1] += 1500.0;
    ks::set_sample(off);
    const size_t notices = notice_count();
    tavri_host::clear_log();
    EXPECT_EQ(frame(5.0), 1);
    EXPECT_EQ(notice_count(), notices) << "a rejected sample writes no node";
    EXPECT_EQ(node("ISS_STATE")->x, 0.0);
    EXPECT_EQ(count("Ack.  Ignoring ISP Data set... May have arrived late? (1 of 50) \n"), 1);
    tavri_host::clear_log();
    // dt is 6 - 5 = 1. Had the rejecting run not recorded its time, propagation would start from 4
    // and dt would be 2, moving the orbit over the same second twice.
    EXPECT_EQ(frame(6.0), 2) << "the rejected tag is now the last one: stale";
    EXPECT_EQ(count("In get_estimated_position dt is 1.000000\n"), 1)
        << "propagation starts from the rejecting run's time";
}

TEST_F(FrameCycleTest, FiftyRejectionsInARowThenTheNextIsForced)
{
    load_and_connect({"-debug_state"});
    initialize_at(1.0);
    frame(4.0);
    double t = 5.0;
    // Tags run from 102 to 152 and change on each pass, because a repeated tag would make the run
    // stale and leave the rejection count alone.
    for (int k = 1; k <= 51; ++k, t += 1.0) {
        auto off = vendra_test::iss_sample(rate() * t, 101.0 + k);
        off.pos[0] += 5000.0;
        ks::set_sample(off);
        const size_t notices = notice_count();
        frame(t);
        if (k <= 50) {
            EXPECT_EQ(notice_count(), notices) << k;
            // The log is not cleared inside the loop; the number k in the text keeps each message
            // distinct, so one match is expected per pass.
            EXPECT_EQ(count("Ack.  Ignoring ISP Data set... May have arrived late? (" +
                            std::to_string(k) + " of 50) \n"),
                      1);
        } else {
            EXPECT_GT(notice_count(), notices) << "the 51st is taken up";
            EXPECT_EQ(count("Ack.  Forcing Integration of ISP dataset since max consecutive "
                            "mismatches reached (50). \n"),
                      1);
        }
    }
}

TEST_F(FrameCycleTest, GoodSampleAfterStaleRunsIsTakenUpWithTheEstimateLines)
{
    load_and_connect({"-debug_state"});
    initialize_at(1.0);
    frame(4.0);
    frame(4.5);
    sample_at(5.0, 102.0);
    tavri_host::clear_log();
    const size_t notices = notice_count();
    EXPECT_EQ(frame(5.0), 1);
    EXPECT_GT(notice_count(), notices);
    // 5 - 3 = 2: the stale frames at 4 and 4.5 do not restart this interval.
    EXPECT_EQ(count("2.000000 time has passed since we last had valid data\n"), 1)
        << "stale frames began at the initializing run, host time 3";
    int estimate_lines = 0;
    // rfind with position 0 matches only at the start of the text, so this counts lines that begin
    // with the prefix and also hold an actual value.
    for (const auto &text : vendra_test::log_texts())
        estimate_lines +=
            text.rfind("ESTIMATED ", 0) == 0 && text.find(" Actual was ") != std::string::npos;
    EXPECT_EQ(estimate_lines, 6);
}

TEST_F(FrameCycleTest, CoarseTagZeroCountsAsAFailedTagRead)
{
    load_and_connect({"-debug_state"});
    initialize_at(1.0);
    // Cleared first so that bit 4 seen afterwards can only come from the failing run.
    node("ISS_STATE")->attrib = 0;
    ks::set_value("USGNC_PS_Pointing_Coarse_Time_Tag", 0.0);
    tavri_host::clear_log();
    EXPECT_EQ(frame(4.0), 1);
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
    EXPECT_EQ(count("Unable to get ISS Time Tag from the KESH plugin \n"), 1);
    // prev_time kept its value: the next stale run propagates from 3.
    ks::set_value("USGNC_PS_Pointing_Coarse_Time_Tag", 101.0);
    tavri_host::clear_log();
    frame(5.0);
    // 5 - 3 = 2; if the failed run at 4 had stored its time, dt would be 1.
    EXPECT_EQ(count("In get_estimated_position dt is 2.000000\n"), 1);
}

TEST_F(FrameCycleTest, FailedPositionReadOnAFreshRunIsRetriedNextRun)
{
    load_and_connect();
    initialize_at(1.0);
    sample_at(4.0, 102.0);
    ks::set_unreadable("CDT_PS_PDInertVelZ");
    node("ISS_STATE")->attrib = 0;
    const size_t notices = notice_count();
    EXPECT_EQ(frame(4.0), 1);
    EXPECT_EQ(notice_count(), notices);
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0) << "not marked on a fresh run";
    // The tag was not recorded: the next run takes the same sample as fresh.
    sample_at(5.0, 102.0);
    ks::record_reads(true);
    EXPECT_EQ(frame(5.0), 1);
    // Reads 0 and 1 are the time tag, so a position read at index 2 proves the fresh path; had tag
    // 102 been recorded at 4.0, this run would be stale.
    EXPECT_EQ(ks::reads()[2], "CDT_PS_PDInertPosX");
    EXPECT_GT(notice_count(), notices);
    EXPECT_EQ(node("ISS_STATE")->x, 0.0);
}

TEST_F(FrameCycleTest, FailedPositionReadWhileInitializingMarksTheState)
{
    load_and_connect({"-debug_state"});
    sample_at(1.0, 100.0);
    frame(1.0);
    sample_at(2.0, 101.0);
    ks::set_unreadable("CDT_PS_PDInertPosY");
    EXPECT_EQ(frame(2.0), 1);
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 4);
    EXPECT_EQ(count("Ack Unable to get Position and / or Velocity. \n"), 1);
    // The tag stays 101 on purpose. Initialization needs a tag different from the stored one, so
    // success here shows that the failed attempt left 100 stored.
    sample_at(3.0, 101.0);
    EXPECT_EQ(frame(3.0), 1);
    EXPECT_EQ(node("ISS_STATE")->attrib & 4, 0) << "cleared when initialization succeeds";
}

TEST_F(FrameCycleTest, PauseReinitializesOnlyAfterTheTagChangesAndTakesTheSampleUpUntested)
{
    load_and_connect({"-debug_state"});
    initialize_at(1.0);
    frame(4.0);
    // Two stale frames leave an interval without valid data open, which the pause has to close;
    // otherwise the re-initializing run would log its length.
    frame(5.0); // a run of stale frames is going on
    node("EARTH")->attrib = 0;
    frame(6.0); // pause
    node("EARTH")->attrib = 2;
    sample_at(100.0, 101.0);
    tavri_host::clear_log();
    frame(100.0);
    // The stored tag was 101 before the pause, so the 0 shows that the pause cleared it. The run
    // at 100 therefore only stores the tag, and the change to 300 initializes.
    EXPECT_EQ(count("Initialized is 0... LastISSTimeTag is 0.000000 ISS_Time_Tag is 101.000000\n"),
              1);
    const size_t notices = notice_count();
    sample_at(101.0, 300.0);
    tavri_host::clear_log();
    frame(101.0);
    EXPECT_EQ(count("Initializing Orbital State \n"), 1);
    EXPECT_EQ(count("Current Data Detected!\n"), 1);
    for (const auto &text : vendra_test::log_texts())
        EXPECT_EQ(text.find("time has passed since we last had valid data"), std::string::npos)
            << "no plausibility test on re-initialization";
    EXPECT_GT(notice_count(), notices);
}

TEST_F(FrameCycleTest, NodeIndicesThatNameNoNodeLeaveTheSceneAlone)
{
    // A scene without EARTH and without ISS_INERTIAL_ATT: the cycle counts the
    // enable flag as clear and writes nothing.
    tavri_host::reset();
    tavri_host::set_log_sink({});
    // Published by address, so it is static to outlive the test body.
    static TVS_KIVO kivo{"kivo"};
    tavri_host::publish_data("TVS_KIVO", &kivo);
    for (const char *n : {"EARTH_DIR", "HORIZON", "ISS_STATE"})
        tavri_host::add_node(n);
    load_and_connect();
    // With the enable flag set, this change from tag 100 to 101 would initialize and write the
    // ground nodes, so the absence of notices is meaningful.
    sample_at(1.0, 100.0);
    frame(1.0);
    sample_at(2.0, 101.0);
    frame(2.0);
    EXPECT_TRUE(tavri_host::notices().empty());
    // Checks the whole node list rather than chosen names, so that a write through a wrong index
    // would show on whichever node it hit.
    for (int i = 0; i < TVV_scene->num_nodes; ++i) {
        EXPECT_EQ(TVV_scene->node_list[i].P, 0.0);
        EXPECT_EQ(TVV_scene->node_list[i].z, 0.0);
    }
}
