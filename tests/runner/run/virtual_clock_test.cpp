/*
 * virtual_clock_test.cpp - the virtual UTC clock takes effect in a loaded
 * module: the module's clock_gettime(CLOCK_REALTIME) binds to the one this
 * executable defines and exports; other clocks pass through.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <time.h>

#include <cmath>

#include "run/virtual_clock.h"

using namespace tavri_run;

namespace
{

using ProbeFunction = int (*)(struct timespec *);

class RunnerVirtualClockInModule : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_ = dlopen(CLOCK_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        probe_ = reinterpret_cast<ProbeFunction>(dlsym(module_, "probe_realtime"));
        ASSERT_NE(probe_, nullptr);
    }
    void TearDown() override
    {
        virtual_clock::stop();
        if (module_ != nullptr)
            dlclose(module_);
    }
    /* What the module reads, in milliseconds (truncated). */
    std::int64_t module_reading_ms(bool whole_milliseconds = true)
    {
        struct timespec now = {-1, -1};
        EXPECT_EQ(probe_(&now), 0);
        if (whole_milliseconds) {
            EXPECT_EQ(now.tv_nsec % 1000000, 0) << "whole milliseconds";
        }
        return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    void *module_ = nullptr;
    ProbeFunction probe_ = nullptr;
};

/* 2019-12-09T18:00:00.250Z */
constexpr std::int64_t EPOCH_MS = 1575914400250LL;

TEST_F(RunnerVirtualClockInModule, ModuleReadsEpochPlusTruncatedHostTime)
{
    virtual_clock::start(EPOCH_MS);
    struct Case {
        double t;
        std::int64_t ms; /* floor(t * 1000.0) */
    };
    const Case cases[] = {{0.0, 0},
                          {1.0 / 60.0, 16},
                          {0.0009999, 0},
                          {0.001, 1},
                          {59.0 / 60.0, 983},
                          {5560.0, 5560000},
                          {86164.0905, 86164090},
                          /* 1.005 * 1000.0 is 1004.9999999999999 in double */
                          {1.005, 1004},
                          {1.001, 1000}};
    for (const Case &c : cases) {
        virtual_clock::set_host_time(c.t);
        EXPECT_EQ(module_reading_ms(), EPOCH_MS + c.ms) << "t = " << c.t;
        EXPECT_EQ(virtual_clock::reading_ms(), EPOCH_MS + c.ms);
    }
}

TEST_F(RunnerVirtualClockInModule, FramesOfAWholeRunFollowTheRule)
{
    virtual_clock::start(EPOCH_MS);
    for (std::int64_t k = 0; k < 400000; k += 17) {
        const double t = static_cast<double>(k) / 60.0;
        virtual_clock::set_host_time(t);
        ASSERT_EQ(module_reading_ms(), EPOCH_MS + static_cast<std::int64_t>(std::floor(t * 1000.0)))
            << "frame " << k;
    }
}

TEST_F(RunnerVirtualClockInModule, StoppedClockAndOtherClocksAreTheSystems)
{
    /* Stopped: the module reads the system's UTC; compare with the system
     * clock read around it (the two reads bracket it). */
    const std::int64_t before = virtual_clock::system_utc_ms();
    const std::int64_t reading = module_reading_ms(false);
    const std::int64_t after = virtual_clock::system_utc_ms();
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);

    /* Running: CLOCK_MONOTONIC is not virtual and does not go backwards. */
    virtual_clock::start(EPOCH_MS);
    struct timespec a = {0, 0}, b = {0, 0};
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &a), 0);
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &b), 0);
    EXPECT_TRUE(b.tv_sec > a.tv_sec || (b.tv_sec == a.tv_sec && b.tv_nsec >= a.tv_nsec));
    EXPECT_LT(a.tv_sec, EPOCH_MS / 1000 - 86400 * 365) << "monotonic time is not the epoch";
    /* And the system's UTC stays readable through the runner's own door. */
    EXPECT_GT(virtual_clock::system_utc_ms(), EPOCH_MS);
}

} // namespace
