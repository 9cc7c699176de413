/*
 * run_restart_test.cpp - a run begun again from frame 0 (as the viewer's
 * jump back asks) creates its outputs anew while the run is on: when one
 * cannot be created, or its writer thread cannot be started, the run ends
 * with status 3 and the reason, not as a module failure (1) or a crash.
 *
 * This executable stands between the run and the C library's
 * pthread_create, to refuse one thread on demand as the system does when
 * no stack can be had.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "feeds/simulation_feed.h"
#include "run/plugin_run.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

/* While true, the next pthread_create fails with EAGAIN (once). */
std::atomic<bool> refuse_next_thread{false};

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (refuse_next_thread.exchange(false))
        return EAGAIN;
    return real(thread, attributes, start, argument);
}

namespace
{

using runner_test::test_directory;

/* Lets every frame run; before frame 5 of the first start it does what
 * the case asks and then asks, once, for the run to begin again. */
class GoBackAtFrame5 : public FramePacer
{
  public:
    explicit GoBackAtFrame5(std::function<void()> before) : before_(std::move(before)) {}
    Pace wait_until(double) override { return Pace::go; }
    Pace wait_for_frame(std::int64_t frame, double) override
    {
        if (frame != 5 || asked_)
            return Pace::go;
        asked_ = true;
        before_();
        return Pace::restart;
    }

  private:
    std::function<void()> before_;
    bool asked_ = false;
};

struct RestartCase {
    const char *name;
    /* Done before the restart, given the frames file's directory. */
    void (*before)(const std::string &dir);
    const char *reason; /* after "PATH: " */
};

void PrintTo(const RestartCase &c, std::ostream *os)
{
    *os << c.name;
}

const RestartCase RESTARTS[] = {
    {"directory_gone", [](const std::string &dir) { std::filesystem::remove_all(dir); },
     "cannot create the file: No such file or directory"},
    {"writer_thread_refused", [](const std::string &) { refuse_next_thread = true; },
     "cannot start the thread that writes the file: Resource temporarily unavailable"},
};

class RunBegunAgain : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P(RunBegunAgain, WhoseOutputCannotBeMadeAnewEndsWithStatus3)
{
    const RestartCase &c = GetParam();
    const std::string dir = test_directory() + "/out";
    std::filesystem::create_directories(dir);
    Options o;
    o.epoch_ms = 1575914400000; /* 2019-12-09T18:00:00Z */
    o.out = dir + "/frames.csv";
    SimulationSettings sim;
    sim.epoch_ms = o.epoch_ms;
    sim.duration = 1.0;
    auto feed = std::make_unique<SimulationFeed>(sim);
    GoBackAtFrame5 pacer([&] { c.before(dir); });
    RunPlan plan;
    plan.options = &o;
    plan.plugin_path = TAVRI_VENDRA_MODULE;
    plan.frames = 60;
    plan.feed = feed.get();
    plan.pacer = &pacer;
    plan.restart_feed = [&](std::string &) {
        feed = std::make_unique<SimulationFeed>(sim);
        return feed.get();
    };
    RunStatistics stats;
    std::string error;
    EXPECT_EQ(run_plugin(plan, stats, error), EXIT_OUTPUT_FAILED) << error;
    EXPECT_EQ(error, o.out + ": " + c.reason);
    EXPECT_FALSE(refuse_next_thread) << "the refused thread was asked for";
}

INSTANTIATE_TEST_SUITE_P(Cases, RunBegunAgain, ::testing::ValuesIn(RESTARTS),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
