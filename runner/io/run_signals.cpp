/*
 * run_signals.cpp - stopping signals as a record of the first one.
 */
#include "run_signals.h"

#include <pthread.h>

#include <atomic>
#include <csignal>

namespace tavri_run
{

namespace
{

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int STOP_SIGNAL_COUNT = sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0];

/* Lock-free, so that a handler may set it. */
std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction previous[STOP_SIGNAL_COUNT] = {};
struct sigaction previous_pipe = {};

extern "C" void on_stop_signal(int signal)
{
    int none = 0;
    first_signal.compare_exchange_strong(none, signal);
}

/* The handler of the stopping signals, with every one of them held back
 * while it runs: a second signal taken by the kernel while the first's
 * handler is still to run would otherwise have its handler run first. */
struct sigaction stop_action(int flags)
{
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (int s : STOP_SIGNALS)
        sigaddset(&action.sa_mask, s);
    return action;
}

} // namespace

namespace run_signals
{

void install()
{
    first_signal = 0;
    /* No SA_RESTART: a signal that comes while the frame loop's thread
     * waits in a system call ends that call, so the loop sees it. */
    const struct sigaction action = stop_action(0);
    for (int i = 0; i < STOP_SIGNAL_COUNT; ++i)
        sigaction(STOP_SIGNALS[i], &action, &previous[i]);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_pipe);
}

void restore()
{
    if (first_signal != 0) {
        /* The first signal has decided how the program ends: later ones
         * are only recorded (not at all, as one came), and a system call
         * they interrupt goes on, so that the summary is written whole. */
        const struct sigaction action = stop_action(SA_RESTART);
        for (int s : STOP_SIGNALS)
            sigaction(s, &action, nullptr);
    } else {
        for (int i = 0; i < STOP_SIGNAL_COUNT; ++i)
            sigaction(STOP_SIGNALS[i], &previous[i], nullptr);
    }
    sigaction(SIGPIPE, &previous_pipe, nullptr);
}

void hold()
{
    const struct sigaction action = stop_action(SA_RESTART);
    for (int s : STOP_SIGNALS)
        sigaction(s, &action, nullptr);
}

void ignore_output_signals()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool stop_requested()
{
    return first_signal != 0;
}

int stop_signal()
{
    return first_signal;
}

int exit_status()
{
    return first_signal != 0 ? 128 + first_signal : 0;
}

const char *signal_name(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT (Ctrl-C)";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void block_in_this_thread()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : STOP_SIGNALS)
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace run_signals

} // namespace tavri_run
