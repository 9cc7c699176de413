/*
 * output_table_test.cpp - every row of the output table is an output of
 * the real tavri-run: its option is accepted and listed in --help with
 * the row's value and line, --out-dir gives its file under the row's name
 * when the row says so, a short run creates the file (of the kind the
 * output writes, checked here on its own) and the summary names it; a
 * file that cannot be written is named with the row's noun, and one that
 * cannot be created refuses the run and leaves nothing behind.
 */
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "run/output_table.h"
#include "runner_test_util.h"

using namespace tavri_run;

/* A row prints as its option in test listings. */
void PrintTo(const OutputRow &row, std::ostream *os)
{
    *os << row.option;
}

namespace
{

namespace fs = std::filesystem;
using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;

/* A short run of the simulation (it knows the truth, so the accuracy
 * report runs) with a place for the passes. */
const std::string RUN = "--epoch 2019-12-09T18:00:00Z --frames 50 ";
const std::string OBSERVER = "--observer 51.4779,-0.0015,45 ";

std::string first_line(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

/* An SVG picture: an XML document whose root is svg. */
bool is_svg(const std::string &text)
{
    pugi::xml_document doc;
    return doc.load_string(text.c_str()) && std::string(doc.document_element().name()) == "svg";
}

/* JSON lines, each an object. */
bool is_json_lines(const std::string &text)
{
    std::istringstream lines(text);
    std::string line;
    int objects = 0;
    while (std::getline(lines, line)) {
        const auto value = nlohmann::json::parse(line, nullptr, false);
        if (value.is_discarded() || !value.is_object())
            return false;
        ++objects;
    }
    return objects > 0;
}

/* What each output's file is, told from its content, independently of the
 * table: a new row needs its line here. */
const std::map<std::string, bool (*)(const std::string &)> KIND = {
    {"--out",
     [](const std::string &t) { return first_line(t).rfind("frame,time,EARTH.P,", 0) == 0; }},
    {"--plot", is_svg},
    {"--log", is_json_lines},
    {"--plugin-stderr",
     [](const std::string &t) {
         return t.find("---Wait for valid data to initialize orb state\n") != std::string::npos;
     }},
    {"--save-telemetry",
     [](const std::string &t) {
         return first_line(t).rfind("time,USGNC_PS_Pointing_Coarse_Time_Tag,", 0) == 0;
     }},
    {"--accuracy",
     [](const std::string &t) {
         return first_line(t).rfind("frame,time,kind,true_lat_deg,", 0) == 0;
     }},
    {"--accuracy-plot", is_svg},
    {"--passes",
     [](const std::string &t) {
         return first_line(t).rfind("rise_utc,rise_azimuth_deg,", 0) == 0;
     }},
};

/* The files in dir besides the run's stdout.txt and stderr.txt. */
std::vector<std::string> left_in(const std::string &dir)
{
    std::vector<std::string> left;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (name != "stdout.txt" && name != "stderr.txt")
            left.push_back(name);
    }
    return left;
}

/* The summary's line of the file: its label, then the path. */
std::string summary_line(const OutputRow &row, const std::string &path)
{
    std::string label = row.summary_label;
    label.resize(std::max<std::size_t>(label.size(), 10), ' ');
    return "\n  " + label + " " + path + (row.summary == SummaryLine::stderr_lines ? " (" : "\n");
}

class OutputTableRow : public testing::TestWithParam<OutputRow>
{
};

TEST_P(OutputTableRow, IsListedInHelpWithItsValueAndLine)
{
    const OutputRow &row = GetParam();
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, "--help");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t at = r.out.find("\n  " + std::string(row.option) + " " + row.value_name);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(row.help, at), r.out.find('\n', at + 1) - std::string(row.help).size())
        << "its line ends its entry: " << r.out.substr(at, 400);
    const std::string listed = "\n  DIR/" + std::string(row.out_dir_name ? row.out_dir_name : "");
    EXPECT_EQ(row.out_dir_name != nullptr, r.out.find(listed + " ") != std::string::npos)
        << "--help's list of --out-dir's files";
}

TEST_P(OutputTableRow, AShortRunCreatesItsFileAndTheSummaryNamesIt)
{
    const OutputRow &row = GetParam();
    ASSERT_TRUE(KIND.count(row.option)) << "no kind of file for " << row.option << " in KIND";
    const std::string dir = test_directory();
    const std::string path = "output.file";
    const auto r = run_tavri(dir, RUN + OBSERVER + row.option + " " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::is_regular_file(dir + "/" + path)) << row.option << " made no file";
    EXPECT_TRUE(KIND.at(row.option)(read_file(dir + "/" + path)))
        << row.option << "'s file:\n"
        << read_file(dir + "/" + path).substr(0, 300);
    EXPECT_NE(r.out.find(summary_line(row, path)), std::string::npos) << r.out;
    EXPECT_EQ(left_in(dir), std::vector<std::string>{path}) << "the run wrote one file";
}

/* Without the option it needs (--passes without --observer), the row's
 * option is refused before anything is made; an option that needs none
 * runs alone. */
TEST_P(OutputTableRow, WithoutTheOptionItNeedsIsRefused)
{
    const OutputRow &row = GetParam();
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, RUN + row.option + " output.file");
    if (row.needs == nullptr) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_regular_file(dir + "/output.file"));
        return;
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavri-run: " + std::string(row.option) + " applies to " + row.needs +
                         " only\nRun 'tavri-run --help' for the options.\n");
    EXPECT_EQ(left_in(dir), std::vector<std::string>{});
}

/* --out-dir gives the row's file under its name, when the row says so,
 * with --observer and without. */
TEST_P(OutputTableRow, OutDirGivesItsFileWhenTheRowSaysSo)
{
    const OutputRow &row = GetParam();
    for (const bool with_observer : {true, false}) {
        const std::string dir = test_directory();
        const auto r = run_tavri(dir, RUN + (with_observer ? OBSERVER : "") + "--out-dir d");
        ASSERT_EQ(r.status, 0) << r.err;
        Options asked;
        asked.observer_given = with_observer;
        const bool given = row.out_dir_name != nullptr &&
                           (row.out_dir_gives == nullptr || row.out_dir_gives(asked));
        const std::string path = "d/" + std::string(given ? row.out_dir_name : "");
        EXPECT_EQ(given, fs::is_regular_file(dir + "/" + path))
            << path << (with_observer ? " with" : " without") << " --observer";
        if (given) {
            EXPECT_TRUE(KIND.at(row.option)(read_file(dir + "/" + path))) << path;
            EXPECT_NE(r.out.find(summary_line(row, path)), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.find("\n  " + std::string(row.summary_label) + " "), std::string::npos)
                << r.out;
        }
    }
}

/* A device that takes no byte: the failure names the file by the row's
 * noun, and the run ends with status 3. */
TEST_P(OutputTableRow, AFileThatCannotBeWrittenIsNamedByItsNoun)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const OutputRow &row = GetParam();
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, RUN + OBSERVER + "--quiet " + row.option + " /dev/full");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("tavri-run: /dev/full: writing " + std::string(row.noun) +
                         " failed: No space left on device after 0 bytes; the file is incomplete"),
              std::string::npos)
        << r.err;
}

/* A file in a folder that does not exist: the run is refused before its
 * first frame, and every file and folder it made, --out-dir's too, is
 * gone again. */
TEST_P(OutputTableRow, AFileThatCannotBeCreatedRefusesTheRunAndLeavesNothing)
{
    const OutputRow &row = GetParam();
    const std::string dir = test_directory();
    const auto r =
        run_tavri(dir, RUN + OBSERVER + "--out-dir d/e " + row.option + " missing/output.file");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavri-run: missing/output.file: cannot create the file: No such file or "
                     "directory\nRun 'tavri-run --help' for the options.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(left_in(dir), std::vector<std::string>{});
}

std::string row_name(const testing::TestParamInfo<OutputRow> &info)
{
    std::string name = info.param.option + 2;
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputTableRow, testing::ValuesIn(output_table()), row_name);

/* Every output has a kind here, and no two rows share an option, a file
 * name under --out-dir or a noun. */
TEST(OutputTable, RowsAreDistinctAndEachHasItsKind)
{
    std::map<std::string, int> seen;
    for (const OutputRow &row : output_table()) {
        EXPECT_TRUE(KIND.count(row.option)) << row.option;
        EXPECT_EQ(++seen[row.option], 1) << row.option;
        EXPECT_EQ(++seen[row.noun], 1) << row.noun;
        if (row.out_dir_name) {
            EXPECT_EQ(++seen[row.out_dir_name], 1) << row.out_dir_name;
        }
    }
    EXPECT_EQ(KIND.size(), output_table().size()) << "a kind without its row";
}

} // namespace
