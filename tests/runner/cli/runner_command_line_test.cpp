/*
 * runner_command_line_test.cpp - tavri-run refuses bad arguments and bad
 * input with its message and status 2, before any frame and without output
 * files; a module that cannot be loaded or refuses to run gives status 1;
 * --help and --version.
 */
#include <filesystem>
#include <ostream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "runner_test_util.h"

namespace
{

using runner_test::run_tavri;
using runner_test::test_directory;
using runner_test::write_file;

// A well-formed recording: two header names, two cells in each row and a time that increases.
// Cases that use it therefore fail for the reason under test, such as --faults given with a replay
// or an output that is the same file as the input, and not for a fault in the data.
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
// At about 16.46 revolutions per day the period is some 87.5 minutes, so the deep-space check does
// not stop this set and the run gets as far as propagating it. Its epoch is day 333 of 2005, 29
// November, and the fraction .02012661 of a day is 1738.9 s, or 00:28:58.9.
const char *const DECAYED_TLE =
    "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534\n"
    "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708\n";

// One refused run. The last two members have defaults, so most rows stop after the message; a row
// that needs a setup command but no input file must still give "" for the telemetry, because the
// members are filled in order.
struct ErrorCase {
    // Becomes the last part of the GoogleTest name, so it must be unique within the table and hold
    // only letters, digits and underscores.
    const char *name;
    // The command line as a single string with shell quoting: '' passes an empty argument, which
    // is how the empty-name cases are written.
    const char *arguments;
    // Matched as a substring, so a row may quote just the telling part of a long message. Text
    // that holds a number or a file name also pins how the runner prints it, for example 1e15
    // given and "1e+15 s" reported.
    const char *message;        /* part of stderr */
    // The file is called rec.csv whatever it holds: several rows put element sets in it and pass
    // it to --tle. An empty string means that no file is written, so the case of an empty
    // recording uses a single newline instead.
    const char *telemetry = ""; /* written to rec.csv first, when not empty */
    // Makes what a plain file cannot stand for: FIFOs, directories, symbolic and hard links, or an
    // output that already exists. It must exit with 0, or the case stops before the runner is
    // started.
    const char *setup = "";     /* a shell command run in the directory first */
};

/* Cases print as their names in test listings. */
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

// The case for this text asks for 100001, one above the upper limit, so the bound itself is pinned
// and not just the fact that large rates are refused.
const char *const RATE_RANGE = "a rate from 0.001 to 100000 frames per second of host time";
// A formula without the century rule takes 1900 and 2100 for leap years, which they are not, so it
// is right only between the end of one February and the end of the other. The case that expects
// this text starts at noon on 2100-02-28 and adds 43200 s, which is 12 hours and lands on
// 2100-03-01T00:00:00Z.
const char *const CALENDAR = "the plug-in's calendar (a Julian-date formula without the "
                             "century rule) holds only from 1900-03-01 to 2100-02-28";

// Rows mostly sit just past a limit or in a form that a lenient number reader would take.
// 18446744073709551616 is 2^64, one more than a 64-bit seed holds. A duration of 1e15 s at 60
// frames per second is 6e16 frames, and a recording of 1e11 s at rate 100000 is 1e16, both above
// 10^15. In calendar_before_the_recording, 3e9 s at 0.001 frames per second is just 3 million
// frames, so the frame limit lets it pass; its 95 years are what the calendar refuses.
const ErrorCase ERRORS[] = {
    {"unknown_option", "--bogus --frames 3", "The following argument was not expected: --bogus"},
    {"stray_argument", "now --frames 3", "The following argument was not expected: now"},
    {"rate_zero", "--rate 0 --frames 3", "--rate: '0' is out of range: a rate from 0.001"},
    {"rate_infinite", "--rate inf --frames 3", "--rate: 'inf' is not a number"},
    {"rate_not_a_number", "--rate fast --frames 3", "--rate: 'fast' is not a number"},
    {"rate_hexadecimal", "--rate 0x3c --frames 3", "--rate: '0x3c' is not a number"},
    /* Rates that overflowed the clock, the sleep or the sample generation. */
    {"rate_tiny", "--rate 1e-20 --frames 3", "--rate: '1e-20' is out of range"},
    {"rate_tiny_realtime", "--realtime --rate 1e-300 --frames 2", "'1e-300' is out of range"},
    {"rate_smallest_double", "--rate 1e-308 --frames 2", "'1e-308' is out of range"},
    {"rate_beyond_double", "--rate 1e309 --frames 3", "--rate: '1e309' is out of range"},
    {"rate_too_high", "--rate 100001 --frames 3", RATE_RANGE},
    {"sample_rate_too_high", "--sample-rate 1e9 --frames 3",
     "--sample-rate: '1e9' is out of range: a rate from 0.001 to 1000 samples per second"},
    {"sample_rate_zero", "--sample-rate 0 --frames 3", "--sample-rate: '0' is out of range"},
    {"frames_zero", "--frames 0", "--frames: '0' is out of range: a whole number in decimal"},
    {"frames_hexadecimal", "--frames 0x10", "--frames: '0x10' is not a number"},
    {"frames_negative", "--frames -5", "--frames: '-5' is not a number"},
    {"frames_beyond_64_bits", "--frames 99999999999999999999",
     "--frames: '99999999999999999999' is out of range"},
    {"frames_beyond_limit", "--frames 1000000000000001", "from 1 to 1000000000000000"},
    {"frames_and_duration", "--frames 10 --duration 2", "excludes"},
    {"duration_negative", "--duration -1",
     "--duration: '-1' is out of range: a number of seconds, 0 or more"},
    {"duration_beyond_double", "--duration 1e309", "--duration: '1e309' is out of range"},
    /* The complaint names what was given: --duration, or the recording
     * when no --duration was. */
    {"duration_too_many_frames", "--duration 1e15",
     "--duration (1e+15 s) at the default rate of 60 frames per second asks for more than "
     "10^15 frames"},
    {"recording_too_many_frames", "--telemetry rec.csv --rate 100000",
     "the recording's span (1e+11 s) at --rate 100000 frames per second asks for more than "
     "10^15 frames",
     "time,USGNC_PS_Pointing_Coarse_Time_Tag\n0,100\n1e11,101\n"},
    {"seed_negative", "--seed -1 --frames 3", "--seed: '-1' is not a number"},
    {"seed_beyond_64_bits", "--seed 18446744073709551616 --frames 3",
     "--seed: '18446744073709551616' is out of range: a whole number in decimal digits from 0 "
     "to 18446744073709551615"},
    {"seed_octal_looking", "--seed 0x7 --frames 3", "--seed: '0x7' is not a number"},
    {"epoch_date_only", "--epoch 2019-12-09 --frames 3",
     "--epoch: '2019-12-09' is not an ISO 8601 UTC time"},
    {"epoch_not_utc", "--epoch 2019-12-09T18:00:00 --frames 3", "must end in Z (UTC)"},
    {"epoch_sub_millisecond", "--epoch 2019-12-09T18:00:00.0001Z --frames 3",
     "one to three decimals"},
    {"epoch_february_30", "--epoch 2019-02-30T00:00:00Z --frames 3", "not a valid UTC time"},
    {"epoch_leap_second", "--epoch 2016-12-31T23:59:60Z --frames 3",
     "'2016-12-31T23:59:60Z' is a leap second"},
    {"epoch_after_calendar", "--epoch 2100-03-01T12:00:00Z --frames 3",
     "--epoch 2100-03-01T12:00:00.000Z lies after 2100-02-28"},
    /* The last frame's reading, 2100-03-01T00:00:00.000Z, is one
     * millisecond too late (2100-02-28T23:59:59.999Z runs: end to end). */
    {"run_past_calendar", "--epoch 2100-02-28T23:59:59Z --rate 1000 --duration 1",
     "the run would pass 2100-02-28T23:59:59.999Z (epoch 2100-02-28T23:59:59.000Z, last frame "
     "at 1 s of host time)"},
    {"run_far_past_calendar", "--epoch 2100-02-28T12:00:00Z --duration 43200", CALENDAR},
    {"double_on_2", "--double-on 2 --frames 3", "--double-on: '2' is out of range"},
    {"double_on_hexadecimal", "--double-on 0x1 --frames 3", "--double-on: '0x1' is not a number"},
    {"lvlh_gate_word", "--lvlh-gate yes --frames 3", "--lvlh-gate: 'yes' is not a number"},
    {"unknown_fault", "--faults drop,jitter --frames 3", "--faults: unknown fault 'jitter'"},
    {"faults_with_replay", "--telemetry rec.csv --faults late --frames 3",
     "--faults applies to the built-in simulation and --elements only", GOOD_CSV},
    {"seed_with_replay", "--telemetry rec.csv --seed 4 --frames 3",
     "--seed applies to the built-in simulation and --elements only", GOOD_CSV},
    {"tle_with_telemetry", "--tle rec.csv --telemetry rec.csv --frames 3", "excludes", ISS_TLE},
    {"live_lead_without_live", "--live-lead 5 --frames 3",
     "--live-lead applies to live telemetry only (--telemetry - or --follow)"},
    {"live_lead_zero", "--telemetry - --live-lead 0",
     "--live-lead: '0' is out of range: a number of seconds above 0, at most 10^9"},
    {"live_lead_infinite", "--telemetry - --live-lead inf", "--live-lead: 'inf' is not a number"},
    {"satellite_without_tle", "--satellite ISS --frames 3", "--satellite requires --elements"},
    {"tle_missing", "--tle none.txt --frames 3", "none.txt: cannot open the file"},
    {"tle_device", "--tle /dev/zero --frames 3",
     "/dev/zero is a character device, not a regular file: element sets are read from a file"},
    /* Element sets, ephemerides and attitude ephemerides are read whole
     * from regular files: a FIFO without a writer would hold the run, a
     * device could be endless, a directory reads as an empty file. */
    {"tle_fifo", "--tle pipe --frames 3",
     "pipe is a pipe (FIFO), not a regular file: element sets are read from a file", "",
     "mkfifo pipe"},
    {"tle_directory", "--tle folder --frames 3",
     "folder is a directory, not a regular file: element sets are read from a file", "",
     "mkdir folder"},
    {"ephemeris_missing", "--ephemeris none.txt --frames 3",
     "none.txt: cannot open the file: No such file or directory"},
    {"ephemeris_device", "--ephemeris /dev/zero --frames 3",
     "/dev/zero is a character device, not a regular file: an ephemeris is read from a file"},
    {"ephemeris_fifo", "--ephemeris pipe --frames 3",
     "pipe is a pipe (FIFO), not a regular file: an ephemeris is read from a file", "",
     "mkfifo pipe"},
    {"ephemeris_directory", "--ephemeris folder --frames 3",
     "folder is a directory, not a regular file: an ephemeris is read from a file", "",
     "mkdir folder"},
    {"truth_directory", "--truth folder --frames 3",
     "--truth folder is a directory, not a regular file: element sets are read from a file", "",
     "mkdir folder"},
    {"attitude_missing", "--attitude none.txt --frames 3",
     "--attitude none.txt: cannot open the file: No such file or directory"},
    {"attitude_device", "--attitude /dev/zero --frames 3",
     "--attitude /dev/zero is a character device, not a regular file: an attitude ephemeris is "
     "read from a file"},
    {"attitude_fifo", "--attitude pipe --frames 3",
     "--attitude pipe is a pipe (FIFO), not a regular file: an attitude ephemeris is read from a "
     "file",
     "", "mkfifo pipe"},
    {"attitude_directory", "--attitude folder --frames 3",
     "--attitude folder is a directory, not a regular file: an attitude ephemeris is read from a "
     "file",
     "", "mkdir folder"},
    {"satellite_empty", "--tle rec.csv --satellite '' --frames 3",
     "--satellite: the name is empty (leave --satellite out for the file's first set)", ISS_TLE},
    {"satellite_spaces", "--tle rec.csv --satellite '  ' --frames 3",
     "--satellite: the name is empty", ISS_TLE},
    {"tle_bad_checksum", "--tle rec.csv --frames 3",
     "rec.csv: line 2, column 69: checksum 8 does not match the line (7)", ISS_TLE_BAD_CHECKSUM},
    {"tle_unknown_satellite", "--tle rec.csv --satellite HST --frames 3",
     "rec.csv: no element set named or numbered 'HST'", ISS_TLE},
    {"tle_deep_space", "--tle rec.csv --frames 3",
     "rec.csv: line 1: catalog number 8195 is a deep-space set (period of 225 minutes or more), "
     "which needs SDP4 (718.2 minutes); only near-Earth sets are propagated",
     MOLNIYA_TLE},
    /* Lost between 50 and 55 minutes after its epoch (00:28:58.9), as the
     * verification set shows: refused at the run's first sample (1 Hz) at
     * which SGP4 fails, 51.5 minutes after the epoch. */
    {"tle_decays_during_the_run", "--tle rec.csv --epoch 2005-11-29T01:00:00Z --duration 3600",
     "rec.csv: line 1: catalog number 28872: SGP4 gives no state at 2005-11-29T01:20:30.000Z (the "
     "sample at host time 1230.000 s): the satellite has decayed",
     DECAYED_TLE},
    /* The options' own sizing is checked before the input is read: the
     * calendar refuses this run, not the recording's bad last line. */
    {"calendar_before_the_recording", "--telemetry rec.csv --duration 3e9 --rate 0.001",
     "the run would pass 2100-02-28T23:59:59.999Z",
     "time,USGNC_PS_Pointing_Coarse_Time_Tag\n0,100\n1,1o1\n"},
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
    {"one_cell_row", "--telemetry rec.csv --frames 3",
     "rec.csv: line 2, column 2: the row has 1 cell, the header 2\n",
     "time,USGNC_PS_Pointing_Coarse_Time_Tag\n5\n"},
    {"time_not_increasing", "--telemetry rec.csv --frames 3",
     "rec.csv: line 3, column 1 (time): time 0 does not increase",
     "time,USGNC_PS_Pointing_Coarse_Time_Tag\n0,100\n0,101\n"},
    {"unknown_column", "--telemetry rec.csv --frames 3",
     "rec.csv: line 1, column 2: unknown telemetry name \"ISS_ALTITUDE\"",
     "time,ISS_ALTITUDE\n0,400\n"},
    {"log_in_missing_directory", "--frames 3 --log no/dir/l.jsonl",
     "no/dir/l.jsonl: cannot create the file: No such file or directory"},
    {"output_in_missing_directory", "--out no/such/dir/f.csv --frames 3",
     "no/such/dir/f.csv: cannot create the file"},
    /* The picture is written last, but its place is checked first. */
    {"plot_in_missing_directory", "--plot no/dir/p.svg --frames 3",
     "no/dir/p.svg: cannot create the file: No such file or directory"},
    {"saved_telemetry_in_missing_directory", "--save-telemetry no/dir/t.csv --frames 3",
     "no/dir/t.csv: cannot create the file: No such file or directory"},
    {"plugin_stderr_in_missing_directory", "--plugin-stderr no/dir/e.txt --frames 3",
     "no/dir/e.txt: cannot create the file: No such file or directory"},
    {"plugin_stderr_fifo_without_reader", "--plugin-stderr fifo --frames 3",
     "fifo: cannot create the file: it is a FIFO that no process reads", "", "mkfifo fifo"},
    /* An empty file name is refused, not taken for "none". */
    {"telemetry_empty_name", "--telemetry '' --frames 3",
     "--telemetry: the file name is empty (leave --telemetry out to run the built-in "
     "simulation)"},
    {"telemetry_empty_name_with_faults", "--telemetry '' --faults all --frames 3",
     "--telemetry: the file name is empty"},
    {"out_empty_name", "--out '' --frames 3", "--out: the file name is empty"},
    {"plugin_stderr_empty_name", "--plugin-stderr '' --frames 3",
     "--plugin-stderr: the file name is empty"},
    /* Outputs are compared with each other and with the input by
     * identity, not by spelling. */
    {"out_and_log_one_file", "--out x.csv --log ./x.csv --frames 3",
     "--out 'x.csv' and --log './x.csv' are one file: each output needs a file of its own"},
    {"out_and_plugin_stderr_one_file", "--out x.csv --plugin-stderr sub/../x.csv --frames 3",
     "--out 'x.csv' and --plugin-stderr 'sub/../x.csv' are one file", "", "mkdir sub"},
    {"log_is_out_dir_frames", "--log out/frames.csv --frames 3",
     "--out-dir's frames.csv 'out/frames.csv' and --log 'out/frames.csv' are one file"},
    {"existing_file_by_symbolic_link", "--out x.csv --plot link.svg --frames 3",
     "--out 'x.csv' and --plot 'link.svg' are one file", "",
     "echo old >x.csv && ln -s x.csv link.svg"},
    {"existing_file_by_hard_link", "--log x.csv --save-telemetry hard.csv --frames 3",
     "--log 'x.csv' and --save-telemetry 'hard.csv' are one file", "",
     "echo old >x.csv && ln x.csv hard.csv"},
    {"new_file_by_dangling_link", "--out dangling --log target.csv --frames 3",
     "--out 'dangling' and --log 'target.csv' are one file", "", "ln -s target.csv dangling"},
    {"out_is_the_input", "--telemetry rec.csv --out ./rec.csv",
     "--out './rec.csv' is the input --telemetry 'rec.csv': writing it would destroy what the "
     "run reads",
     GOOD_CSV},
    {"bind_empty", "--view --bind '' --frames 3",
     "--bind: '' is not an IPv4 or IPv6 address in numeric form"},
    {"bind_name", "--view --bind localhost --frames 3",
     "--bind: 'localhost' is not an IPv4 or IPv6 address in numeric form"},
    {"bind_malformed", "--view --bind 127.0.0.1.1 --frames 3",
     "--bind: '127.0.0.1.1' is not an IPv4 or IPv6 address"},
    /* 192.0.2.1 (a documentation address) is no address of this machine:
     * the warning comes, then the refusal, and nothing listens beyond
     * loopback. */
    {"bind_beyond_loopback_warned", "--view --bind 192.0.2.1 --port 0 --frames 3",
     "warning: --bind 192.0.2.1 is beyond this machine's loopback: anyone who can reach"},
    {"bind_not_of_this_machine", "--view --bind 192.0.2.1 --port 0 --frames 3",
     "--view: 192.0.2.1 is not an address of this machine"},
    {"bind_ipv4_mapped", "--view --bind ::ffff:127.0.0.1 --port 0 --frames 3",
     "--view: ::ffff:127.0.0.1 is an IPv4 address written as IPv6 (IPv4-mapped); the viewer's "
     "IPv6 socket takes IPv6 only: give it as 127.0.0.1"},
    {"saved_telemetry_is_the_input", "--telemetry rec.csv --save-telemetry rec.csv",
     "--save-telemetry 'rec.csv' is the input --telemetry 'rec.csv'", GOOD_CSV},
    {"plot_is_the_input_by_link", "--telemetry rec.csv --plot link.svg",
     "--plot 'link.svg' is the input --telemetry 'rec.csv'", GOOD_CSV, "ln -s rec.csv link.svg"},
    /* One sign at most, in every real number. */
    {"rate_two_signs", "--rate +-5 --frames 3", "--rate: '+-5' is not a number: a rate from"},
    {"duration_two_signs", "--duration +-1", "--duration: '+-1' is not a number"},
    {"duration_two_signs_zero", "--duration +-0", "--duration: '+-0' is not a number"},
    {"live_lead_two_signs", "--telemetry - --live-lead +-3", "--live-lead: '+-3' is not a number"},
    {"sample_rate_two_signs", "--sample-rate +-1 --frames 3",
     "--sample-rate: '+-1' is not a number"},
    /* The viewer's numbers are read as strictly as the others: decimal,
     * in their documented ranges, with the runner's own messages. */
    {"port_beyond_range", "--view --port 65536 --frames 3",
     "--port: '65536' is out of range: a whole number in decimal digits from 0 to 65535"},
    {"port_hexadecimal", "--view --port 0x2001 --frames 3", "--port: '0x2001' is not a number"},
    {"port_negative", "--view --port -1 --frames 3", "--port: '-1' is not a number"},
    {"port_signed", "--view --port +80 --frames 3", "--port: '+80' is not a number"},
    {"port_beyond_64_bits", "--view --port 99999999999999999999 --frames 3",
     "--port: '99999999999999999999' is out of range"},
    {"speed_hexadecimal", "--view --speed 0x10 --frames 3",
     "--speed: '0x10' is not a number: the speed is a number of host seconds per wall-clock "
     "second, from 0 (as fast as the machine allows) up to 1e6"},
    {"speed_negative", "--view --speed -1 --frames 3", "--speed: '-1' is out of range"},
    {"speed_above_the_most", "--view --speed 1000001 --frames 3",
     "--speed: '1000001' is out of range"},
    {"speed_infinite", "--view --speed inf --frames 3", "--speed: 'inf' is not a number"},
    {"speed_two_signs", "--view --speed +-1 --frames 3", "--speed: '+-1' is not a number"},
    {"pause_at_negative", "--view --pause-at -0.5 --frames 3",
     "--pause-at: '-0.5' is out of range: a host time in seconds, 0 or more"},
    {"pause_at_hexadecimal", "--view --pause-at 0x1p3 --frames 3",
     "--pause-at: '0x1p3' is not a number"},
    {"pause_at_not_a_number", "--view --pause-at nan --frames 3",
     "--pause-at: 'nan' is not a number"},
    {"dut1_at_the_bound", "--dut1 0.9 --frames 3",
     "--dut1: '0.9' is out of range: UT1 - UTC in seconds, between -0.9 and 0.9"},
    {"dut1_at_the_lower_bound", "--dut1 -0.9 --frames 3", "--dut1: '-0.9' is out of range"},
    {"dut1_hexadecimal", "--dut1 0x0.1p0 --frames 3", "--dut1: '0x0.1p0' is not a number"},
    {"dut1_word", "--dut1 nan --frames 3", "--dut1: 'nan' is not a number"},
    /* An option given twice, in the runner's words. */
    {"frames_twice", "--frames 1 --frames 2", "--frames is given twice: give it once"},
    {"out_twice", "--out a.csv --out b.csv --frames 3", "--out is given twice: give it once"},
    {"rate_three_times", "--rate 1 --rate 2 --rate 3 --frames 3",
     "--rate is given 3 times: give it once"},
    /* Any output that is a FIFO nobody reads is refused at once. */
    {"out_fifo_without_reader", "--out fifo --frames 3",
     "fifo: cannot create the file: it is a FIFO that no process reads", "", "mkfifo fifo"},
    {"saved_telemetry_fifo_without_reader", "--save-telemetry fifo --frames 3",
     "fifo: cannot create the file: it is a FIFO that no process reads", "", "mkfifo fifo"},
};

// Empty because the base class supplies GetParam(). The type exists to give the suite its own
// name, to which the table of refused runs is bound below.
class RunnerUsageError : public ::testing::TestWithParam<ErrorCase>
{
};

// Builds the case's files, runs the program once and then checks both sides of a refusal: what it
// says (status, message, pointer to --help) and what it leaves alone (the input, an existing
// output, the output directory). The checks after the run are EXPECT, so one failure does not hide
// the others.
TEST_P(RunnerUsageError, RefusedWithMessageStatus2AndNoOutput)
{
    const ErrorCase &c = GetParam();
    const std::string dir = test_directory();
    // The recording is written before the setup command runs, since a setup may link to it:
    // plot_is_the_input_by_link makes link.svg point at rec.csv.
    if (c.telemetry[0] != '\0')
        write_file(dir + "/rec.csv", c.telemetry);
    // ASSERT, not EXPECT: without its FIFO, directory or link the run could be refused for another
    // reason, or not at all, and the checks below would then mislead.
    if (c.setup[0] != '\0') {
        // The cd happens in the child shell that std::system starts, so the working directory of
        // the test process does not change. The && keeps the setup from running elsewhere if the
        // cd fails, and the quotes let the path hold spaces.
        ASSERT_EQ(std::system(("cd '" + dir + "' && " + c.setup).c_str()), 0) << c.setup;
    }
    // Adding --out-dir to each case lets the last check see whether a refused run left a directory
    // behind. The case log_is_out_dir_frames also depends on it: its --log out/frames.csv clashes
    // with the frames.csv that --out-dir out would write.
    const auto r = run_tavri(dir, std::string(c.arguments) + " --out-dir out");
    // Status 2 stands for bad arguments or bad input; a plug-in module that does not load or
    // refuses to run gives 1, as the RunnerPlugin tests expect.
    EXPECT_EQ(r.status, 2) << r.err;
    // Matters most where an output names the input, directly or through a link: opening it for
    // writing before the comparison would truncate the recording, and the refusal would come too
    // late.
    if (c.telemetry[0] != '\0') {
        EXPECT_EQ(runner_test::read_file(dir + "/rec.csv"), c.telemetry) << "the input is intact";
    }
    // Where the setup made x.csv with "echo old", the content must still be "old" and the newline
    // that echo adds. Cases that merely name x.csv as an output have no such file beforehand, so
    // if the runner created one its content would differ and this check would fail as well.
    if (std::filesystem::exists(dir + "/x.csv")) {
        EXPECT_EQ(runner_test::read_file(dir + "/x.csv"), "old\n") << "an existing output intact";
    }
    // The whole of stderr is searched, so a warning before the refusal does no harm;
    // bind_beyond_loopback_warned looks for just such a warning.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "stderr: " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << "points the way to --help";
    // Results go to stdout and complaints to stderr, so a refused run must leave stdout empty,
    // even when --view was asked for.
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Tests the directory itself and not its contents: one that was created and left empty fails
    // too.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << "--out-dir made nothing that stays";
}

// The lambda names each test after its row, which gives
// Cases/RunnerUsageError.RefusedWithMessageStatus2AndNoOutput/rate_zero where GoogleTest would
// otherwise use an index. A single case can then be picked with a filter, and adding a row does
// not rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, RunnerUsageError, ::testing::ValuesIn(ERRORS),
                         [](const auto &info) { return std::string(info.param.name); });

// The counterpart of ErrorCase for runs that must succeed. It needs no files or setup, so it holds
// just the command line and a piece of the expected output.
struct AcceptedCase {
    const char *name;
    const char *arguments;
    // Where the runner prints the number back, this shows the value it understood: "+0.25" must
    // come out as 0.25, and 0010 as 10, where an octal reading would give 8. A duration of +0
    // still runs one frame, the one at host time 0. For the viewer's speeds the text shows just
    // that the viewer started.
    const char *said; /* part of stdout */
};

/* Cases print as their names in test listings. */
void PrintTo(const AcceptedCase &c, std::ostream *os)
{
    *os << c.name;
}

/* Numbers at the edges of what each option takes are read as the docs
 * say, with the value they have in decimal. */
const AcceptedCase ACCEPTED[] = {
    /* The smallest speed above 0 lies within "from 0 ... up to 1e6". */
    {"speed_subnormal", "--view --port 0 --speed 4.9e-324 --frames 1", "viewer at http://"},
    {"speed_signed", "--view --port 0 --speed +2 --frames 1", "viewer at http://"},
    {"speed_most", "--view --port 0 --speed 1e6 --frames 1", "viewer at http://"},
    {"dut1_inside", "--dut1 -0.5 --duration 2 --accuracy a.csv", "UT1 - UTC -0.5 s"},
    {"dut1_signed", "--dut1 +0.25 --duration 2 --accuracy a.csv", "UT1 - UTC 0.25 s"},
    {"duration_signed_zero", "--duration +0", "frames     1 of 1 "},
    {"rate_leading_zeros", "--rate 0010 --frames 3", "10 frames per second of host time"},
};

// A suite of its own, so that the accepted rows get a test body that expects success; the two
// tables share no checks.
class RunnerAcceptedNumber : public ::testing::TestWithParam<AcceptedCase>
{
};

// Shows that the strict reading of numbers does not go too far: a leading plus sign, leading zeros
// and values at the edge of a range must still be taken.
TEST_P(RunnerAcceptedNumber, IsReadInDecimal)
{
    const AcceptedCase &c = GetParam();
    // The fixed epoch lies well inside the plug-in's calendar, so the runs do not depend on a
    // default start time. What the plug-in writes to stderr is discarded, as it has no part in the
    // check.
    const auto r =
        run_tavri(test_directory(), std::string(c.arguments) + " --epoch 2019-12-09T18:00:00Z"
                                                               " --plugin-stderr /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    // The full stdout is printed on failure, since a number that was misread shows up there as a
    // different value and not as a missing line.
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
}

// The prefix Cases can be used again because the suite name after it differs.
INSTANTIATE_TEST_SUITE_P(Cases, RunnerAcceptedNumber, ::testing::ValuesIn(ACCEPTED),
                         [](const auto &info) { return std::string(info.param.name); });

/* A port with leading zeros is decimal, not octal: "0" and a free port's
 * digits listen on that port. */
TEST(RunnerUsage, PortWithLeadingZerosIsDecimal)
{
    // This socket serves to find a free port. The kernel chooses one, the test notes its number
    // and closes the socket, and the runner is then told to listen on that same number.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    // The braces set the structure to zero, and port 0 in a bind asks the kernel to choose a free
    // port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the size of the buffer and writes back the length of the address,
    // so it must be a variable that holds the size beforehand.
    socklen_t size = sizeof a;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    // bind does not write the chosen port back, so the address still says 0 until this call fills
    // it in.
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr *>(&a), &size), 0);
    // The port is held in network byte order; without the conversion a little-endian machine would
    // see 8080 (0x1F90) as 36895 (0x901F).
    const int port = ntohs(a.sin_port);
    ::close(probe);
    // The two zeros make the number look octal. Given 0040000, a reader that honours the prefix
    // would take 16384, and with a digit 8 or 9 it would stop early or refuse. The probe is closed
    // by now, as the runner could not bind the port while it was held.
    const auto r = run_tavri(test_directory(), "--view --port 00" + std::to_string(port) +
                                                   " --frames 1 --plugin-stderr /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    // The colon before the number and the slash after it make this an exact match: a port that
    // merely contains the same digits would not pass.
    EXPECT_NE(r.out.find("viewer at http://127.0.0.1:" + std::to_string(port) + "/"),
              std::string::npos)
        << r.out;
}

/* A port another program listens on, with SO_REUSEPORT set as a second
 * server that sets it too would need to share the port: the run must not
 * take it and must say why (status 2). */
TEST(RunnerUsage, ViewOnAPortInUseIsRefused)
{
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(held, 0);
    // Both options take a pointer to an int, hence the named constant. They are set before the
    // bind, because that is when the kernel decides whether an address may be shared.
    const int one = 1;
    ::setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(held, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    // The port is again 0, so the kernel picks one that is free and the test does not depend on a
    // fixed number being unused on the machine.
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    // The socket has to listen and not just be bound, as the case is about a port that another
    // server is serving. Nothing connects to it, so the small backlog does not matter.
    ASSERT_EQ(::listen(held, 4), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr *>(&a), &size), 0);
    const int port = ntohs(a.sin_port);
    const std::string dir = test_directory();
    // The holding socket stays open for the whole run and is closed after the runner has exited;
    // closed any earlier, the port would be free and the run would succeed.
    const auto r =
        run_tavri(dir, "--view --port " + std::to_string(port) + " --frames 3 --out-dir out");
    ::close(held);
    EXPECT_EQ(r.status, 2) << r.err;
    // The message must give the port number, so that the user can tell which of several servers is
    // in the way.
    EXPECT_NE(r.err.find("port " + std::to_string(port) + " is in use"), std::string::npos)
        << r.err;
    // The viewer's address must not be announced before the port is really held, or a user would
    // open a page that belongs to the other program.
    EXPECT_EQ(r.out.find("viewer at"), std::string::npos) << r.out;
}

// A name already taken by a regular file cannot become a directory. This is bad input and so
// status 2, like the table's cases, but it has its own test because those pass an --out-dir of
// their own.
TEST(RunnerUsage, OutDirThatIsAFileIsRefused)
{
    const std::string dir = test_directory();
    write_file(dir + "/plain", "x");
    const auto r = run_tavri(dir, "--frames 2 --out-dir plain");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--out-dir: cannot create the directory 'plain'"), std::string::npos)
        << r.err;
}

// The command line itself is valid here and the failure comes from loading the module, hence
// status 1 and not 2.
TEST(RunnerPlugin, ModuleThatCannotBeLoadedGivesStatus1)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--frames 2 --plugin ./missing.so --out f.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load plug-in module './missing.so'"), std::string::npos) << r.err;
    // The output named by --out must not be left behind, even empty, when no frame could be run.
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

// Here the module does load and its entry point is called; the option -refuse makes the probe
// module return 0 from it. The message must name that call and its result, which tells this
// failure apart from a module that cannot be loaded.
TEST(RunnerPlugin, ModuleThatRefusesGivesStatus1WithReason)
{
    const std::string dir = test_directory();
    // The value is joined with = because it begins with a dash: as a separate word, -refuse could
    // be taken for an option of the runner itself.
    const auto r = run_tavri(dir, std::string("--frames 2 --plugin ") + CLOCK_PROBE_MODULE +
                                      " --plugin-option=-refuse --out f.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("refused to run (TVF_InitializePluginCB returned 0)"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/f.csv"));
}

// Looks for fragments and not the whole text, so the help can be laid out or extended freely. A
// change to an option's placeholder, a default file name, a limit or an exit status listed here
// must be made in this list too. The signal statuses are 128 plus the signal's number: 1 for
// SIGHUP, 2 for SIGINT and 15 for SIGTERM.
TEST(RunnerUsage, HelpNamesOptionsAndFiles)
{
    const auto r = run_tavri(test_directory(), "--help");
    EXPECT_EQ(r.status, 0);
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
                             "Exit status",
                             "3    an output could not be written completely",
                             "129  stopped by SIGHUP, 130 by SIGINT (Ctrl-C), 143 by SIGTERM",
                             "2100-02-28T23:59:59.999Z",
                             "from 0.001 to 100000"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    // Help that was asked for is a result and belongs on stdout; with nothing on stderr it can be
    // piped to a pager whole.
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(RunnerUsage, VersionIsPrinted)
{
    const auto r = run_tavri(test_directory(), "--version");
    EXPECT_EQ(r.status, 0);
    /* The version of project(... VERSION ...), the only place it is written. */
    EXPECT_EQ(r.out, "tavri-run " PROJECT_VERSION_TEXT "\n");
}

} // namespace
