/*
 * output_failure_test.cpp - every output of tavri-run says the same way
 * that it failed: its file, what it holds, the reason, the bytes written,
 * "the file is incomplete"; and every output that cannot be created is
 * refused before the first frame with the file and the reason.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runner_test_util.h"

namespace
{

using runner_test::run_tavri;
using runner_test::test_directory;

struct OutputCase {
    const char *name;
    const char *option; /* the option that names the file */
    const char *holds;  /* what the failure says the file holds */
};

/* Cases print as their names in test listings. */
void PrintTo(const OutputCase &c, std::ostream *os)
{
    *os << c.name;
}

const OutputCase OUTPUTS[] = {
    {"frames", "--out", "the frame values"},
    {"host_log", "--log", "the host log"},
    {"ground_track_map", "--plot", "the ground-track map"},
    {"saved_telemetry", "--save-telemetry", "the telemetry"},
    {"accuracy_report", "--accuracy", "the accuracy report"},
    {"accuracy_plot", "--accuracy-plot", "the accuracy plot"},
    {"plugin_stderr", "--plugin-stderr", "the plug-in's standard error"},
};

/* The simulation (it knows the truth, so the accuracy outputs run), a
 * fixed epoch and few frames; the plug-in writes to standard error while
 * it waits for its first fresh sample. */
const std::string RUN = "--epoch 2019-12-09T18:00:00Z --frames 50 ";

bool is_plugin_stderr(const OutputCase &c)
{
    return std::string(c.option) == "--plugin-stderr";
}

/* The plug-in's standard error goes to a file of the test's own unless the
 * case is that output. */
std::string arguments(const OutputCase &c, const std::string &path)
{
    return RUN + c.option + " '" + path + "'" +
           (is_plugin_stderr(c) ? "" : " --plugin-stderr plugin-stderr.txt");
}

class RunnerOutputFailure : public ::testing::TestWithParam<OutputCase>
{
};

/* On a full device every output fails the same way, at its first write
 * (0 bytes reach the device), the run completes, and the status is 3. */
TEST_P(RunnerOutputFailure, AFullDeviceIsNamedTheSameWayForEveryOutput)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const OutputCase &c = GetParam();
    const std::string dir = test_directory();
    std::string expected = std::string("tavri-run: /dev/full: writing ") + c.holds +
                           " failed: No space left on device after 0 bytes; the file is incomplete";
    if (is_plugin_stderr(c)) {
        /* The plug-in's lines, all lost: as many bytes as the same run
         * leaves in a plain file. */
        const auto plain = run_tavri(dir, RUN + "--plugin-stderr plain.txt --quiet");
        ASSERT_EQ(plain.status, 0) << plain.err;
        const auto lost = std::filesystem::file_size(dir + "/plain.txt");
        ASSERT_GT(lost, 0u) << "the plug-in wrote nothing to standard error";
        expected += " (" + std::to_string(lost) + " bytes lost)";
    }
    const auto r = run_tavri(dir, arguments(c, "/dev/full"));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, expected + "\n");
    EXPECT_NE(r.out.find("frames     50 of 50"), std::string::npos) << "the run itself completed";
}

/* A limit on the size of files (RLIMIT_FSIZE, inherited by tavri-run)
 * stops every output at exactly that many bytes with EFBIG.  SIGXFSZ has
 * its default action (which ends a process) when tavri-run starts: the
 * runner ignores it itself, so that the write fails instead.  The count
 * in the line is then the limit. */
TEST_P(RunnerOutputFailure, AFileSizeLimitIsNamedWithTheBytesWritten)
{
    const OutputCase &c = GetParam();
    const std::string dir = test_directory();
    constexpr rlim_t LIMIT = 1000; /* bytes; every output of the run below is larger */
    const std::string run = "--epoch 2019-12-09T18:00:00Z --frames 600 --quiet ";
    std::string expected = std::string("tavri-run: out.txt: writing ") + c.holds +
                           " failed: " + std::strerror(EFBIG) + " after " + std::to_string(LIMIT) +
                           " bytes; the file is incomplete";
    if (is_plugin_stderr(c)) {
        const auto plain = run_tavri(dir, run + "--plugin-stderr plain.txt");
        ASSERT_EQ(plain.status, 0) << plain.err;
        const auto size = std::filesystem::file_size(dir + "/plain.txt");
        ASSERT_GT(size, LIMIT);
        expected += " (" + std::to_string(size - LIMIT) + " bytes lost)";
    }
    /* Only the case's output is a plain file (the log of the run is
     * small, and a device knows no file size). */
    const std::string args =
        run + c.option + " out.txt" + (is_plugin_stderr(c) ? "" : " --plugin-stderr /dev/null");
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = LIMIT;
    auto *const old_handler = std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto r = run_tavri(dir, args);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, expected + "\n");
    EXPECT_EQ(std::filesystem::file_size(dir + "/out.txt"), LIMIT);
}

/* A directory in which no file can be created.  A directory of mode 0555
 * refuses only users other than root, and the tests may run as root; then
 * /sys is taken, where the kernel refuses new files to root too.  Whether
 * a file can be created is tried here with open(2) itself, and its reason
 * is the one the runner must give. */
bool unwritable_directory(std::string &dir, std::string &reason)
{
    for (const std::string &candidate : {dir, std::string("/sys")}) {
        if (candidate == dir)
            chmod(dir.c_str(), 0555);
        const std::string probe = candidate + "/probe.txt";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            dir = candidate;
            reason = std::strerror(errno);
            return true;
        }
        close(fd);
        unlink(probe.c_str());
    }
    return false;
}

/* Where no file can be made, every output is refused before the first
 * frame: status 2, the file and the reason, nothing left behind. */
TEST_P(RunnerOutputFailure, AnUnwritableDirectoryIsRefusedBeforeTheFirstFrame)
{
    const OutputCase &c = GetParam();
    const std::string own = test_directory();
    std::string dir = own + "/locked", reason;
    std::filesystem::create_directories(dir);
    if (!unwritable_directory(dir, reason))
        GTEST_SKIP() << "no directory refuses new files here";
    const std::string path = dir + "/output.txt";
    /* Another output beside it, created before it or not at all. */
    const std::string other = std::string(c.option) == "--out" ? "--log" : "--out";
    const auto r = run_tavri(own, other + " other.txt " + arguments(c, path));
    chmod((own + "/locked").c_str(), 0755);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "tavri-run: " + path + ": cannot create the file: " + reason);
    EXPECT_EQ(r.out, "") << "no frame ran";
    EXPECT_FALSE(std::filesystem::exists(own + "/other.txt"))
        << "the outputs already created are removed";
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerOutputFailure, ::testing::ValuesIn(OUTPUTS),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
