/*
 * output_file_test.cpp - a buffered output file, written directly or
 * behind by its writer thread, holds exactly the text given to it, in
 * order, across many buffers and a reservation larger than one; a failed
 * write is named with its reason and the bytes that reached the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "io/output_file.h"

using namespace tavri_run;

namespace
{

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/* About 6 MB (the buffer is 1 MB) in pieces of random length written both
 * ways, a 3 MB reservation among them: each file is the text, byte for
 * byte. */
TEST(RunnerOutputFile, DirectAndBehindWritesGiveTheTextInOrder)
{
    std::mt19937 random(16);
    std::string expected;
    std::vector<std::string> pieces;
    while (expected.size() < 6u << 20) {
        std::string piece(random() % 5000, '\0');
        for (char &c : piece)
            c = static_cast<char>('a' + random() % 26);
        if (pieces.size() == 700)
            piece.assign(3u << 20, 'R');
        expected += piece;
        pieces.push_back(std::move(piece));
    }
    for (bool behind : {false, true}) {
        const std::string path = std::string(RUNNER_TEST_OUTPUT_DIR) + "/output_file_" +
                                 (behind ? "behind" : "direct") + ".txt";
        std::filesystem::create_directories(RUNNER_TEST_OUTPUT_DIR);
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, error, behind)) << error;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i % 2 == 0) {
                file.write(pieces[i]);
            } else {
                char *p = file.reserve(pieces[i].size());
                std::memcpy(p, pieces[i].data(), pieces[i].size());
                file.commit(p + pieces[i].size());
            }
        }
        ASSERT_TRUE(file.close()) << file.failure();
        EXPECT_TRUE(file_text(path) == expected) << (behind ? "behind" : "direct");
        /* Opened again, the file starts over. */
        ASSERT_TRUE(file.open(path, error, behind)) << error;
        file.write("again\n");
        ASSERT_TRUE(file.close());
        EXPECT_EQ(file_text(path), "again\n");
    }
}

/* On a full device both ways fail with the reason and no byte written,
 * whether the text fits one buffer or several. */
TEST(RunnerOutputFile, AFullDeviceIsNamedWithItsReason)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (bool behind : {false, true})
        for (std::size_t size : {std::size_t{10}, std::size_t{3u << 20}}) {
            OutputFile file;
            std::string error;
            ASSERT_TRUE(file.open("/dev/full", error, behind)) << error;
            file.write(std::string(size, 'x'));
            file.write(std::string(size, 'y'));
            EXPECT_FALSE(file.close());
            EXPECT_EQ(file.failure(),
                      "No space left on device after 0 bytes; the file is incomplete")
                << (behind ? "behind " : "direct ") << size;
        }
}

} // namespace
