/*
 * runner_omm_test.cpp - tavri-run --elements with orbit mean-elements
 * messages and Alpha-5 sets, end to end: the samples in data/ (the ISS set
 * of data/iss.txt as OMM in each encoding) give frames identical, byte for
 * byte, to the two-line set's; --tle is the same option; an Alpha-5 set
 * is chosen by its form or its number and named with both.
 */
#include <gtest/gtest.h>

#include <string>

#include "iss_element_set.h"
#include "runner_test_util.h"

namespace
{

using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;
using runner_test::write_file;

const std::string DATA = TAVRI_DATA_DIR;
/* Two hours after the sample set's epoch, ten minutes of 1 Hz frames. */
const std::string RUN = " --epoch 2026-12-23T08:00:00Z --rate 1 --duration 600 --out-dir o";

} // namespace

TEST(RunnerOmm, EachEncodingOfTheSampleGivesTheTwoLineSetsFrames)
{
    const std::string dir = test_directory();
    const auto reference = run_tavri(dir, "--elements " + DATA + "/iss.txt" + RUN);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string frames = read_file(dir + "/o/frames.csv");
    ASSERT_GT(frames.size(), 10000u);
    const struct {
        const char *file, *option, *encoding;
    } cases[] = {{"iss-omm.json", "--elements", "OMM JSON"},
                 {"iss-omm.csv", "--elements", "OMM CSV"},
                 {"iss-omm.xml", "--tle", "OMM XML"},
                 {"iss-omm.kvn", "--elements", "OMM KVN"}};
    for (const auto &c : cases) {
        const std::string run = test_directory();
        const auto r = run_tavri(run, std::string(c.option) + " " + DATA + "/" + c.file + RUN +
                                          " --satellite 25544");
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_TRUE(read_file(run + "/o/frames.csv") == frames) << c.file;
        EXPECT_NE(r.out.find("SGP4 orbit of ISS (ZARYA), catalog number 25544, from " + DATA + "/" +
                             c.file + " (" + c.encoding + ")"),
                  std::string::npos)
            << r.out;
    }
}

TEST(RunnerOmm, Alpha5SetChosenByItsFormOrItsNumber)
{
    const std::string dir = test_directory();
    using iss_element_set::edited;
    write_file(dir + "/sets.txt", "ISS (ZARYA)\n" + iss_element_set::ISS_1 + "\n" +
                                      iss_element_set::ISS_2 + "\nNEW OBJECT\n" +
                                      edited(iss_element_set::ISS_1, 3, "T0042") + "\n" +
                                      edited(iss_element_set::ISS_2, 3, "T0042") + "\n");
    for (const char *selector : {"T0042", "270042"}) {
        const auto r = run_tavri(dir, std::string("--elements sets.txt --satellite ") + selector +
                                          " --epoch 2008-09-20T13:00:00Z --frames 2 --out-dir o");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("SGP4 orbit of NEW OBJECT, catalog number 270042 (T0042), from "
                             "sets.txt"),
                  std::string::npos)
            << r.out;
    }
    const auto r = run_tavri(dir, "--elements sets.txt --satellite T0043 --frames 2 --out-dir o");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("sets.txt: no element set named or numbered 'T0043'"), std::string::npos)
        << r.err;
}
