/*
 * feed_test_support.h - what the tests of the telemetry feeds share: how
 * long a wait for the reading thread may take and the wait itself, the
 * settings of a feed that follows its file, a run clock driven by the
 * test frame by frame with the run it drives, and permission bits that
 * apply to a feed's thread even when the tests run as root.
 */
#ifndef FEED_TEST_SUPPORT_H
#define FEED_TEST_SUPPORT_H

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "feeds/live_telemetry_feed.h"
#include "model/frame_pacer.h"
#include "run/plugin_run.h"

namespace feed_test
{

/* Long enough never to pass on a working feed, short enough to fail a
 * broken one within the test's time limit. */
constexpr std::chrono::milliseconds PATIENCE{20000};

/* Waits until condition holds, looking every millisecond; false when
 * PATIENCE passed first. */
inline bool eventually(const std::function<bool()> &condition)
{
    const auto limit = std::chrono::steady_clock::now() + PATIENCE;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/* Waits until feed has read `lines` lines of its input (header, blank and
 * malformed ones included); false when PATIENCE passed first. */
inline bool lines_read(const tavri_run::LiveTelemetryFeed &feed, std::int64_t lines)
{
    return eventually([&] { return feed.lines_read() >= lines; });
}

/* A live feed's settings for following its file by name, looked at every
 * millisecond so that a test's change to the file is soon seen. */
inline tavri_run::LiveTelemetryFeed::Settings followed_settings()
{
    tavri_run::LiveTelemetryFeed::Settings settings;
    settings.follow = true;
    settings.follow_interval = std::chrono::milliseconds(1);
    return settings;
}

/* The run's clock, driven by the test: before frame k it calls step(k).
 * A step that failed fatally stops the run, as an interrupt would. */
class ScriptedClock : public tavri_run::FramePacer
{
  public:
    explicit ScriptedClock(std::function<void(std::int64_t)> step) : step_(std::move(step)) {}
    tavri_run::Pace wait_until(double) override
    {
        step_(frame_++);
        return ::testing::Test::HasFatalFailure() ? tavri_run::Pace::stop : tavri_run::Pace::go;
    }

  private:
    std::function<void(std::int64_t)> step_;
    std::int64_t frame_ = 0;
};

/* A run of the plug-in module with options o on feed, its frames paced by
 * clock: frames of them (INT64_MAX: until the feed ends). */
inline tavri_run::RunPlan scripted_run(const tavri_run::Options &o, tavri_run::TelemetryFeed &feed,
                                       tavri_run::FramePacer &clock, std::int64_t frames)
{
    tavri_run::RunPlan plan;
    plan.options = &o;
    plan.plugin_path = TAVRI_VENDRA_MODULE;
    plan.frames = frames;
    plan.feed = &feed;
    plan.pacer = &clock;
    return plan;
}

/* While this lives, the calling thread (and a thread it starts) reads
 * files by their permission bits even as root: the capabilities that
 * override them are lowered from its effective set, and raised again at
 * the end.  A thread started meanwhile keeps them lowered. */
class PermissionBitsApply
{
  public:
    PermissionBitsApply()
    {
        if (geteuid() != 0) {
            lowered_ = true;
            return;
        }
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
        changed_ = lowered_;
    }
    ~PermissionBitsApply()
    {
        if (changed_)
            syscall(SYS_capset, &header_, saved_);
    }
    PermissionBitsApply(const PermissionBitsApply &) = delete;
    PermissionBitsApply &operator=(const PermissionBitsApply &) = delete;
    /* False when the bits could not be made to apply (the case is skipped). */
    bool apply() const { return lowered_; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false, changed_ = false;
};

} // namespace feed_test

#endif
