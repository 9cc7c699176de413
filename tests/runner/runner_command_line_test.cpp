/*
 * runner_command_line_test.cpp - tavri-run refuses bad arguments and bad
 * input with its message and status 2, before any frame and without output
 * files; a module that cannot be loaded or refuses to run gives status 1;
 * --help and --version.
 */
#include <filesystem>

#include "runner_test_util.h"

namespace
{

using runner_test::run_tavri;
using runner_test::test_directory;
using runner_test::write_file;

// A well-formed two-row recording. The cases using it must fail on the option combined with
// --telemetry, so nothing in the file itself may give the run another reason to stop.
const char *const GOOD_CSV = "time,USGNC_PS_Pointing_Coarse_Time_Tag\n0,100\n1,101\n";

/* Element sets: the ISS, a Molniya (a 12-hour orbit) and a stage that
 * re-entered within an hour of its epoch (all from the SGP4 verification
 * set or widely published). */
const char *const ISS_TLE =
    "ISS (ZARYA)\n1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
const char *const ISS_TLE_BAD_CHECKSUM =
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563538\n";
const char *const MOLNIYA_TLE =
    "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813\n"
    "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656\n";
const char *const DECAYED_TLE =
    "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534\n"
    "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708\n";

// One refused command line. The strings are held as plain pointers, so a row has to be built from
// literals or other text that lasts as long as the tests.
struct ErrorCase {
    // Becomes the last part of the test's name: GoogleTest accepts only letters, digits and
    // underscores here, and two rows may not share a name.
    const char *name;
    const char *arguments;
    // Looked for as a substring, so a row can quote just the telling words, as "excludes" does,
    // and leave the rest of the wording free.
    const char *message;        /* part of stderr */
    // Holds element sets as well as telemetry, since the --tle cases read rec.csv too. An empty
    // string means that no file is written, so the case of an empty recording uses a single
    // newline: with "" the run would meet a missing file instead.
    const char *telemetry = ""; /* written to rec.csv first, when not empty */
};

const ErrorCase ERRORS[] = {
    {"unknown_option", "--bogus --frames 3", "The following argument was not expected: --bogus"},
    {"stray_argument", "now --frames 3", "The following argument was not expected: now"},
    {"rate_zero", "--rate 0 --frames 3", "--rate must be a positive number of frames per second"},
    {"rate_infinite", "--rate inf --frames 3",
     "--rate must be a positive number of frames per second"},
    {"rate_not_a_number", "--rate fast --frames 3", "Could not convert: --rate = fast"},
    {"frames_zero", "--frames 0", "--frames must be at least 1"},
    {"frames_and_duration", "--frames 10 --duration 2", "excludes"},
    {"duration_negative", "--duration -1", "--duration must be a number of seconds, 0 or more"},
    {"epoch_date_only", "--epoch 2019-12-09 --frames 3",
     "--epoch: '2019-12-09' is not an ISO 8601 UTC time"},
    {"epoch_not_utc", "--epoch 2019-12-09T18:00:00 --frames 3", "must end in Z (UTC)"},
    {"epoch_sub_millisecond", "--epoch 2019-12-09T18:00:00.0001Z --frames 3",
     "one to three decimals"},
    {"epoch_february_30", "--epoch 2019-02-30T00:00:00Z --frames 3", "not a valid UTC time"},
    {"double_on_2", "--double-on 2 --frames 3", "--double-on: Value 2 not in range 0 to 1"},
    {"lvlh_gate_word", "--lvlh-gate yes --frames 3", "--lvlh-gate: Value yes not in range 0 to 1"},
    {"sample_rate_zero", "--sample-rate 0 --frames 3", "--sample-rate must be a positive number"},
    {"unknown_fault", "--faults drop,jitter --frames 3", "--faults: unknown fault 'jitter'"},
    {"faults_with_replay", "--telemetry rec.csv --faults late --frames 3",
     "--faults applies to the built-in simulation and --tle only", GOOD_CSV},
    {"seed_with_replay", "--telemetry rec.csv --seed 4 --frames 3",
     "--seed applies to the built-in simulation and --tle only", GOOD_CSV},
    {"tle_with_telemetry", "--tle rec.csv --telemetry rec.csv --frames 3", "excludes", ISS_TLE},
    {"satellite_without_tle", "--satellite ISS --frames 3", "--satellite requires --tle"},
    {"tle_missing", "--tle none.txt --frames 3", "none.txt: cannot open the file"},
    {"tle_bad_checksum", "--tle rec.csv --frames 3",
     "rec.csv: line 2, column 69: checksum 8 does not match the line (7)", ISS_TLE_BAD_CHECKSUM},
    {"tle_unknown_satellite", "--tle rec.csv --satellite HST --frames 3",
     "rec.csv: no element set named or numbered 'HST'", ISS_TLE},
    {"tle_deep_space", "--tle rec.csv --frames 3",
     "rec.csv: line 1: catalog number 8195 is a deep-space set (period of 225 minutes or more), "
     "which needs SDP4 (718.2 minutes); only near-Earth sets are propagated",
     MOLNIYA_TLE},
    /* Lost between 50 and 55 minutes after its epoch (00:28:58.9), as the
     * verification set shows: refused at the run's first whole minute at
     * which SGP4 fails, 52 minutes after the epoch. */
    {"tle_decays_during_the_run", "--tle rec.csv --epoch 2005-11-29T01:00:00Z --duration 3600",
     "rec.csv: line 1: catalog number 28872: SGP4 gives no state at 2005-11-29T01:21:00.000Z: the "
     "satellite has decayed",
     DECAYED_TLE},
    {"missing_telemetry", "--telemetry nothing.csv --frames 3",
     "nothing.csv: cannot open: No such file or directory"},
    {"empty_telemetry", "--telemetry rec.csv --frames 3", "rec.csv: line 1: the file is empty",
     "\n"},
    {"non_numeric_cell", "--telemetry rec.csv --frames 3",
     "rec.csv: line 3, column 2 (USGNC_PS_Pointing_Coarse_Time_Tag): \"1o1\" is not a number",
     "time,USGNC_PS_Pointing_Coarse_Time_Tag\n0,100\n1,1o1\n"},
    {"wrong_cell_count", "--telemetry rec.csv --frames 3",
     "rec.csv: line 2, column 3: the row has 3 cells, the header 2",
     "time,USGNC_PS_Pointing_Coarse_Time_Tag\n0,100,5\n"},
    {"time_not_increasing", "--telemetry rec.csv --frames 3",
     "rec.csv: line 3, column 1 (time): time 0 does not increase",
     "time,USGNC_PS_Pointing_Coarse_Time_Tag\n0,100\n0,101\n"},
    {"unknown_column", "--telemetry rec.csv --frames 3",
     "rec.csv: line 1, column 2: unknown telemetry name \"ISS_ALTITUDE\"",
     "time,ISS_ALTITUDE\n0,400\n"},
    {"log_in_missing_directory", "--frames 3 --log no/dir/l.jsonl",
     "no/dir/l.jsonl: cannot create the file"},
    {"output_in_missing_directory", "--out no/such/dir/f.csv --frames 3",
     "no/such/dir/f.csv: cannot create the file"},
};

// Carries no state: it exists to tie the TEST_P body to the table through the suite name, which
// the instantiation below has to repeat.
class RunnerUsageError : public ::testing::TestWithParam<ErrorCase>
{
};

// Runs once for each row of ERRORS. The checks are EXPECTs, so one failing case reports its
// status, message and stray files together.
TEST_P(RunnerUsageError, RefusedWithMessageStatus2AndNoOutput)
{
    const ErrorCase &c = GetParam();
    const std::string dir = test_directory();
    // The file goes where the command runs, because the rows name it by the relative path rec.csv.
    if (c.telemetry[0] != '\0')
        write_file(dir + "/rec.csv", c.telemetry);
    // The output directory is added to every case so that a run which got past the refusal would
    // have a known place for its files, the one examined below.
    const auto r = run_tavri(dir, std::string(c.arguments) + " --out-dir out");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "stderr: " << r.err;
    // Holds for every refusal, whether it comes from parsing the options or from reading an input
    // file.
    EXPECT_NE(r.err.find("--help"), std::string::npos) << "points the way to --help";
    EXPECT_TRUE(r.out.empty()) << r.out;
    // exists() is false for a missing parent too, so this passes whether or not the directory out
    // was made; only the files are ruled out.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/frames.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/host-log.jsonl"));
}

// ValuesIn copies the rows and the lambda names each instance after its row, so a failure reads as
// the case, for example rate_zero, and can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, RunnerUsageError, ::testing::ValuesIn(ERRORS),
                         [](const auto &info) { return std::string(info.param.name); });

// Kept apart from the table because its rows always get --out-dir out, and this case needs the
// option to name an existing regular file.
TEST(RunnerUsage, OutDirThatIsAFileIsRefused)
{
    const std::string dir = test_directory();
    write_file(dir + "/plain", "x");
    const auto r = run_tavri(dir, "--frames 2 --out-dir plain");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--out-dir: cannot create the directory 'plain'"), std::string::npos)
        << r.err;
}

// Status 1 instead of 2: the command line is valid and the failure lies in the module. The --out
// file must be absent as well, although its directory can be written to.
TEST(RunnerPlugin, ModuleThatCannotBeLoadedGivesStatus1)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--frames 2 --plugin ./missing.so --out f.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load plug-in module './missing.so'"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/f.csv"));
}

TEST(RunnerPlugin, ModuleWithoutEntryPointGivesStatus1)
{
    const std::string dir = test_directory();
    /* The runner executable's own image is no plug-in module. */
    const auto r =
        run_tavri(dir, std::string("--frames 2 --plugin ") + CLOCK_PROBE_MODULE + ".missing");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load plug-in module"), std::string::npos) << r.err;
}

// The probe module does load here, and it is its own initialisation that declines. Status 1 is the
// same as for a failed load, so the message is what tells the two apart.
TEST(RunnerPlugin, ModuleThatRefusesGivesStatus1WithReason)
{
    const std::string dir = test_directory();
    // The option is joined to its value with an equals sign because the value starts with a dash
    // and could otherwise be taken for an option of the runner.
    const auto r = run_tavri(dir, std::string("--frames 2 --plugin ") + CLOCK_PROBE_MODULE +
                                      " --plugin-option=-refuse --out f.csv");
    EXPECT_EQ(r.status, 1);
    // A return of 0 from the module's entry point counts as a refusal and is quoted in the reason.
    EXPECT_NE(r.err.find("refused to run (TVF_InitializePluginCB returned 0)"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/f.csv"));
}

TEST(RunnerUsage, HelpNamesOptionsAndFiles)
{
    const auto r = run_tavri(test_directory(), "--help");
    EXPECT_EQ(r.status, 0);
    // Substrings leave the layout of the help free. The value names matter where one option begins
    // another: "--plugin PATH" is not satisfied by --plugin-option, nor "--out FILE" by --out-dir.
    for (const char *part : {"Usage: tavri-run",
                             "--telemetry FILE",
                             "--epoch UTC",
                             "--rate",
                             "--frames",
                             "--duration",
                             "--plugin PATH",
                             "--plugin-option",
                             "--double-on",
                             "--lvlh-gate",
                             "--out FILE",
                             "--log FILE",
                             "--plot",
                             "--out-dir DIR",
                             "--realtime",
                             "--quiet",
                             "--version",
                             "--faults",
                             "--sample-rate",
                             "--seed",
                             "DIR/frames.csv",
                             "DIR/ground-track.svg",
                             "DIR/host-log.jsonl",
                             "Exit status"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    // Help that was asked for belongs on standard output with status 0, while a refusal writes to
    // standard error and leaves standard output empty.
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(RunnerUsage, VersionIsPrinted)
{
    const auto r = run_tavri(test_directory(), "--version");
    EXPECT_EQ(r.status, 0);
    // Compared whole, final newline included, so a new version number or any extra line of output
    // requires a change here.
    EXPECT_EQ(r.out, "tavri-run 1.0.0\n");
}

} // namespace
