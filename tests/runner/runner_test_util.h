/*
 * runner_test_util.h - running the tavri-run executable from tests: each
 * test gets a fresh output directory of its own; a run returns its exit
 * status and what it wrote to stdout and stderr.
 */
#ifndef RUNNER_TEST_UTIL_H
#define RUNNER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace runner_test
{

struct RunResult {
    int status = -1;
    std::string out, err;
};

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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

/* Runs tavri-run with the arguments (a shell word list), in dir. */
inline RunResult run_tavri(const std::string &dir, const std::string &arguments)
{
    const std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
    const std::string command = "cd '" + dir + "' && '" + TAVRI_RUN_EXECUTABLE + "' " + arguments +
                                " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

} // namespace runner_test

#endif
