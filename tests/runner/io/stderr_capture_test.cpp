/*
 * stderr_capture_test.cpp - standard error into a file for a run: the
 * capture ends, with every line in the file, even while a copy of the
 * captured descriptor is still open; a run begun again empties a regular
 * file and counts its lines afresh, while a FIFO keeps what it was given;
 * calls made with the terminal back write there, and so does a copy of
 * descriptor 2 they keep.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "io/stderr_capture.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using runner_test::read_file;
using runner_test::test_directory;

/* Long enough never to pass on a working capture. */
constexpr auto PATIENCE = std::chrono::seconds(20);

void say(const char *text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

TEST(StderrCapture, StopsWithEveryLineWhileACopyOfTheCapturedDescriptorIsOpen)
{
    const runner_test::CapturedStderr terminal;
    const std::string path = test_directory() + "/stderr.txt";
    StderrCapture capture;
    std::string error;
    ASSERT_TRUE(capture.start(path, error)) << error;
    say("first\nsecond\n");
    /* A part of the runner that keeps descriptor 2 for its reports. */
    const int kept = dup(STDERR_FILENO);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(write(kept, "third\n", 6), 6);
    auto stopped = std::async(std::launch::async, [&] { return capture.stop(error); });
    const bool in_time = stopped.wait_for(PATIENCE) == std::future_status::ready;
    close(kept); /* lets a capture waiting for the pipe's end go */
    ASSERT_TRUE(in_time) << "stop waited for the kept copy to be closed";
    EXPECT_TRUE(stopped.get()) << error;
    EXPECT_EQ(read_file(path), "first\nsecond\nthird\n");
    EXPECT_EQ(capture.lines(), 3);
    EXPECT_EQ(terminal.text(), "");
}

TEST(StderrCapture, BeginningAgainEmptiesARegularFileAndCountsAfresh)
{
    const runner_test::CapturedStderr terminal;
    const std::string path = test_directory() + "/stderr.txt";
    StderrCapture capture;
    std::string error;
    ASSERT_TRUE(capture.start(path, error)) << error;
    say("before the jump back\nand more\n");
    capture.begin_again();
    say("from frame 0\n");
    ASSERT_TRUE(capture.stop(error)) << error;
    EXPECT_EQ(read_file(path), "from frame 0\n");
    EXPECT_EQ(capture.lines(), 1);
}

TEST(StderrCapture, BeginningAgainKeepsWhatAFifoWasGiven)
{
    const runner_test::CapturedStderr terminal;
    const std::string path = test_directory() + "/stderr.fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    StderrCapture capture;
    std::string error;
    ASSERT_TRUE(capture.start(path, error)) << error;
    say("one\n");
    capture.begin_again();
    say("two\n");
    ASSERT_TRUE(capture.stop(error)) << error;
    char buffer[64];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "one\ntwo\n");
    EXPECT_EQ(capture.lines(), 1);
}

TEST(StderrCapture, CallsWithTheTerminalWriteThereAndSoDoesTheCopyTheyKeep)
{
    const runner_test::CapturedStderr terminal;
    const std::string path = test_directory() + "/stderr.txt";
    StderrCapture capture;
    std::string error;
    ASSERT_TRUE(capture.start(path, error)) << error;
    say("plug-in line\n");
    int kept = -1;
    capture.with_terminal([&] {
        say("made with the terminal\n");
        kept = dup(STDERR_FILENO);
    });
    ASSERT_GE(kept, 0);
    say("plug-in again\n");
    ASSERT_EQ(write(kept, "kept copy\n", 10), 10);
    auto stopped = std::async(std::launch::async, [&] { return capture.stop(error); });
    const bool in_time = stopped.wait_for(PATIENCE) == std::future_status::ready;
    close(kept);
    ASSERT_TRUE(in_time);
    EXPECT_TRUE(stopped.get()) << error;
    EXPECT_EQ(read_file(path), "plug-in line\nplug-in again\n");
    EXPECT_EQ(terminal.text(), "made with the terminal\nkept copy\n");
}

} // namespace
