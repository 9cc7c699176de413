/*
 * runner_limits_test.cpp - tavri-run at the edges of what the system
 * gives it: an output that is a FIFO nobody reads, a helper thread the
 * system refuses, standard output a pipe nobody reads, too few file
 * descriptors, a limit on the size of files, a stopping signal after the
 * frames; and the summary's count of every frame.  Each ends with a
 * documented status, says why, and leaves nothing behind when refused.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runner_test_util.h"

namespace
{

using runner_test::finish_tavri;
using runner_test::read_file;
using runner_test::RunResult;
using runner_test::start_tavri;
using runner_test::test_directory;
using runner_test::wait_for;

namespace fs = std::filesystem;

const std::string EPOCH = "--epoch 2019-12-09T18:00:00Z ";

/* How long a refusal "at once" may take at most, on a loaded machine
 * under the sanitizers; a run held in open(2) never ends. */
constexpr auto REFUSAL_DEADLINE = std::chrono::seconds(60);

/* Runs tavri-run in dir with the arguments; a run still going at the
 * deadline is killed and reported. */
RunResult run_with_deadline(const std::string &dir, const std::string &arguments)
{
    const pid_t pid = start_tavri(dir, arguments);
    const auto deadline = std::chrono::steady_clock::now() + REFUSAL_DEADLINE;
    const bool hung = wait_for(pid, [&] { return std::chrono::steady_clock::now() > deadline; });
    if (hung) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << "tavri-run " << arguments << ": still running after the deadline";
    }
    return finish_tavri(dir, pid);
}

/* The shell command that runs tavri-run in dir as runner_test does, with
 * the environment variables (NAME=VALUE words) added; standard input from
 * input. */
std::string command_in(const std::string &dir, const std::string &environment,
                       const std::string &arguments, const std::string &input = "/dev/null")
{
    return "cd '" + dir + "' && exec env " + environment + " '" + TAVRI_RUN_EXECUTABLE + "' " +
           arguments + " >stdout.txt 2>stderr.txt <'" + input + "'";
}

RunResult run_command(const std::string &dir, const std::string &command)
{
    return runner_test::result_in(dir, std::system(command.c_str()));
}

/* Runs tavri-run in dir with the soft limit of resource (setrlimit) at
 * limit, and every signal's default action (SIGXFSZ's ends a process).
 * The child keeps only the standard descriptors (to the run's files), so
 * that under a limit on descriptors each number below it is free for the
 * runner, as in a shell of its own. */
RunResult run_limited(const std::string &dir, int resource, rlim_t limit,
                      const std::string &arguments)
{
    const std::string command = "exec '" + std::string(TAVRI_RUN_EXECUTABLE) + "' " + arguments;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        close_range(3, ~0u, 0);
        signal(SIGXFSZ, SIG_DFL);
        rlimit r;
        if (getrlimit(resource, &r) != 0)
            _exit(126);
        r.rlim_cur = limit;
        if (setrlimit(resource, &r) != 0)
            _exit(126);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return finish_tavri(dir, pid);
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/* Every entry of a directory tree, for "nothing left behind". */
std::set<std::string> entries(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

/* What the test's own runs leave in their directory. */
const std::set<std::string> RUN_FILES = {"stdout.txt", "stderr.txt"};

// ---------------------------------------------------------------------
// An output that is a FIFO no process reads is refused at once, as the
// plug-in's standard error is, and the outputs made before it go again.

struct FifoCase {
    const char *option;
};

void PrintTo(const FifoCase &c, std::ostream *os)
{
    *os << c.option;
}

const FifoCase FIFO_OUTPUTS[] = {
    {"--out"},      {"--log"},           {"--plot"},          {"--save-telemetry"},
    {"--accuracy"}, {"--accuracy-plot"}, {"--plugin-stderr"},
};

class RunnerFifoOutput : public ::testing::TestWithParam<FifoCase>
{
};

TEST_P(RunnerFifoOutput, WithoutAReaderIsRefusedAtOnce)
{
    const FifoCase &c = GetParam();
    const std::string dir = test_directory();
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    /* --out-dir makes the other outputs (some before the FIFO, some not
     * at all); the one the case names is the FIFO. */
    const auto r = run_with_deadline(dir, EPOCH + "--frames 5 --out-dir od " + c.option + " fifo");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "tavri-run: fifo: cannot create the file: it is a FIFO that no process reads");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"fifo", "stdout.txt", "stderr.txt"}))
        << "the FIFO stays; the outputs made before it and --out-dir go";
}

INSTANTIATE_TEST_SUITE_P(Outputs, RunnerFifoOutput, ::testing::ValuesIn(FIFO_OUTPUTS),
                         [](const auto &info) {
                             std::string name = info.param.option + 2;
                             for (char &ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// ---------------------------------------------------------------------
// A helper thread the system refuses: named, status 2, nothing left.

struct ThreadCase {
    const char *name;
    const char *arguments;
    int failing_call; /* which pthread_create of the process fails */
    const char *message;
    bool live = false; /* standard input is a recording */
};

void PrintTo(const ThreadCase &c, std::ostream *os)
{
    *os << c.name;
}

const char *const REFUSED = "Resource temporarily unavailable";

/* The threads of a run start in this order: the live feed's (when live),
 * the viewer's (the HTTP library's own first, then the beat, then the
 * pump), then, as the run begins, the frames file's writer and the
 * standard-error copier. */
const ThreadCase THREADS[] = {
    {"frames_writer", "--out-dir od", 1,
     "tavri-run: od/frames.csv: cannot start the thread that writes the file: "},
    {"stderr_copier", "--log l.jsonl --plugin-stderr e.txt", 1,
     "tavri-run: e.txt: cannot start the thread that copies standard error to the file: "},
    {"stderr_copier_after_the_frames_writer", "--out-dir od", 2,
     "tavri-run: od/plugin-stderr.txt: cannot start the thread that copies standard error to "
     "the file: "},
    {"live_feed", "--telemetry - --out-dir od", 1,
     "tavri-run: standard input: cannot start the thread that reads the live telemetry: ", true},
    {"viewer_beat", "--view --port 0 --out-dir od", 2,
     "tavri-run: --view: cannot start the thread that wakes the viewer's quiet streams: "},
    {"viewer_pump", "--view --port 0 --out-dir od", 3,
     "tavri-run: --view: cannot start the thread that sends the frames to the viewer: "},
};

class RunnerThreadRefused : public ::testing::TestWithParam<ThreadCase>
{
};

/* The environment that makes the given pthread_create call fail (the
 * sanitizers' runtime then no longer comes first: let it be). */
std::string failing_thread(int call)
{
    const char *asan = std::getenv("ASAN_OPTIONS");
    return std::string("LD_PRELOAD='") + FAILING_THREAD_LIBRARY +
           "' TAVRI_TEST_FAILING_THREAD=" + std::to_string(call) + " ASAN_OPTIONS='" +
           (asan != nullptr ? asan : "") + ":verify_asan_link_order=0'";
}

TEST_P(RunnerThreadRefused, IsNamedWithStatus2AndNothingLeft)
{
    const ThreadCase &c = GetParam();
    const std::string dir = test_directory();
    std::string input = "/dev/null";
    if (c.live) {
        runner_test::write_file(dir + "/rec.csv", "time,CDT_PS_PDInertPosX\n0,1\n1,2\n");
        input = dir + "/rec.csv";
    }
    const auto r = run_command(dir, command_in(dir, failing_thread(c.failing_call),
                                               EPOCH + "--frames 5 " + c.arguments, input));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind(std::string(c.message) + REFUSED + "\n", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    std::set<std::string> expected = RUN_FILES;
    if (c.live)
        expected.insert("rec.csv");
    EXPECT_EQ(entries(dir), expected) << "nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(Threads, RunnerThreadRefused, ::testing::ValuesIn(THREADS),
                         [](const auto &info) { return std::string(info.param.name); });

/* The real limit: a stack size the address space cannot hold for the
 * frames file's writer. */
TEST(RunnerThreadRefused, ByAHugeStackLimit)
{
    const std::string dir = test_directory();
    rlimit stack;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    constexpr rlim_t HUGE = rlim_t(1) << 50; /* bytes, a petabyte */
    if (stack.rlim_max != RLIM_INFINITY && stack.rlim_max < HUGE)
        GTEST_SKIP() << "the hard stack limit is below a petabyte";
    const auto r = run_limited(dir, RLIMIT_STACK, HUGE,
                               EPOCH + "--frames 5 --out f.csv --plugin-stderr e.txt");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("f.csv: cannot start the thread that writes the file: "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(entries(dir), RUN_FILES) << "nothing left behind";
}

// ---------------------------------------------------------------------
// Standard output a pipe nobody reads: every write to it fails as an
// output's (EPIPE), the summary's too, and the status is 3.

struct ClosedPipeCase {
    const char *name;
    const char *arguments;
    std::size_t read_first; /* bytes read before the pipe is closed */
    int status;
    std::vector<const char *> failures; /* the beginnings of the lines on stderr, in order */
};

void PrintTo(const ClosedPipeCase &c, std::ostream *os)
{
    *os << c.name;
}

const ClosedPipeCase CLOSED_PIPES[] = {
    /* As `--out /dev/stdout | head -c 100`: the frames (megabytes) fill
     * the pipe, its reader takes 100 bytes and goes. */
    {"frames_and_summary",
     "--frames 5000 --out /dev/stdout",
     100,
     3,
     {"tavri-run: /dev/stdout: writing the frame values failed: Broken pipe after ",
      "tavri-run: standard output: writing the summary failed: Broken pipe after 0 bytes; the "
      "file is incomplete"}},
    /* The reader gone before the run. */
    {"summary",
     "--frames 50",
     0,
     3,
     {"tavri-run: standard output: writing the summary failed: Broken pipe after 0 bytes; the "
      "file is incomplete"}},
    /* Nothing written to it: nothing fails. */
    {"quiet", "--frames 50 --quiet", 0, 0, {}},
};

class RunnerClosedStdout : public ::testing::TestWithParam<ClosedPipeCase>
{
};

TEST_P(RunnerClosedStdout, IsAFailedOutputWithItsStatus)
{
    const ClosedPipeCase &c = GetParam();
    const std::string dir = test_directory();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    if (c.read_first == 0)
        close(ends[0]);
    const std::string command = "cd '" + dir + "' && exec '" + TAVRI_RUN_EXECUTABLE + "' " + EPOCH +
                                "--plugin-stderr e.txt " + c.arguments + " 2>stderr.txt </dev/null";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        /* The default action of SIGPIPE, as a shell gives a pipeline. */
        signal(SIGPIPE, SIG_DFL);
        if (c.read_first > 0)
            close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    if (c.read_first > 0) {
        std::string taken(c.read_first, '\0');
        std::size_t got = 0;
        for (ssize_t n; got < taken.size() &&
                        (n = read(ends[0], taken.data() + got, taken.size() - got)) != 0;)
            if (n > 0)
                got += static_cast<std::size_t>(n);
        EXPECT_EQ(taken.substr(0, 6), "frame,") << "the frames came first";
        close(ends[0]);
    }
    const auto r = finish_tavri(dir, pid);
    EXPECT_EQ(r.status, c.status) << r.err;
    const auto said = lines_of(r.err);
    ASSERT_EQ(said.size(), c.failures.size()) << r.err;
    for (std::size_t i = 0; i < said.size(); ++i)
        EXPECT_EQ(said[i].rfind(c.failures[i], 0), 0u) << said[i];
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerClosedStdout, ::testing::ValuesIn(CLOSED_PIPES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------
// Too few file descriptors: whichever step runs out of them, the run is
// refused with status 2 and leaves nothing (not even an empty
// plugin-stderr.txt), or it runs completely.

/* Whether the undefined-behaviour sanitizer's runtime ended the run: it
 * checks a dynamic type through a pipe of its own, which it cannot make
 * where the run has taken every descriptor, and then calls the call wrong
 * and exits with 1 (its report on standard error, which during the run is
 * the capture's pipe, so the report may be lost with the process).  The
 * runner's own status 1 always says "tavri-run: ..." on standard error.
 * Those limits are the runtime's, not the runner's, and cannot be checked
 * in a sanitized build. */
bool sanitizer_without_descriptors(const RunResult &r)
{
    return r.status == 1 && r.err.rfind("tavri-run: ", 0) != 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

TEST(RunnerDescriptorLimit, EveryStepRefusesCleanlyOrTheRunCompletes)
{
    const std::string dir = test_directory();
    bool refused_at_capture = false, refused_at_outputs = false, ran = false;
    int unchecked = 0;
    /* From 4: with 3 the dynamic loader cannot open the runner's libraries. */
    for (int limit = 4; limit <= 24; ++limit) {
        const std::string context = "ulimit -n " + std::to_string(limit);
        fs::remove_all(dir + "/od");
        const auto r =
            run_limited(dir, RLIMIT_NOFILE, limit, EPOCH + "--frames 5 --quiet --out-dir od");
        if (SANITIZED && sanitizer_without_descriptors(r)) {
            ++unchecked;
            continue;
        }
        if (r.status == 0) {
            ran = true;
            for (const char *file : {"frames.csv", "host-log.jsonl", "ground-track.svg",
                                     "plugin-stderr.txt", "accuracy.csv", "accuracy.svg"})
                EXPECT_TRUE(fs::exists(dir + "/od/" + file)) << context << ": " << file;
            continue;
        }
        /* 1: the plug-in module itself could not be opened. */
        ASSERT_TRUE(r.status == 2 || r.status == 1) << context << ": " << r.status << " " << r.err;
        EXPECT_EQ(r.err.rfind("tavri-run: ", 0), 0u) << context << ": " << r.err;
        EXPECT_EQ(entries(dir), RUN_FILES) << context << ": nothing left behind\n" << r.err;
        refused_at_capture |= r.err.find("od/plugin-stderr.txt: ") != std::string::npos;
        refused_at_outputs |= r.err.find("od/frames.csv: ") != std::string::npos ||
                              r.err.find("od/host-log.jsonl: ") != std::string::npos ||
                              r.err.find("od/ground-track.svg: ") != std::string::npos ||
                              r.err.find("od/accuracy.csv: ") != std::string::npos ||
                              r.err.find("od/accuracy.svg: ") != std::string::npos;
    }
    EXPECT_TRUE(refused_at_capture) << "no limit reached the capture of standard error";
    /* Under the sanitizers the limits that reach the output files are
     * those the runtime's own check cannot pass. */
    EXPECT_TRUE(refused_at_outputs || SANITIZED) << "no limit reached the output files";
    EXPECT_TRUE(ran) << "no limit let the run complete";
    EXPECT_LE(unchecked, 10) << "most limits are checked under the sanitizers too";
}

// ---------------------------------------------------------------------
// A limit on the size of files (ulimit -f, inherited with the default
// action of SIGXFSZ, which ends a process): the runner ignores the signal
// itself, so the write fails with EFBIG, named as any failed output's, and
// the file holds exactly the limit.

TEST(RunnerFileSizeLimit, IsAFailedOutputWithoutTheCallersHelp)
{
    const std::string dir = test_directory();
    constexpr rlim_t LIMIT = 1000; /* bytes; the frames file of the run is larger */
    const auto r =
        run_limited(dir, RLIMIT_FSIZE, LIMIT,
                    EPOCH + "--frames 600 --quiet --out f.csv --plugin-stderr /dev/null");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, std::string("tavri-run: f.csv: writing the frame values failed: ") +
                         std::strerror(EFBIG) + " after " + std::to_string(LIMIT) +
                         " bytes; the file is incomplete\n");
    EXPECT_EQ(fs::file_size(dir + "/f.csv"), LIMIT);
}

// ---------------------------------------------------------------------
// A stopping signal after the frames: while the files are completed, and
// while the summary is written, it decides the status (128 + the signal)
// and is named, as one during the frames is.

/* Whether some thread of the process is blocked in write(2) to the file
 * of the given path. */
bool some_thread_writing(pid_t pid, const std::string &path)
{
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto &task : fs::directory_iterator(process + "/task", error)) {
        std::istringstream call(read_file(task.path().string() + "/syscall"));
        long number = -1;
        std::string fd;
        if (!(call >> number >> fd) || number != SYS_write)
            continue;
        const auto target =
            fs::read_symlink(process + "/fd/" + std::to_string(std::stol(fd, nullptr, 16)), error);
        if (!error && target == path)
            return true;
    }
    return false;
}

/* Whether a signal sent to the process is still waiting to be taken. */
bool signal_pending(pid_t pid, int signal)
{
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("ShdPnd:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

/* The frames file is a FIFO this test reads only once the signal was
 * taken; its 1000 rows (about 300 kB) stay in the file's buffer of a
 * megabyte until it is completed, so the run is seen blocked there after
 * its last frame. */
TEST(RunnerStopSignalAfterTheFrames, WhileTheFilesAreCompletedDecidesTheStatus)
{
    const std::string dir = test_directory();
    ASSERT_EQ(mkfifo((dir + "/frames").c_str(), 0600), 0);
    const int frames = open((dir + "/frames").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(frames, 0);
    const pid_t pid = start_tavri(dir, EPOCH + "--frames 1000 --out frames --plugin-stderr p.txt");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for(pid, [&] { return some_thread_writing(pid, dir + "/frames"); }));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(wait_for(pid, [&] { return !signal_pending(pid, SIGTERM); }));
    ASSERT_EQ(fcntl(frames, F_SETFL, 0), 0);
    std::string csv;
    char buffer[65536];
    for (ssize_t n; (n = read(frames, buffer, sizeof buffer)) != 0;)
        if (n > 0)
            csv.append(buffer, static_cast<std::size_t>(n));
    close(frames);
    const auto r = finish_tavri(dir, pid);
    EXPECT_EQ(r.status, 143) << r.err;
    EXPECT_NE(r.out.find("frames     1000 of 1000 (host time 0 to 16.650 s), stopped by SIGTERM"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(lines_of(csv).size(), 1001u) << "the file is complete";
}

/* Standard output is a pipe already full: the summary's write blocks, and
 * the signal comes then. */
TEST(RunnerStopSignalAfterTheFrames, WhileTheSummaryIsWrittenDecidesTheStatus)
{
    const std::string dir = test_directory();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    std::size_t filled = 0;
    for (ssize_t n; (n = write(out[1], filler.data(), filler.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    ASSERT_EQ(fcntl(out[1], F_SETFL, 0), 0);
    const std::string command = "cd '" + dir + "' && exec '" + TAVRI_RUN_EXECUTABLE + "' " + EPOCH +
                                "--frames 50 --plugin-stderr p.txt 2>stderr.txt </dev/null";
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
        std::istringstream call(read_file("/proc/" + std::to_string(pid) + "/syscall"));
        long number = -1;
        std::string fd;
        return call >> number >> fd && number == SYS_write && fd == "0x1";
    })) << "the run ended without writing its summary";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    std::string said;
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    const auto r = finish_tavri(dir, pid);
    EXPECT_EQ(r.status, 143);
    EXPECT_EQ(read_file(dir + "/stderr.txt"), "tavri-run: stopped by SIGTERM as the run ended\n");
    ASSERT_GT(said.size(), filled);
    const std::string summary = said.substr(filled);
    EXPECT_NE(summary.find("  frames     50 of 50 "), std::string::npos) << summary;
    EXPECT_NE(summary.find("  stderr     p.txt ("), std::string::npos) << "written whole\n"
                                                                       << summary;
}

// ---------------------------------------------------------------------
// The summary counts every frame once: fresh, stale, rejected, with the
// telemetry unreadable, without an update; and the fresh ones whose
// attitude could not be read.

/* The count before word in the summary's frames line (e.g. "fresh"), or
 * -1 when the line has none. */
long long frame_count(const std::string &summary, const std::string &word)
{
    const std::size_t line = summary.find("frames: ");
    const std::size_t end = summary.find('\n', line);
    const std::string text = summary.substr(line, end - line);
    const std::size_t at = text.find(" " + word);
    if (line == std::string::npos || at == std::string::npos)
        return -1;
    const std::size_t from = text.rfind(' ', at - 1) + 1;
    return std::stoll(text.substr(from, at - from));
}

/* A recording of the simulation's 13 samples (0 to 12 s), with cells
 * emptied: the time tag at 4, 5 and 6 s, the position and velocity at 8 s,
 * the LVLH attitude at 10 s.  At 10 frames a second the plug-in's cycle
 * gives: frames 0 to 9 without an update (the channel is found, then the
 * tag waits to change); a fresh sample at 1, 2, 3, 7, 9, 10, 11 and 12 s
 * (8 frames, the one at 10 s without its attitude); 30 frames with the tag
 * unreadable (4 to 6.9 s) and 10 whose fresh sample has no position (8 to
 * 8.9 s); the other 63 of the 121 propagate. */
TEST(RunnerFrameCounts, EveryFrameIsCountedOnce)
{
    const std::string dir = test_directory();
    const auto saved = runner_test::run_tavri(
        dir, EPOCH + "--duration 12 --quiet --save-telemetry sim.csv --plugin-stderr /dev/null");
    ASSERT_EQ(saved.status, 0) << saved.err;
    const auto rows = lines_of(read_file(dir + "/sim.csv"));
    ASSERT_EQ(rows.size(), 14u);
    std::string recording = rows[0] + "\n";
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> cells;
        std::istringstream in(rows[i]);
        for (std::string cell; std::getline(in, cell, ',');)
            cells.push_back(cell);
        ASSERT_EQ(cells.size(), 20u);
        const std::size_t second = i - 1;
        auto empty = [&](std::size_t from, std::size_t to) {
            for (std::size_t c = from; c <= to; ++c)
                cells[c].clear();
        };
        if (second >= 4 && second <= 6)
            empty(1, 2); /* the coarse and fine time tag */
        if (second == 8)
            empty(3, 8); /* position and velocity */
        if (second == 10)
            empty(9, 12); /* the LVLH quaternion */
        for (std::size_t c = 0; c < cells.size(); ++c)
            recording += (c > 0 ? "," : "") + cells[c];
        recording += "\n";
    }
    runner_test::write_file(dir + "/rec.csv", recording);
    const auto r = runner_test::run_tavri(
        dir, EPOCH + "--telemetry rec.csv --rate 10 --duration 12 --plugin-stderr /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("frames     121 of 121"), std::string::npos) << r.out;
    EXPECT_EQ(frame_count(r.out, "fresh"), 8) << r.out;
    EXPECT_NE(r.out.find("8 fresh (1 with the attitude unreadable),"), std::string::npos) << r.out;
    EXPECT_EQ(frame_count(r.out, "stale"), 63) << r.out;
    EXPECT_EQ(frame_count(r.out, "rejected"), 0) << r.out;
    EXPECT_EQ(frame_count(r.out, "with the telemetry unreadable"), 40) << r.out;
    EXPECT_EQ(frame_count(r.out, "without an update"), 10) << r.out;
}

/* The simulation with every fault: whatever each frame did, the counts
 * add up to the frames run. */
TEST(RunnerFrameCounts, AddUpToTheFramesWithEveryFault)
{
    const std::string dir = test_directory();
    const auto r = runner_test::run_tavri(
        dir, EPOCH + "--faults all --duration 600 --plugin-stderr /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("frames     36001 of 36001"), std::string::npos) << r.out;
    long long sum = 0;
    for (const char *word : {"fresh", "stale", "rejected"}) {
        const long long n = frame_count(r.out, word);
        EXPECT_GE(n, 0) << word << " is always counted\n" << r.out;
        sum += n;
    }
    /* These are said when there are some. */
    for (const char *word : {"with the telemetry unreadable", "without an update"})
        sum += std::max(frame_count(r.out, word), 0LL);
    EXPECT_GT(frame_count(r.out, "with the telemetry unreadable"), 0) << r.out;
    EXPECT_EQ(sum, 36001) << r.out;
}

} // namespace
