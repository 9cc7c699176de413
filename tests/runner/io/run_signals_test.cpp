/*
 * run_signals_test.cpp - the first stopping signal decides how a run
 * ends, even when a second comes before the first one's handler has run.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <vector>

#include "io/run_signals.h"

using namespace tavri_run;

namespace
{

/* Signals made pending together in this thread, and the one that must
 * decide: Linux takes the lowest-numbered pending standard signal first
 * (SIGHUP 1, SIGINT 2, SIGTERM 15), and each handler must run whole
 * before the next signal's, or the one taken second would run first. */
struct PendingCase {
    std::vector<int> raised;
    int decides;
};

const PendingCase PENDING[] = {
    {{SIGTERM, SIGINT}, SIGINT},
    {{SIGINT, SIGHUP}, SIGHUP},
    {{SIGTERM, SIGHUP, SIGINT}, SIGHUP},
};

TEST(RunnerSignals, TheSignalTakenFirstDecidesWhenSeveralArePending)
{
    for (const PendingCase &c : PENDING) {
        run_signals::install();
        sigset_t held, before;
        sigemptyset(&held);
        for (const int s : c.raised)
            sigaddset(&held, s);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, &before), 0);
        for (const int s : c.raised)
            ASSERT_EQ(raise(s), 0);
        EXPECT_FALSE(run_signals::stop_requested()) << "held back, not yet taken";
        /* Unblocked at once: every one is delivered before this returns. */
        ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, nullptr), 0);
        EXPECT_EQ(run_signals::stop_signal(), c.decides) << c.raised.size() << " signals";
        EXPECT_EQ(run_signals::exit_status(), 128 + c.decides);
        run_signals::restore();
    }
}

} // namespace
