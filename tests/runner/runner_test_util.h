/*
 * runner_test_util.h - running the tavri-run executable from tests: each
 * test gets a fresh output directory of its own; a run returns its exit
 * status and what it wrote to stdout and stderr.  A run may also be
 * started in the background, watched for a condition and sent a signal.
 */
#ifndef RUNNER_TEST_UTIL_H
#define RUNNER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace runner_test
{

struct RunResult {
    int status = -1; /* exit status; 128 + the signal when a signal ended it */
    std::string out, err;
};

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* The numbers of one CSV line, cell by cell (strtod of each cell). */
inline std::vector<double> csv_numbers(const std::string &line)
{
    std::vector<double> row;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ','))
        row.push_back(std::strtod(cell.c_str(), nullptr));
    return row;
}

/* Checks the time tags of a saved telemetry CSV text (a header, then rows
 * of the row's time in s and the two cells of its tag): each tag is GPS
 * seconds, Unix seconds since 1980-01-06 (Unix 315964800 s) plus TAI - UTC
 * less 19 s, of the instant unix_seconds + the row's time.  rows: how many
 * rows were checked; context names the case in a failure's message. */
inline void expect_gps_time_tags(const std::string &csv, double unix_seconds, double tai_minus_utc,
                                 const std::string &context, int &rows)
{
    std::istringstream saved(csv);
    std::string line;
    std::getline(saved, line);
    rows = 0;
    while (std::getline(saved, line)) {
        const std::vector<double> sample = csv_numbers(line);
        ASSERT_GE(sample.size(), 3u);
        EXPECT_EQ(sample[1] + sample[2],
                  unix_seconds - 315964800.0 + (tai_minus_utc - 19.0) + sample[0])
            << context;
        ++rows;
    }
}

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

/* A fresh directory named after the running test. */
inline std::string test_directory()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path dir = std::filesystem::path(RUNNER_TEST_OUTPUT_DIR) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

/* The shell command that runs tavri-run with the arguments (a shell word
 * list) in dir, stdout and stderr into files there; redirections come
 * after those (e.g. "2>&-" closes standard error instead). */
inline std::string tavri_command(const std::string &dir, const std::string &arguments,
                                 const std::string &redirections = "")
{
    return "cd '" + dir + "' && exec '" + TAVRI_RUN_EXECUTABLE + "' " + arguments + " >'" + dir +
           "/stdout.txt' 2>'" + dir + "/stderr.txt' </dev/null " + redirections;
}

inline int exit_status(int raw)
{
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

inline RunResult result_in(const std::string &dir, int raw)
{
    RunResult r;
    r.status = exit_status(raw);
    r.out = read_file(dir + "/stdout.txt");
    r.err = read_file(dir + "/stderr.txt");
    return r;
}

/* Runs tavri-run with the arguments (a shell word list), in dir. */
inline RunResult run_tavri(const std::string &dir, const std::string &arguments,
                           const std::string &redirections = "")
{
    return result_in(dir, std::system(tavri_command(dir, arguments, redirections).c_str()));
}

/* tavri-run started in the background (the shell execs it: the process
 * is tavri-run itself). */
inline pid_t start_tavri(const std::string &dir, const std::string &arguments)
{
    const std::string command = tavri_command(dir, arguments);
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

/* Waits for the background run to end. */
inline RunResult finish_tavri(const std::string &dir, pid_t pid)
{
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return result_in(dir, raw);
}

/* Waits until condition holds, looking every few milliseconds; false when
 * the process ended first (it is left to finish_tavri). */
inline bool wait_for(pid_t pid, const std::function<bool()> &condition)
{
    while (!condition()) {
        siginfo_t info = {};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/* Runs tavri-run in dir as run_tavri does, with environment variables
 * added for it alone (a shell word list of NAME=VALUE). */
inline RunResult run_tavri_with_environment(const std::string &dir, const std::string &environment,
                                            const std::string &arguments)
{
    return result_in(dir, std::system(("cd '" + dir + "' && exec env " + environment + " '" +
                                       TAVRI_RUN_EXECUTABLE + "' " + arguments + " >'" + dir +
                                       "/stdout.txt' 2>'" + dir + "/stderr.txt' </dev/null")
                                          .c_str()));
}

/* Standard error (descriptor 2) goes to a temporary file while this
 * lives, for tests of the runner's parts that report there.  Make it
 * before the part that reports: such parts keep a copy of descriptor 2
 * from when they are made. */
class CapturedStderr
{
  public:
    CapturedStderr()
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::fclose(file_);
    }
    CapturedStderr(const CapturedStderr &) = delete;
    CapturedStderr &operator=(const CapturedStderr &) = delete;
    /* Everything written so far (read without moving the file's offset,
     * which the writers share). */
    std::string text() const
    {
        std::fflush(stderr);
        struct stat st;
        if (fstat(fileno(file_), &st) != 0)
            return "";
        std::string s(static_cast<std::size_t>(st.st_size), '\0');
        const ssize_t n = pread(fileno(file_), s.data(), s.size(), 0);
        s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return s;
    }

  private:
    std::FILE *file_ = std::tmpfile();
    int saved_ = -1;
};

} // namespace runner_test

#endif
