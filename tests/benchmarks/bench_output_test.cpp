/*
 * tavri_bench honours Google Benchmark's output flags: with
 * --benchmark_format=json its standard output is one JSON document (the
 * ratio lines go to standard error), and --benchmark_out writes the file in
 * the format asked for.  One fast benchmark, a short minimum time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace
{

const std::string FAST = " --benchmark_filter=BM_univ_time --benchmark_min_time=0.01"
                         " --benchmark_repetitions=2";

/* Standard output of a shell command, and its exit status. */
std::string run(const std::string &command, int *status)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    *status = pclose(pipe);
    return out;
}

/* The benchmark entries of a report: the repetitions and the aggregates. */
::testing::AssertionResult has_univ_time_median(const nlohmann::json &report)
{
    if (!report.contains("context") || !report.contains("benchmarks"))
        return ::testing::AssertionFailure() << "no context or benchmarks";
    for (const auto &b : report["benchmarks"])
        if (b.value("run_name", "") == "BM_univ_time" &&
            b.value("aggregate_name", "") == "median" && b.value("real_time", -1.0) > 0.0)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no median of BM_univ_time";
}

} // namespace

TEST(BenchOutput, JsonFormatOnStandardOutputRatiosOnStandardError)
{
    int status = -1;
    const std::string out =
        run(std::string(TAVRI_BENCH) + FAST + " --benchmark_format=json 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    nlohmann::json report;
    ASSERT_NO_THROW(report = nlohmann::json::parse(out)) << out.substr(0, 400);
    EXPECT_TRUE(has_univ_time_median(report));

    const std::string err =
        run(std::string(TAVRI_BENCH) + FAST + " --benchmark_format=json 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find("BM_FrameStale      / BM_ErfaReferenceFrame: not measured in this run"),
              std::string::npos)
        << err;
}

TEST(BenchOutput, OutFileInJsonBesideTheConsole)
{
    const std::string path = ::testing::TempDir() + "tavri_bench_out.json";
    std::remove(path.c_str());
    int status = -1;
    const std::string out = run(std::string(TAVRI_BENCH) + FAST + " --benchmark_out=" + path +
                                    " --benchmark_out_format=json 2>/dev/null",
                                &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(out.find("BM_univ_time_median"), std::string::npos) << out;
    EXPECT_FALSE(nlohmann::json::accept(out)); /* console text */

    std::ifstream file(path);
    ASSERT_TRUE(file.good()) << path;
    std::stringstream text;
    text << file.rdbuf();
    nlohmann::json report;
    ASSERT_NO_THROW(report = nlohmann::json::parse(text.str()));
    EXPECT_TRUE(has_univ_time_median(report));
    std::remove(path.c_str());
}
