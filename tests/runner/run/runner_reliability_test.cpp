/*
 * runner_reliability_test.cpp - what tavri-run promises under stopping
 * signals, full disks, outputs whose close fails, special files as
 * outputs, closed standard streams, long names and the longest line of a
 * recording: files complete, every failure named, the exit status telling
 * which.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "runner_test_util.h"

namespace
{

using runner_test::finish_tavri;
using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::start_tavri;
using runner_test::test_directory;
using runner_test::wait_for;

const std::string PROBE = std::string("--plugin ") + CLOCK_PROBE_MODULE + " --plugin-option=-say";
constexpr int FRAME_CSV_CELLS = 22;

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/* A frames CSV that ends with a complete row: every line has all cells
 * and the text ends with a newline.  Returns the number of rows. */
std::size_t complete_frames(const std::string &path)
{
    const std::string text = read_file(path);
    EXPECT_FALSE(text.empty()) << path;
    EXPECT_EQ(text.back(), '\n') << path << " ends mid-row";
    const auto lines = lines_of(text);
    for (const std::string &line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), ',') + 1, FRAME_CSV_CELLS) << line;
    return lines.empty() ? 0 : lines.size() - 1;
}

void expect_complete_log(const std::string &path)
{
    const std::string text = read_file(path);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << path;
    for (const std::string &line : lines_of(text))
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}

void expect_complete_picture(const std::string &path)
{
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << path;
    const std::string svg = read_file(path);
    EXPECT_NE(svg.rfind("</svg>\n"), std::string::npos) << path;
}

struct SignalCase {
    const char *name;
    int signal;
    int status;            /* 128 + the signal */
    const char *said;      /* the summary's "stopped by ..." */
    const char *arguments; /* with PROBE and --out-dir st */
    const char *planned;   /* frames planned, as the summary prints them */
    std::size_t rows = 0;  /* frames run, when known (0: fewer than planned) */
};

/* Cases print as their names in test listings. */
void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.name;
}

const SignalCase SIGNALS[] = {
    /* A run as fast as the machine allows. */
    {"interrupt", SIGINT, 130, "stopped by SIGINT (Ctrl-C)", "--frames 100000000", "100000000"},
    {"terminate", SIGTERM, 143, "stopped by SIGTERM", "--frames 100000000", "100000000"},
    {"hang_up", SIGHUP, 129, "stopped by SIGHUP", "--frames 100000000", "100000000"},
    /* A realtime wait of 20 s for frame 1: the signal ends the wait. */
    {"interrupt_realtime_wait", SIGINT, 130, "stopped by SIGINT (Ctrl-C)",
     "--realtime --rate 0.05 --frames 3", "3", 1},
    {"terminate_realtime_wait", SIGTERM, 143, "stopped by SIGTERM",
     "--realtime --rate 0.05 --frames 3", "3", 1},
    /* A million simulated samples between two frames: the signal ends
     * their generation. */
    {"terminate_sample_generation", SIGTERM, 143, "stopped by SIGTERM",
     "--rate 0.001 --sample-rate 1000 --frames 1000", "1000"},
};

class RunnerStopSignal : public ::testing::TestWithParam<SignalCase>
{
};

/* The signal is sent once the first frame has run (the probe's line is in
 * the standard-error file): every file is complete, the summary says
 * why, the exit status is 128 + the signal. */
TEST_P(RunnerStopSignal, EndsTheRunWithCompleteFilesAndItsOwnStatus)
{
    const SignalCase &c = GetParam();
    const std::string dir = test_directory();
    const pid_t pid =
        start_tavri(dir, PROBE + " --epoch 2019-12-09T18:00:00Z --out-dir st " + c.arguments);
    ASSERT_GT(pid, 0);
    const bool running = wait_for(pid, [&] {
        return read_file(dir + "/st/plugin-stderr.txt").find("probe frame 0\n") !=
               std::string::npos;
    });
    ASSERT_TRUE(running) << read_file(dir + "/stderr.txt");
    ASSERT_EQ(kill(pid, c.signal), 0);
    const auto r = finish_tavri(dir, pid);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string(" of ") + c.planned + " "), std::string::npos) << r.out;
    const std::size_t rows = complete_frames(dir + "/st/frames.csv");
    EXPECT_GE(rows, 1u);
    EXPECT_LT(rows, std::stoull(c.planned)) << "stopped early";
    if (c.rows != 0) {
        EXPECT_EQ(rows, c.rows);
    }
    expect_complete_log(dir + "/st/host-log.jsonl");
    expect_complete_picture(dir + "/st/ground-track.svg");
    /* Every frame run said its line, and the summary counted them. */
    const auto said = lines_of(read_file(dir + "/st/plugin-stderr.txt"));
    EXPECT_EQ(said.size(), rows);
    EXPECT_NE(r.out.find("(" + std::to_string(rows) + " lines the plug-in wrote"),
              std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerStopSignal, ::testing::ValuesIn(SIGNALS),
                         [](const auto &info) { return std::string(info.param.name); });

/* Whether the process is blocked writing to its standard output (its
 * system call, as /proc shows it, is write(1, ...)). */
bool writing_to_stdout(pid_t pid)
{
    std::istringstream call(read_file("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    std::string fd;
    return call >> number >> fd && number == SYS_write && fd == "0x1";
}

// The first stopping signal decides: SIGTERM, then SIGINT while the run is
// still ending.  To make "still ending" certain, standard output is a pipe
// already full, so the summary's write blocks once the files are done; the
// SIGINT comes when the run is seen blocked there.
TEST(RunnerStopSignal, SecondSignalWhileEndingChangesNothing)
{
    const std::string dir = test_directory();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    std::size_t filled = 0;
    for (ssize_t n; (n = write(out[1], filler.data(), filler.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(fcntl(out[1], F_SETFL, 0), 0);
    const std::string command = "cd '" + dir + "' && exec '" + TAVRI_RUN_EXECUTABLE + "' " + PROBE +
                                " --epoch 2019-12-09T18:00:00Z --out-dir st --frames 100000000"
                                " 2>stderr.txt </dev/null";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]), close(out[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ASSERT_TRUE(wait_for(pid, [&] {
        return read_file(dir + "/st/plugin-stderr.txt").find("probe frame 0\n") !=
               std::string::npos;
    }));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(wait_for(pid, [&] { return writing_to_stdout(pid); })) << "the run ended early";
    ASSERT_EQ(kill(pid, SIGINT), 0);
    std::string said;
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    const auto r = finish_tavri(dir, pid);
    EXPECT_EQ(r.status, 143) << read_file(dir + "/stderr.txt");
    ASSERT_GT(said.size(), filled);
    const std::string summary = said.substr(filled);
    EXPECT_NE(summary.find("stopped by SIGTERM"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("SIGINT"), std::string::npos) << summary;
    complete_frames(dir + "/st/frames.csv");
    expect_complete_picture(dir + "/st/ground-track.svg");
}

/* Whether a signal sent to the process is still waiting to be taken
 * (its bit in the process's shared pending set, /proc/PID/status). */
bool signal_pending(pid_t pid, int signal)
{
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("ShdPnd:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

/* Whether some thread of the process is blocked in write(2) to the file
 * of the given path. */
bool some_thread_writing(pid_t pid, const std::string &path)
{
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator(process + "/task", error)) {
        std::istringstream call(read_file(task.path().string() + "/syscall"));
        long number = -1;
        std::string fd;
        if (!(call >> number >> fd) || number != SYS_write)
            continue;
        const auto target = std::filesystem::read_symlink(
            process + "/fd/" + std::to_string(std::stol(fd, nullptr, 16)), error);
        if (!error && target == path)
            return true;
    }
    return false;
}

// The first stopping signal decides while the frames still run: the frames
// go to a FIFO that this test reads only after both signals were taken, so
// that the run is held inside its frame loop and its end meanwhile.
TEST(RunnerStopSignal, SecondSignalInTheFrameLoopChangesNothing)
{
    const std::string dir = test_directory();
    ASSERT_EQ(mkfifo((dir + "/frames").c_str(), 0600), 0);
    const int frames = open((dir + "/frames").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(frames, 0);
    const pid_t pid = start_tavri(dir, "--epoch 2019-12-09T18:00:00Z --frames 100000000 "
                                       "--out frames --plugin-stderr p.txt");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for(pid, [&] { return some_thread_writing(pid, dir + "/frames"); }))
        << "the FIFO is full";
    for (const int signal : {SIGTERM, SIGINT}) {
        ASSERT_EQ(kill(pid, signal), 0);
        ASSERT_TRUE(wait_for(pid, [&] { return !signal_pending(pid, signal); }));
    }
    ASSERT_EQ(fcntl(frames, F_SETFL, 0), 0);
    char buffer[65536];
    while (read(frames, buffer, sizeof buffer) != 0) {
    }
    close(frames);
    const auto r = finish_tavri(dir, pid);
    EXPECT_EQ(r.status, 143) << r.err;
    EXPECT_NE(r.out.find("stopped by SIGTERM"), std::string::npos) << r.out;
}

struct FullDiskCase {
    const char *name;
    const char *arguments;
    std::vector<const char *> failures; /* each on stderr */
};

/* Cases print as their names in test listings. */
void PrintTo(const FullDiskCase &c, std::ostream *os)
{
    *os << c.name;
}

const FullDiskCase FULL_DISKS[] = {
    {"frames", "--out /dev/full", {"/dev/full: writing the frame values failed: No space left"}},
    {"host_log", "--log /dev/full", {"/dev/full: writing the host log failed: No space left"}},
    {"picture",
     "--plot /dev/full",
     {"/dev/full: writing the ground-track map failed: No space left"}},
    {"saved_telemetry",
     "--save-telemetry /dev/full",
     {"/dev/full: writing the telemetry failed: No space left"}},
    {"plugin_stderr",
     "--plugin-stderr /dev/full",
     {"/dev/full: writing the plug-in's standard error failed: No space left on device after 0 "
      "bytes; the file is incomplete ("}},
    /* Every failed output is named, not only the last. */
    {"all_at_once",
     "--out /dev/full --log /dev/full --plot /dev/full --save-telemetry /dev/full "
     "--plugin-stderr /dev/full",
     {"writing the frame values failed: No space left on device after 0 bytes; the file is "
      "incomplete",
      "writing the host log failed",
      "writing the ground-track map failed: No space left on device after 0 bytes; the file "
      "is incomplete",
      "writing the telemetry failed", "writing the plug-in's standard error failed"}},
};

class RunnerFullDisk : public ::testing::TestWithParam<FullDiskCase>
{
};

TEST_P(RunnerFullDisk, NamesEveryFailedOutputWithItsReasonAndStatus3)
{
    const FullDiskCase &c = GetParam();
    const std::string dir = test_directory();
    /* The real plug-in: it logs, and writes to standard error while it
     * waits for the first fresh sample. */
    const auto r =
        run_tavri(dir, std::string("--epoch 2019-12-09T18:00:00Z --frames 50 ") + c.arguments +
                           (std::string(c.arguments).find("--plugin-stderr") == std::string::npos
                                ? " --plugin-stderr e.txt"
                                : ""));
    EXPECT_EQ(r.status, 3) << r.err;
    for (const char *failure : c.failures)
        EXPECT_NE(r.err.find(failure), std::string::npos) << failure << "\nstderr: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
              static_cast<std::ptrdiff_t>(c.failures.size()))
        << "one line per failed output: " << r.err;
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a device is never removed";
    EXPECT_NE(r.out.find("frames     50 of 50"), std::string::npos) << "the run itself completed";
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerFullDisk, ::testing::ValuesIn(FULL_DISKS),
                         [](const auto &info) { return std::string(info.param.name); });

struct FailingCloseCase {
    const char *file;    /* the output whose close(2) fails */
    const char *failure; /* on stderr */
};

/* Cases print as their names in test listings. */
void PrintTo(const FailingCloseCase &c, std::ostream *os)
{
    *os << c.file;
}

const FailingCloseCase FAILING_CLOSES[] = {
    {"frames.csv", "out/frames.csv: writing the frame values failed: Input/output error after "},
    {"host-log.jsonl",
     "out/host-log.jsonl: writing the host log failed: Input/output error after "},
    {"ground-track.svg",
     "out/ground-track.svg: writing the ground-track map failed: Input/output error after "},
    {"plugin-stderr.txt", "out/plugin-stderr.txt: writing the plug-in's standard error failed: "
                          "Input/output error after "},
    {"accuracy.csv",
     "out/accuracy.csv: writing the accuracy report failed: Input/output error after "},
    {"accuracy.svg",
     "out/accuracy.svg: writing the accuracy plot failed: Input/output error after "},
    {"telemetry.csv", "out/telemetry.csv: writing the telemetry failed: Input/output error after "},
};

class RunnerFailingClose : public ::testing::TestWithParam<FailingCloseCase>
{
};

/* The environment that makes close(2) of the named file fail in tavri-run
 * (the sanitizers' runtime then no longer comes first: let it be). */
std::string failing_close_of(const std::string &file)
{
    const char *asan = std::getenv("ASAN_OPTIONS");
    return std::string("LD_PRELOAD='") + FAILING_CLOSE_LIBRARY + "' TAVRI_TEST_FAILING_CLOSE='/" +
           file + "' ASAN_OPTIONS='" + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0'";
}

/* A file system may report an error only when a file is closed: that is a
 * failed output as much as a failed write, named with its reason, and the
 * run ends with status 3. */
TEST_P(RunnerFailingClose, IsReportedWithStatus3)
{
    const FailingCloseCase &c = GetParam();
    const std::string dir = test_directory();
    const auto r = runner_test::run_tavri_with_environment(
        dir, failing_close_of(c.file),
        "--epoch 2019-12-09T18:00:00Z --frames 50 --quiet --out-dir out"
        " --save-telemetry out/telemetry.csv");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err.rfind(std::string("tavri-run: ") + c.failure, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one failed output: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(Outputs, RunnerFailingClose, ::testing::ValuesIn(FAILING_CLOSES),
                         [](const auto &info) {
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The picture's file is made and closed before the run, to see that it can
// be: a failing close there refuses the run (status 2) with its reason.
TEST(RunnerFailingClose, OfThePictureBeforeTheRunRefusesIt)
{
    const std::string dir = test_directory();
    const auto r = runner_test::run_tavri_with_environment(
        dir, failing_close_of("ground-track.svg") + " TAVRI_TEST_FAILING_CLOSE_EMPTY=1",
        "--epoch 2019-12-09T18:00:00Z --frames 50 --quiet --out-dir out");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("tavri-run: out/ground-track.svg: cannot create the file: Input/output "
                          "error\n",
                          0),
              0u)
        << r.err;
}

/* A recording whose second line (the first row) has exactly `bytes`
 * bytes, then a row at 0.01 s. */
std::string recording_with_line_of(std::size_t bytes)
{
    return "time,CDT_PS_PDInertPosX\n0,1." + std::string(bytes - 4, '0') + "\n0.01,2\n";
}

// The longest line is 65536 bytes: one that long is a row in a replayed
// file and on live input; one byte more refuses the file (status 2) and is
// skipped on live input, each time with the line's number.
TEST(RunnerRecordingLimit, LineOf65536BytesTakenOneMoreRefused)
{
    const std::string dir = test_directory();
    const std::string common =
        " --epoch 2019-12-09T18:00:00Z --rate 100 --duration 0.02 --out f.csv"
        " --plugin-stderr p.txt";
    for (const std::size_t bytes : {65536u, 65537u}) {
        runner_test::write_file(dir + "/long.csv", recording_with_line_of(bytes));
        const auto replay = run_tavri(dir, "--telemetry long.csv --quiet" + common);
        const auto live = run_tavri(dir, "--telemetry -" + common, "<long.csv");
        if (bytes == 65536) {
            EXPECT_EQ(replay.status, 0) << replay.err;
            EXPECT_EQ(replay.err, "");
            EXPECT_EQ(live.status, 0) << live.err;
            EXPECT_EQ(live.err, "");
            EXPECT_NE(live.out.find("samples    2 became current"), std::string::npos) << live.out;
        } else {
            EXPECT_EQ(replay.status, 2);
            EXPECT_EQ(replay.err.rfind("tavri-run: long.csv: line 2: the line is longer than "
                                       "65536 bytes\n",
                                       0),
                      0u)
                << replay.err;
            EXPECT_EQ(live.status, 0) << live.err;
            EXPECT_EQ(live.err, "tavri-run: standard input: line 2: the line is longer than "
                                "65536 bytes; the line is skipped\n");
            EXPECT_NE(live.out.find("samples    1 became current"), std::string::npos) << live.out;
            EXPECT_NE(live.out.find("1 malformed lines skipped"), std::string::npos) << live.out;
        }
    }
}

/* The plug-in's standard error to files that are never at an end: the
 * lines are counted as they pass, so nothing hangs. */
TEST(RunnerPluginStderr, DevicesFifoAndPipeTakeTheLinesWithoutHanging)
{
    const std::string dir = test_directory();
    for (const char *device : {"/dev/null", "/dev/zero"}) {
        const auto r = run_tavri(dir, PROBE + " --frames 40 --plugin-stderr " + device);
        EXPECT_EQ(r.status, 0) << device << ": " << r.err;
        EXPECT_NE(r.out.find("(40 lines the plug-in wrote to standard error)"), std::string::npos)
            << device << ": " << r.out;
    }

    /* A FIFO with a reader (this test) gets every line. */
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const int reader = open((dir + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t pid = start_tavri(dir, PROBE + " --frames 40 --plugin-stderr fifo");
    /* The 40 lines fit the FIFO's buffer: the run ends before they are read. */
    EXPECT_FALSE(wait_for(pid, [] { return false; }));
    std::string through_fifo;
    char chunk[4096];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;)
        through_fifo.append(chunk, static_cast<std::size_t>(n));
    close(reader);
    const auto fifo = finish_tavri(dir, pid);
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(lines_of(through_fifo).size(), 40u);
    EXPECT_NE(through_fifo.find("probe frame 39\n"), std::string::npos);

    /* /dev/stdout into a pipe: the lines and then the summary. */
    const std::string piped = dir + "/piped.txt";
    const std::string command = "cd '" + dir + "' && '" + TAVRI_RUN_EXECUTABLE + "' " + PROBE +
                                " --frames 40 --plugin-stderr /dev/stdout </dev/null | cat >'" +
                                piped + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string text = read_file(piped);
    EXPECT_NE(text.find("probe frame 39\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(40 lines the plug-in wrote to standard error)"), std::string::npos)
        << text;
}

/* Started with standard streams closed, the runner's files still get only
 * their own contents. */
TEST(RunnerStandardStreams, ClosedStreamsDoNotCaptureOutputFiles)
{
    const std::string dir = test_directory();
    const auto csv = run_tavri(dir, PROBE + " --frames 30 --out c.csv", "2>&-");
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(read_file(dir + "/c.csv").rfind("frame,time,EARTH.P", 0), 0u) << "header first";
    EXPECT_EQ(complete_frames(dir + "/c.csv"), 30u);

    const auto all = run_tavri(dir, PROBE + " --frames 30 --out-dir od", "<&- >&- 2>&-");
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(complete_frames(dir + "/od/frames.csv"), 30u);
    const auto said = lines_of(read_file(dir + "/od/plugin-stderr.txt"));
    ASSERT_EQ(said.size(), 30u);
    for (std::size_t k = 0; k < said.size(); ++k)
        EXPECT_EQ(said[k], "probe frame " + std::to_string(k));
    expect_complete_picture(dir + "/od/ground-track.svg");
}

/* File names longer than any fixed line buffer appear whole in the
 * summary, each line with its newline. */
TEST(RunnerSummary, LongFileNamesAreNeverCut)
{
    const std::string dir = test_directory();
    std::string deep = "d";
    for (int i = 0; i < 8; ++i)
        deep += "/" + std::string(200, static_cast<char>('a' + i));
    std::filesystem::create_directories(dir + "/" + deep);
    const std::string out = deep + "/frames.csv", err = deep + "/stderr.txt";
    const auto r = run_tavri(dir, PROBE + " --frames 5 --out " + out + " --plugin-stderr " + err);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(out.size(), 1600u);
    EXPECT_NE(r.out.find("\n  frames     " + out + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  stderr     " + err +
                         " (5 lines the plug-in wrote to standard "
                         "error)\n"),
              std::string::npos)
        << r.out;
}

/* The last millisecond the plug-in's calendar holds is a valid reading
 * (one more is refused: see the command-line table). */
TEST(RunnerCalendar, RunEndingOnTheCalendarsLastMillisecondRuns)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, std::string("--plugin ") + CLOCK_PROBE_MODULE +
                                      " --epoch 2100-02-28T23:59:59Z --rate 1000 --duration 0.999"
                                      " --quiet --out f.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = lines_of(read_file(dir + "/f.csv"));
    ASSERT_EQ(rows.size(), 1001u);
    /* The probe's reading of the last frame: 4107542399 s and 999 ms. */
    EXPECT_EQ(rows.back().rfind("999,0.999,4107542399,999000000,", 0), 0u) << rows.back();
}

/* Integer options are decimal: leading zeros do not make octal. */
TEST(RunnerFrames, LeadingZerosAreDecimal)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, PROBE + " --frames 010 --quiet --out f.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(complete_frames(dir + "/f.csv"), 10u);
}

} // namespace
